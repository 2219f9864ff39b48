#pragma once
// The number editor's grammar and the validator that keeps a line edit to the
// characters it allows.
#include <functional>
#include <optional>
#include <utility>

#include <QString>
#include <QValidator>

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

// The line the editor shows when typed or pasted characters were left out:
// `dropped` holds each of them once, in the order they were met.
QString droppedCharactersNote(const QString& dropped);

// Keeps only 0-9, ".", ",", "-", "+", "e" and "E" of whatever is typed or
// pasted; calls `onDropped` (when set) with the characters it dropped and
// the text it kept, whenever it dropped something.
class NumberCharsValidator : public QValidator {
 public:
  explicit NumberCharsValidator(QObject* parent = nullptr,
                                std::function<void(const QString& dropped, const QString& kept)> onDropped = {})
      : QValidator(parent), onDropped_(std::move(onDropped)) {}
  State validate(QString& input, int& pos) const override;

 private:
  std::function<void(const QString&, const QString&)> onDropped_;
};

}  // namespace corvane
