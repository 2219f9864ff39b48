/*
 * Keeps the export widgets in step with a shared selection cell and runs the two exports. The
 * selection lives in performanceExportFieldsProvider, not in the chips: a click sets the cell, the
 * cell's change calls refresh, and refresh brings chips and buttons in line with it. An export
 * raises busy_, which disables both export buttons, and hands its data to ProjectService; the
 * result callback or a caught exception lowers it again. Map images are made one at a time by
 * renderNext, which posts its own next step to the event loop.
 */
#include "screens/performance/export_page.h"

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
#include "services/project_service.h"
#include "services/project_service.h"
#include "screens/performance/action_button.h"
#include "screens/performance/linear_progress.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/section_card.h"
#include "screens/performance/performance_form.h"

namespace corvane {

using namespace performance_form;

namespace {

// A box whose height follows the flow of its chips at its width.
class ChipBox : public QWidget {
 public:
  explicit ChipBox(QWidget* parent = nullptr) : QWidget(parent), flow_(new FlowLayout(this, 6, 6)) {}
  FlowLayout* flow() const { return flow_; }

 protected:
  // The wrapped height depends on the width, so it is worked out again after each resize and set
  // as the minimum height. Setting it can cause another resize; the comparison with the present
  // minimum ends that loop once the height has settled.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int h = flow_->heightForWidth(width());
    if (h > 0 && h != minimumHeight()) setMinimumHeight(h);
  }

 private:
  FlowLayout* flow_;
};

// Built on the first call and then shared; its order is that of kAllPerformanceMapFields.
const PerformanceMapFieldList& allFields() {
  static const PerformanceMapFieldList all(std::begin(kAllPerformanceMapFields), std::end(kAllPerformanceMapFields));
  return all;
}

}  // namespace

ExportPage::ExportPage(PerformanceState& performance, ProjectService& projects, QWidget* parent)
    : QWidget(parent),
      performance_(performance),
      projects_(projects),
      render_([this](PerformanceMapField f, const MapPointList& points, const QString& note) {
        return renderContourMapPng(f, points, note, pastLimit_);
      }) {
  auto* content = new QWidget;
  column_ = column(content, {14, 10, 14, 24});
  column_->setAlignment(Qt::AlignTop);
  column(this)->addWidget(scrollingList(content, this));
  // Chips, All and None do no more than set the cell; this connection is what updates the page,
  // also when something else changes the selection.
  connect(&performance_.performanceExportFieldsProvider, &Cell::changed, this, [this] { refresh(map_); });
  rebuild();
}

// Builds the whole content anew, because the subtitle is handed to the SectionCard on
// construction. The old widgets are deleted at once, so this must not run from a click of a button
// inside content_. Enabled states and the visibility of the busy bar are not set here; refresh
// does that afterwards.
void ExportPage::rebuild() {
  if (content_) {
    column_->removeWidget(content_);
    delete content_;
    // The chips were children of the deleted content, so these pointers are dangling by now.
    chips_.clear();
  }
  content_ = new QWidget;
  auto* l = column(content_);
  l->setAlignment(Qt::AlignTop);
  auto* body = new QWidget;
  auto* b = column(body);
  auto* choice = new QHBoxLayout;
  choice->setSpacing(4);
  all_ = new ActionButton(ActionButton::Kind::text, QStringLiteral("All"), std::nullopt);
  none_ = new ActionButton(ActionButton::Kind::text, QStringLiteral("None"), std::nullopt);
  choice->addWidget(all_);
  choice->addWidget(none_);
  choice->addStretch(1);
  b->addLayout(choice);
  auto* chipBox = new ChipBox;
  FlowLayout* flow = chipBox->flow();
  const PerformanceMapFieldList& chosen = performance_.performanceExportFieldsProvider.value();
  // Chips are added in the order of kAllPerformanceMapFields; refresh relies on chips_[k]
  // belonging to entry k.
  for (PerformanceMapField f : kAllPerformanceMapFields) {
    const bool on = std::find(chosen.begin(), chosen.end(), f) != chosen.end();
    auto* chip = new Chip(qs(PerformanceMapFieldApi::label(f)), ChipLook::checkItem(), chipBox);
    chip->setSelected(on);
    flow->addWidget(chip);
    chips_.push_back(chip);
    connect(chip, &QAbstractButton::clicked, this, [this, f] {
      StateCell<PerformanceMapFieldList>& cell = performance_.performanceExportFieldsProvider;
      // A changed copy goes back through set, which lets listeners hear of it. A newly chosen
      // field is appended, so the exporters receive fields in the order of choice: after All,
      // switching the first field off and on again moves it to the end.
      PerformanceMapFieldList next = cell.value();
      const auto it = std::find(next.begin(), next.end(), f);
      if (it == next.end()) {
        next.push_back(f);
      } else {
        next.erase(it);
      }
      cell.set(std::move(next));
    });
  }
  b->addWidget(chipBox);
  connect(all_, &QAbstractButton::clicked, this,
          [this] { performance_.performanceExportFieldsProvider.set(allFields()); });
  connect(none_, &QAbstractButton::clicked, this, [this] { performance_.performanceExportFieldsProvider.set({}); });
  l->addWidget(new SectionCard(QStringLiteral("Export outputs"), subtitle_, IconGlyph::download, body));
  l->addSpacing(12);
  csv_ = new ActionButton(ActionButton::Kind::filled, QStringLiteral("Export CSV"), IconGlyph::tableChart);
  l->addWidget(csv_);
  l->addSpacing(8);
  images_ = new ActionButton(ActionButton::Kind::filled, QStringLiteral("Export map images"), IconGlyph::image);
  l->addWidget(images_);
  busyGap_ = gap(12);
  l->addWidget(busyGap_);
  busyBar_ = new LinearProgress;
  // Without a value the bar runs back and forth; its timer waits until refresh makes the bar
  // visible.
  busyBar_->setValue(std::nullopt);
  l->addWidget(busyBar_);
  l->addStretch(1);
  column_->addWidget(content_);
  // The map and the fields as they are when the button is pressed.
  connect(csv_, &QAbstractButton::clicked, this,
          [this] { exportCsv(map_, performance_.performanceExportFieldsProvider.value(), note_); });
  connect(images_, &QAbstractButton::clicked, this,
          [this] { exportMaps(map_, performance_.performanceExportFieldsProvider.value(), note_); });
}

// Brings the page in line with the map, the run state and the selection. It can be called at any
// time, also with map_ itself as the argument, as the cell's listener and setBusy do.
void ExportPage::refresh(const MapPointList& map) {
  map_ = map;
  const PerformanceRunState& run = performance_.performanceRunController.value();
  note_ = performanceMapNote(run);
  // The list is copied only when its contents differ, so repeated refreshes keep handing the
  // renderer the same shared object.
  if (!pastLimit_ || *pastLimit_ != run.pastLimit)
    pastLimit_ = std::make_shared<const std::vector<PastLimitPoint>>(run.pastLimit);
  const bool hasMap = map_ && !map_->empty();
  const QString subtitle = hasMap ? QStringLiteral("%1 map points").arg(static_cast<qulonglong>(map_->size()))
                                  : QStringLiteral("Run Solve on Drive first");
  // This has to come before the chips and buttons are touched below, since rebuild replaces them.
  // A change of selection or of busy_ leaves the subtitle as it was, so the click handlers that
  // lead here do not delete the button being clicked.
  if (subtitle != subtitle_ || !content_) {
    subtitle_ = subtitle;
    rebuild();
  }
  const PerformanceMapFieldList& chosen = performance_.performanceExportFieldsProvider.value();
  for (std::size_t k = 0; k < chips_.size(); ++k)
    chips_[k]->setSelected(std::find(chosen.begin(), chosen.end(), kAllPerformanceMapFields[k]) != chosen.end());
  // Exporting needs at least one map point, at least one chosen field and no export under way.
  const bool enabled = hasMap && !chosen.empty() && !busy_;
  csv_->setEnabled(enabled);
  images_->setEnabled(enabled);
  busyGap_->setVisible(busy_);
  busyBar_->setVisible(busy_);
}

void ExportPage::setBusy(bool busy) {
  busy_ = busy;
  refresh(map_);
}

// The arguments are taken by value, so a refresh during the export cannot swap the map, the fields
// or the note under it. A null map or a running export makes the call do nothing.
void ExportPage::exportCsv(MapPointList points, PerformanceMapFieldList fields, QString note) {
  if (busy_ || !points) return;
  setBusy(true);
  const SnackBarMessenger messenger = SnackBar::of(this);
  // The result may arrive after the page has been destroyed; the guarded pointer is then null and
  // the callback leaves without touching it.
  QPointer<ExportPage> self(this);
  try {
    const std::string text = exportPerformanceMapCsv(*points, fields, note.toStdString());
    projects_.shareBytes(QStringLiteral("performance_map.csv"), csvBytes(text), QStringLiteral("text/csv"),
                         [self, messenger](Outcome<int> written) {
                           if (!self) return;
                           // A result of 0 shows no message, yet the busy state still ends.
                           if (!written.ok()) {
                             messenger.show(written.errorText());
                           } else if (written.value() > 0) {
                             messenger.show(QStringLiteral("CSV exported"));
                           }
                           self->setBusy(false);
                         });
  } catch (const std::exception& e) {
    messenger.show(QString::fromUtf8(e.what()));
    setBusy(false);
  }
}

// Sets the busy state once for the whole chain of renderNext calls; each way out of that chain has
// to clear it, or the export buttons stay disabled.
void ExportPage::exportMaps(MapPointList points, PerformanceMapFieldList fields, QString note) {
  if (busy_ || !points) return;
  setBusy(true);
  renderNext(std::move(points), std::move(fields), std::move(note), 0, {});
}

// Renders the field at `index`, then posts the call for index + 1, carrying the images so far in
// `items`. With three fields, the calls for 0, 1 and 2 each add an image and the call for 3 shares
// them all.
void ExportPage::renderNext(MapPointList points, PerformanceMapFieldList fields, QString note, std::size_t index,
                            std::vector<ExportItem> items) {
  const SnackBarMessenger messenger = SnackBar::of(this);
  if (index < fields.size()) {
    // One image per turn of the event loop, so the page keeps drawing.
    try {
      const PerformanceMapField f = fields[index];
      items.push_back({render_(f, points, note), QStringLiteral("image/png"),
                       QStringLiteral("map_") + qs(PerformanceMapFieldApi::key(f)) + QStringLiteral(".png")});
    } catch (const std::exception& e) {
      // One failed image gives up the whole export: the images already rendered are dropped and
      // nothing is shared.
      messenger.show(QString::fromUtf8(e.what()));
      setBusy(false);
      return;
    }
    QPointer<ExportPage> self(this);
    // The lambda is mutable so that its captured copies can be moved on into the next step; in a
    // const lambda std::move would copy them.
    QTimer::singleShot(0, this, [self, points, fields, note, index, items]() mutable {
      if (self) self->renderNext(std::move(points), std::move(fields), std::move(note), index + 1, std::move(items));
    });
    return;
  }
  QPointer<ExportPage> self(this);
  projects_.shareMultiple(std::move(items), [self, messenger](Outcome<int> written) {
    if (!self) return;
    if (!written.ok()) {
      messenger.show(written.errorText());
    } else if (written.value() > 0) {
      messenger.show(QStringLiteral("%1 map images exported").arg(written.value()));
    }
    self->setBusy(false);
  });
}

}  // namespace corvane
