/*
 * Shows one field of the performance map as a contour plot, with a dropdown to choose the field
 * and a caption about the run. The chosen field lives in performanceMapFieldProvider: the dropdown
 * sets it, and its change calls refresh with the points kept from last time. refresh is also
 * called from outside when the run state changes, and it is the one place where the plot gets its
 * data.
 */
#include "screens/performance/result_page.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "services/export_service.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/section_card.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/text_label.h"

#include "providers/performance_providers.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/text_label.h"
#include "screens/performance/performance_form.h"

namespace corvane {

using namespace performance_form;

namespace {

QString mapFieldText(PerformanceMapField f) {
  return qs(PerformanceMapFieldApi::label(f)) + QStringLiteral(" (") + qs(PerformanceMapFieldApi::unit(f)) +
         QLatin1Char(')');
}

}  // namespace

ResultPage::ResultPage(PerformanceState& performance, QWidget* parent) : QWidget(parent), performance_(performance) {
  auto* l = column(this);
  std::vector<DropdownOption<PerformanceMapField>> options;
  // The options are built from the full field list, so a field added there appears here by itself.
  for (PerformanceMapField f : kAllPerformanceMapFields) options.push_back({mapFieldText(f), f});
  output_ = new DropdownField<PerformanceMapField>(
      QStringLiteral("Output"), performance_.performanceMapFieldProvider.value(), std::move(options),
      [this](PerformanceMapField f) { performance_.performanceMapFieldProvider.set(f); });
  auto* top = new QWidget;
  column(top, {16, 12, 16, 0})->addWidget(output_);
  l->addWidget(top);
  caption_ = textLabel(QString(), 11, 400, AppColors::textDim());
  caption_->setWordWrap(true);
  caption_->setContentsMargins(16, 4, 16, 4);
  l->addWidget(caption_);
  auto* frame = new QWidget;
  auto* box = new DecoratedBox([] { return AppDecor::brandMark(12); });
  map_ = new ContourMap;
  // The same radius of 12 goes to the box's decoration above; the two have to match for the map to
  // follow the box's corners.
  map_->setClipRadius(12);
  // The 1 px margin keeps the map off the outermost pixel of the box.
  column(box, {1, 1, 1, 1})->addWidget(map_);
  column(frame, {12, 4, 12, 12})->addWidget(box);
  l->addWidget(frame, 1);
  connect(&performance_.performanceMapFieldProvider, &Cell::changed, this, [this] { refresh(points_); });
}

// The map comes as an argument, but the caption, the note and the past-limit points are read from
// the run controller, so the caller should pass the map of that same run state.
void ResultPage::refresh(const MapPointList& map) {
  // Kept so that a change of field can redraw without a new map.
  points_ = map;
  const PerformanceMapField field = performance_.performanceMapFieldProvider.value();
  output_->setValue(field);
  const PerformanceRunState& run = performance_.performanceRunController.value();
  // The caption is hidden in other phases, though its text is still set.
  const bool shown = run.phase == PerfRunPhase::done || run.phase == PerfRunPhase::cancelled;
  caption_->setVisible(shown);
  caption_->setText(performanceMapCaption(run));
  // The run's list is copied only when its contents have changed; otherwise the plot is given the
  // same shared list again.
  if (!pastLimit_ || *pastLimit_ != run.pastLimit)
    pastLimit_ = std::make_shared<const std::vector<PastLimitPoint>>(run.pastLimit);
  map_->setData(map, field, qs(PerformanceMapFieldApi::unit(field)), pastLimit_);
  map_->setNote(performanceMapNote(run));
}

}  // namespace corvane
