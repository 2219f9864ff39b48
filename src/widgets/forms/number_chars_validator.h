#pragma once
// The number editor's grammar and the validator that keeps a line edit to the
// characters it allows.
#include <functional>
#include <optional>
#include <utility>

#include <QString>
#include <QValidator>

namespace corvane {

// The editor's grammar: blanks at both ends ignored, an optional leading
// minus, then digits with at most one decimal separator, with digits on at
// least one side of it. The separator is a point or a comma ("0,5" is 0.5),
// whatever the locale; there is no exponent and no digit grouping. Numbers too
// large for a double read as infinite, too small as zero.
std::optional<double> parseNumberText(const QString& text);

// Why the grammar refuses `text`, in one short line for the editor; empty
// when it parses.
QString numberTextRefusal(const QString& text);

// The line the editor shows when a typed or pasted character was dropped.
QString droppedCharactersNote();

// Keeps only 0-9, ".", "," and "-" of whatever is typed or pasted; calls
// `onDropped` (when set) whenever it dropped something.
class NumberCharsValidator : public QValidator {
 public:
  explicit NumberCharsValidator(QObject* parent = nullptr, std::function<void()> onDropped = {})
      : QValidator(parent), onDropped_(std::move(onDropped)) {}
  State validate(QString& input, int& pos) const override;

 private:
  std::function<void()> onDropped_;
};

}  // namespace corvane
