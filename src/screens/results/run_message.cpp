/*
 * Turns a failure's raw text into what the page shows. plainRunMessage() cleans it; shorten() then
 * cuts the cleaned text, and both the short form and the cut flag come from its one result, so
 * they agree on whether anything was dropped.
 */
#include "screens/results/run_message.h"

#include <QStringList>

namespace corvane {

namespace {

bool leftOut(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF; }

}  // namespace

QString plainRunMessage(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c == u'\r') {
      out += QLatin1Char('\n');
      if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
    } else if (c == u'\n') {
      out += QLatin1Char('\n');
    } else if (c == u'\t') {
      out += QLatin1Char(' ');
    } else if (!leftOut(c)) {
      out += QChar(c);
    }
  }
  return out.trimmed();
}

namespace {

struct Short {
  QString text;
  bool cut = false;
};

Short shorten(const QString& text) {
  const QString plain = plainRunMessage(text);
  QStringList kept;
  qsizetype chars = 0;
  bool cut = false;
  const QStringList lines = plain.split(QLatin1Char('\n'));
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    // Reached when another non-empty line is waiting, so a text of exactly four lines, or of 360
    // characters, is still shown whole.
    if (kept.size() == kRunMessageLines || chars >= kRunMessageChars) {
      cut = true;
      break;
    }
    // After 300 characters kept, room is 60: a 100-character line loses its last 40 and ends the
    // loop.
    const qsizetype room = kRunMessageChars - chars;
    if (line.size() > room) {
      kept << line.left(room);
      cut = true;
      break;
    }
    kept << line;
    chars += line.size();
  }
  QString out = kept.join(QLatin1Char('\n'));
  if (cut) out += QChar(0x2026);
  return {out, cut};
}

}  // namespace

QString shortRunMessage(const QString& text) { return shorten(text).text; }

bool runMessageIsCut(const QString& text) { return shorten(text).cut; }

}  // namespace corvane
