#pragma once
// The Results screen's numerical page: a chip per category and the table of
// that category's scalar results, derived on every build from the stored
// result and the input it was solved with.
#include <optional>
#include <vector>

#include <QWidget>

#include "logic/run_input_ptr.h"
#include "screens/results/results_readouts.h"
#include "screens/results/results_screen.h"

class QScrollArea;
class QVBoxLayout;

namespace corvane {

class Chip;
class MetricTable;
class SectionCard;

// The design values of the run the numerical page shows besides the result,
// from the input it was solved with (runInputOf); the results CSV export
// reads the same. None for a result that keeps no input: its figures are
// not shown rather than computed with the design as it is now.
std::optional<NumericalInputs> numericalInputsOf(const SimulationResult& result);
// The operating point and coil of that input, which the waveforms read.
struct RunCoil {
  OperatingPoint op;
  CoilResult coil;
};
RunCoil runCoilOf(const RunInput& run);

class NumericalPage : public QWidget {
  Q_OBJECT
 public:
  NumericalPage(ResultsScreen& screen, ResultPtr result, QWidget* parent = nullptr);
  MetricTable* table() const { return table_; }
  Chip* chip(NumericalCategory c) const { return chips_[static_cast<int>(c)]; }
  QWidget* voltageNote() const { return note_; }
  // Shown in place of the table when the result keeps no run input.
  QWidget* noInputNote() const { return noInput_; }
  QScrollArea* scrollArea() const { return scroll_; }
  void refresh();

 private:
  ResultsScreen& screen_;
  ResultPtr result_;
  std::vector<Chip*> chips_;
  QWidget* note_;
  QWidget* noInput_;
  QVBoxLayout* body_;
  QScrollArea* scroll_;
  SectionCard* card_ = nullptr;
  NumericalCategory cardCategory_ = NumericalCategory::torque;
  MetricTable* table_ = nullptr;
};

}  // namespace corvane
