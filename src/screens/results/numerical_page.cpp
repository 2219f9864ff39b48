/*
 * Fills the numerical page with one chip per category and a single card holding the chosen
 * category's table. A chip click writes the category into the screen's view state and calls
 * refresh(), which reads it back, so the selection lives in the screen rather than in the page. On
 * each refresh the design values are derived again from the input kept with the result, and
 * without that input the card is removed and a note stands in its place.
 */
#include "screens/results/numerical_page.h"

#include <optional>

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "logic/coil_logic.h"
#include "logic/design_calculations.h"
#include "logic/run_input.h"
#include "models/material_db.h"
#include "screens/results/results_page_frame.h"
#include "screens/results/results_readouts.h"
#include "theme/app_colors.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/metric_table.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/text_label.h"

namespace corvane {

// The coil is recomputed from the run's own inputs at its winding temperature, so its resistance
// belongs to the operating point returned beside it.
RunCoil runCoilOf(const RunInput& run) {
  return {run.operatingPoint, computeCoil(run.coil, run.conductor, run.geometry, run.winding,
                                          run.emSolve.endWindingLengthMultiplier, run.operatingPoint.windingTempC)};
}

std::optional<NumericalInputs> numericalInputsOf(const SimulationResult& result) {
  const RunInputPtr input = runInputOf(result);
  if (!input) return std::nullopt;
  const RunInput& run = *input;
  RunCoil rc = runCoilOf(run);
  // rc is a local copy, so its members can be moved out; the current density reads run instead,
  // which stays intact.
  NumericalInputs in{std::move(rc.op), std::move(rc.coil), run.winding.connection,
                     designCurrentDensity(run.operatingPoint, run.coil, run.winding)};
  in.slots = run.geometry.slots;
  in.polePairs = run.geometry.polePairs;
  const SteelGrade& stator = run.statorSteel;
  const SteelGrade& rotor = run.rotorSteel;
  // An empty curve list marks a grade without loss data. The phrase is inserted after "No loss
  // data for the" in the core loss row, so it has to read on from there.
  if (stator.lossCurves.empty())
    in.steelsWithoutLossData.push_back(QStringLiteral("stator steel %1").arg(QString::fromStdString(stator.label)));
  if (rotor.lossCurves.empty())
    in.steelsWithoutLossData.push_back(QStringLiteral("rotor steel %1").arg(QString::fromStdString(rotor.label)));
  return in;
}

NumericalPage::NumericalPage(ResultsScreen& screen, ResultPtr result, QWidget* parent)
    : QWidget(parent), screen_(screen), result_(std::move(result)) {
  setObjectName(QStringLiteral("numericalPage"));
  auto [column, h] = columnWithHeader(this);
  // Whether the bus reaches the point is a notice above the pages, with both
  // voltages; this note only says what the rows hold.
  note_ = textLabel(QStringLiteral("Values below are phase quantities unless noted."), 11.5, 400, AppColors::textDim());
  static_cast<QLabel*>(note_)->setWordWrap(true);
  note_->setObjectName(QStringLiteral("voltageNote"));
  noInput_ = textLabel(QStringLiteral("No run input: this result does not keep the design it was solved for, so "
                                      "the figures that need its operating point, coil and grades are not shown."),
                       13, 400, AppColors::textDim());
  static_cast<QLabel*>(noInput_)->setWordWrap(true);
  noInput_->setObjectName(QStringLiteral("noRunInput"));
  noInput_->setVisible(false);
  auto* chipRow = new QWidget;
  auto* flow = new FlowLayout(chipRow, 6, 6);
  for (int i = 0; i < kNumericalCategoryCount; ++i) {
    const auto c = static_cast<NumericalCategory>(i);
    auto* chip = new Chip(numericalCategoryLabel(c), ChipLook::choice(20, QMargins(12, 7, 12, 7), 12));
    connect(chip, &QAbstractButton::clicked, this, [this, c] {
      screen_.viewState().category = c;
      refresh();
    });
    chip->setObjectName(QStringLiteral("categoryChip%1").arg(i));
    chips_.push_back(chip);
    flow->addWidget(chip);
  }
  h->addWidget(chipRow);

  auto* body = new QWidget;
  body_ = new QVBoxLayout(body);
  body_->setContentsMargins(16, 4, 16, 16);
  // The note sits above the table it qualifies, below the chips, so that
  // choosing a category never moves the chips.
  body_->addWidget(note_);
  body_->addWidget(noInput_);
  body_->addStretch(1);
  scroll_ = addScrollClearOfRunButton(column, body);
  scroll_->setObjectName(QStringLiteral("numericalScroll"));
  // Has to come last: it indexes chips_ and inserts into body_, which are both filled only now.
  refresh();
}

void NumericalPage::refresh() {
  if (!result_) return;
  const NumericalCategory c = screen_.viewState().category;
  for (int i = 0; i < kNumericalCategoryCount; ++i) chips_[i]->setSelected(i == static_cast<int>(c));
  const std::optional<NumericalInputs> inputs = numericalInputsOf(*result_);
  noInput_->setVisible(!inputs);
  note_->setVisible(inputs && c == NumericalCategory::voltage);
  if (!inputs) {
    // Both pointers are cleared together, so table() returns null and a later refresh with inputs
    // builds a new card.
    delete card_;
    card_ = nullptr;
    table_ = nullptr;
    return;
  }
  std::vector<MetricSection> sections = numericalSections(c, *result_, *inputs);
  // The same category keeps its widgets and only gets new rows. Another category needs a new card,
  // because the subtitle is passed at construction.
  if (!card_ || cardCategory_ != c) {
    delete card_;
    table_ = new MetricTable(std::move(sections));
    card_ = new SectionCard(QString(), numericalCategorySubtitle(c), IconGlyph::insights, table_);
    card_->setObjectName(QStringLiteral("numericalCard"));
    // Index 2 is the place after the two notes and before the stretch, in the order the
    // constructor added them.
    body_->insertWidget(2, card_);
    cardCategory_ = c;
  } else {
    table_->setSections(std::move(sections));
  }
}

}  // namespace corvane
