#pragma once
// The number editor's grammar, and the characters it does not allow.
#include <optional>

#include <QString>

#include "widgets/forms/number_kind.h"

namespace corvane {

// The editor's grammar: blanks at both ends ignored, an optional leading
// minus, then digits with at most one decimal separator, with digits on at
// least one side of it, then optionally an exponent: "e" or "E", an optional
// sign and digits ("1e3", "2.5e-1", "1E+3"). The separator is a point or a
// comma ("0,5" is 0.5), whatever the locale; there is no digit grouping.
// Numbers too large for a double read as infinite, too small as zero.
std::optional<double> parseNumberText(const QString& text);

// Why the grammar refuses `text`, in one short line for the editor; empty
// when it parses.
QString numberTextRefusal(const QString& text);

inline const QString kWholeNumbersOnlyText = QStringLiteral("Whole numbers only");

// A text read for a field of `kind`: the number, or the one line that says
// why it is refused ("Whole numbers only" for "6.5" in a whole-number field).
struct NumberReading {
  std::optional<double> value;
  QString refusal;  // empty with a value
};
NumberReading readNumberText(const QString& text, NumberKind kind);

// The characters of `text` that no number has (anything but 0-9, ".", ",",
// "-", "+", "e" and "E"), each once, in the order they are met.
QString foreignCharacters(const QString& text);

// The line the editor shows while its text holds such characters
// (`foreign` as foreignCharacters gives them): the text stays as typed.
QString foreignCharactersNote(const QString& foreign);

}  // namespace corvane
