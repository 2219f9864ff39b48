#include "widgets/forms/number_chars_validator.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include <QString>
#include <QValidator>

namespace corvane {

namespace {

// What is wrong with a number text, in the order the editor reports it.
enum class NumberTextFault { none, empty, otherCharacter, misplacedMinus, twoSeparators, noDigits };

struct ScannedNumber {
  NumberTextFault fault = NumberTextFault::none;
  bool negative = false;
  bool nonZeroInt = false;
  std::string body;  // digits with "." as the separator, no sign
};

ScannedNumber scanNumber(const QString& text) {
  ScannedNumber out;
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    out.fault = NumberTextFault::empty;
    return out;
  }
  qsizetype i = 0;
  out.negative = t.at(0) == QLatin1Char('-');
  if (out.negative) ++i;
  std::size_t digits = 0, separators = 0;
  bool minusInside = false;
  for (qsizetype k = i; k < t.size(); ++k) {
    const QChar c = t.at(k);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      ++digits;
      if (separators == 0 && c != QLatin1Char('0')) out.nonZeroInt = true;
      out.body.push_back(static_cast<char>(c.unicode()));
    } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
      ++separators;
      out.body.push_back('.');
    } else if (c == QLatin1Char('-')) {
      minusInside = true;
    } else {
      out.fault = NumberTextFault::otherCharacter;  // a blank inside, a letter, a plus sign
      return out;
    }
  }
  if (minusInside)
    out.fault = NumberTextFault::misplacedMinus;
  else if (separators > 1)
    out.fault = NumberTextFault::twoSeparators;
  else if (digits == 0)
    out.fault = NumberTextFault::noDigits;
  return out;
}

}  // namespace

std::optional<double> parseNumberText(const QString& text) {
  ScannedNumber n = scanNumber(text);
  if (n.fault != NumberTextFault::none) return std::nullopt;
  // from_chars wants digits before a point and reads the C locale's form only.
  std::string& body = n.body;
  if (body.front() == '.') body.insert(body.begin(), '0');
  if (body.back() == '.') body.pop_back();
  double v = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    v = n.nonZeroInt ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return n.negative ? -v : v;
}

QString numberTextRefusal(const QString& text) {
  switch (scanNumber(text).fault) {
    case NumberTextFault::none:
      return {};
    case NumberTextFault::empty:
    case NumberTextFault::noDigits:
      return QStringLiteral("Type a number.");
    case NumberTextFault::otherCharacter:
      return droppedCharactersNote();
    case NumberTextFault::misplacedMinus:
      return QStringLiteral("A minus sign goes only at the start.");
    case NumberTextFault::twoSeparators:
      return QStringLiteral("A number has one decimal point at most.");
  }
  return {};
}

QString droppedCharactersNote() {
  return QStringLiteral("Only digits, one decimal point or comma and a leading minus.");
}

QValidator::State NumberCharsValidator::validate(QString& input, int& pos) const {
  QString kept;
  kept.reserve(input.size());
  int newPos = pos;
  for (int k = 0; k < input.size(); ++k) {
    const QChar c = input.at(k);
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char(',') ||
        c == QLatin1Char('-')) {
      kept.append(c);
    } else if (k < pos) {
      --newPos;
    }
  }
  const bool dropped = kept.size() != input.size();
  input = kept;
  pos = qBound(0, newPos, static_cast<int>(input.size()));
  if (dropped && onDropped_) onDropped_();
  return Acceptable;
}

}  // namespace corvane
