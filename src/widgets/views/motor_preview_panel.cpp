/*
 * Builds a fixed stack of header, drawing and figures once, then refills it from the design's
 * cells. Every connected cell leads to the same refresh(), which sets a new painter, picks the
 * drawing or the invalid page, and rewrites all value texts. The widgets themselves are kept, and
 * refresh() does not touch the viewport, which is why zoom and pan outlive a change. The figures
 * are matched to their values by position alone.
 */
#include "widgets/views/motor_preview_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "logic/design_readouts.h"
#include "models/number_text.h"
#include "providers/coil_mass_cells.h"
#include "providers/design_state.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/painters/geometry_radial_painter.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/forms/text_label.h"
#include "widgets/views/zoomable_view.h"
#include "widgets/painters/painter_host.h"

namespace corvane {

namespace {

QString fixed(double v, int decimals) { return QString::fromStdString(formatFixedShown(v, decimals)); }

QWidget* divider() {
  auto* line = new DecoratedBox([] {
    BoxDecoration d;
    d.fill = AppColors::stroke();
    return d;
  });
  line->setFixedHeight(1);
  return line;
}

// The drawing's frame: page background, stroke border, radius 12; the
// content is clipped inside at radius 11.
class ViewerFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The frame paints only its background and border; the viewer lies over it as a child, inset by
  // the layout margin of 1 so that the border stays visible.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(AppColors::stroke(), 1));
    p.setBrush(AppColors::bg());
    // The half-pixel inset centres the 1 px pen on pixel centres, so the border is drawn sharp and
    // wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

}  // namespace

MotorPreviewPanel::MotorPreviewPanel(DesignState& design, QWidget* parent) : QWidget(parent), design_(design) {
  setObjectName(QStringLiteral("motorPreviewPanel"));
  // The panel takes what the window leaves it and never holds the window
  // wider than its layout (the main window hides it when narrow).
  setMinimumSize(1, 1);
  auto* outer = new QVBoxLayout(this);
  // The 12 matches the inset at which paintEvent() draws the panel, and the 1 leaves room for its
  // border; change both places together.
  outer->setContentsMargins(12 + 1, 12 + 1, 12 + 1, 12 + 1);  // inside the panel's border
  outer->setSpacing(0);

  // Header.
  auto* header = new QWidget;
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(12, 10, 12, 10);
  hl->setSpacing(8);
  auto* badge = new DecoratedBox([] { return AppDecor::brandMark(8); });
  badge->setFixedSize(28, 28);
  auto* bl = new QVBoxLayout(badge);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(new IconView(IconGlyph::motor, 15, [] { return AppColors::accent(); }), 0, Qt::AlignCenter);
  hl->addWidget(badge);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  titles->addWidget(textLabel(QStringLiteral("Motor preview"), 12, 600, AppColors::text()));
  titles->addWidget(textLabel(QStringLiteral("Live geometry"), 9.5, 400, AppColors::textDim()));
  hl->addLayout(titles, 1);
  auto* dot = new DecoratedBox([] {
    BoxDecoration d;
    d.fill = AppColors::accent2();
    d.radius = 4;
    return d;
  });
  dot->setFixedSize(8, 8);
  hl->addWidget(dot, 0, Qt::AlignVCenter);
  outer->addWidget(header);
  outer->addWidget(divider());

  // Viewer.
  auto* viewerArea = new QWidget;
  auto* va = new QVBoxLayout(viewerArea);
  va->setContentsMargins(10, 10, 10, 10);
  viewStack_ = new QStackedWidget;
  auto* frame = new ViewerFrame;
  auto* fl = new QVBoxLayout(frame);
  fl->setContentsMargins(1, 1, 1, 1);
  drawing_ = new PainterHost;
  // The viewer takes the host as its child, hides it and draws its painter under the zoom, so the
  // host is not added to a layout here.
  viewer_ = new ZoomableView(drawing_);
  viewer_->setObjectName(QStringLiteral("previewViewer"));
  // The settings are copied, changed and set again, so the scale limits and steps the viewer
  // already has are kept.
  ViewportSettings vs = viewer_->viewport().settings();
  // The frame's radius of 12 less its 1 px border gives 11, which keeps the two curves parallel.
  vs.clipRadius = 11;
  viewer_->viewport().setSettings(vs);
  fl->addWidget(viewer_);
  // The order of the pages matters: the drawing is index 0 and the invalid page index 1, as
  // refresh() selects them by number.
  viewStack_->addWidget(frame);
  invalid_ = new QWidget;
  invalid_->setObjectName(QStringLiteral("previewInvalid"));
  auto* il = new QVBoxLayout(invalid_);
  il->addStretch(1);
  il->addWidget(new IconView(IconGlyph::errorOutline, 32, [] { return AppColors::danger(); }), 0, Qt::AlignHCenter);
  il->addSpacing(8);
  QColor invalidText = AppColors::danger();
  invalidText.setAlphaF(0.9f);
  QLabel* invalidLabel = textLabel(QStringLiteral("Invalid geometry"), 12, 600, invalidText);
  il->addWidget(invalidLabel, 0, Qt::AlignHCenter);
  il->addStretch(1);
  viewStack_->addWidget(invalid_);
  va->addWidget(viewStack_);
  // Only the viewer has a stretch factor, so it takes the spare height while header and figures
  // keep theirs.
  outer->addWidget(viewerArea, 1);
  outer->addWidget(divider());

  // Figures.
  auto* stats = new QWidget;
  stats->setObjectName(QStringLiteral("previewStats"));
  auto* flow = new FlowLayout(stats, 12, 8);
  flow->setContentsMargins(12, 8, 12, 10);
  // The order of these labels is the order of the values array in refresh(); a figure added,
  // removed or moved here needs the same change there.
  for (const char* label :
       {"Topology", "Slots / poles", "q", "Stator outer Ø", "Stack length", "Airgap", "Total mass"}) {
    auto* item = new QWidget;
    // Each figure has the same width whatever its text, so a longer value does not shift its
    // neighbours.
    item->setFixedWidth(100);
    auto* col = new QVBoxLayout(item);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // One label contains Ø, which is more than one byte in UTF-8, so a Latin-1 conversion would
    // garble it.
    const QString name = QString::fromUtf8(label);
    col->addWidget(textLabel(name, 9, 400, AppColors::textDim()));
    QLabel* value = textLabel(QString(), 11.5, 700, AppColors::accent2());
    col->addWidget(value);
    flow->addWidget(item);
    // The name is kept beside the label widget so that figure() can look the value up by its
    // caption.
    figures_.emplace_back(name, value);
  }
  outer->addWidget(stats);

  connect(&design_.geometryProvider, &Cell::changed, this, &MotorPreviewPanel::refresh);
  connect(&design_.geometrySkewPreviewProvider, &Cell::changed, this, &MotorPreviewPanel::refresh);
  connect(&design_.coilMass().weightsProvider, &Cell::changed, this, &MotorPreviewPanel::refresh);
  // These cells take part in deciding whether the mass is withheld, so a change in one of them can
  // switch the mass between a number and a dash even if the weights stay the same.
  for (Cell* c : std::initializer_list<Cell*>{&design_.coilMass().coilResultProvider, &design_.operatingProvider,
                                              &design_.coilConfigProvider, &design_.windingConfigProvider,
                                              &design_.machineMaterialsProvider})
    connect(c, &Cell::changed, this, &MotorPreviewPanel::refresh);
  // The connections report only later changes, so the first painter, page and texts are set here.
  // It has to come after the figures and both pages exist.
  refresh();
}

bool MotorPreviewPanel::showsInvalid() const { return viewStack_->currentWidget() == invalid_; }

QString MotorPreviewPanel::figure(const QString& label) const {
  // The caption must match exactly, including case and the Ø; an unknown one gives an empty
  // string.
  for (const auto& [name, value] : figures_)
    if (name == label) return value->text();
  return {};
}

void MotorPreviewPanel::refresh() {
  const Geometry& g = design_.geometryProvider.value();
  const bool valid = !g.validationError().has_value();
  // The painter is replaced even when the geometry is invalid; the page chosen next hides the
  // drawing, and the host never keeps the painter of an earlier machine.
  drawing_->setPainter(std::make_shared<GeometryRadialPainter>(g, design_.geometrySkewPreviewProvider.value()));
  viewStack_->setCurrentIndex(valid ? 0 : 1);
  // A design that cannot be built has no mass: it reads as a dash.
  const bool withheld =
      figuresWithheldReason(g, design_.windingConfigProvider.value(), design_.coilConfigProvider.value(),
                            design_.machineMaterialsProvider.value(), design_.operatingProvider.value(),
                            design_.coilMass().coilResultProvider.value())
          .has_value();
  // The weights are read only when the mass may be shown; otherwise a NaN stands in for the total,
  // which the readout shows as a dash.
  const double totalKg = withheld ? std::nan("") : design_.coilMass().weightsProvider.value().totalKg();
  // The order follows the captions in the constructor. For example, 12 slots and 7 pole pairs give
  // "12S / 14P"; the 2LL makes the doubling a 64-bit product.
  const QString values[] = {
      g.isOuterRotor() ? QStringLiteral("Outer Rotor") : QStringLiteral("Inner Rotor"),
      QStringLiteral("%1S / %2P").arg(g.slots).arg(2LL * g.polePairs),
      fixed(g.q(), 2),
      fixed(g.effectiveStatorOuterDmm(), 1) + QStringLiteral(" mm"),
      fixed(g.stackLengthMm, 1) + QStringLiteral(" mm"),
      fixed(g.airgapMm, 2) + QStringLiteral(" mm"),
      QString::fromStdString(formatReadout(totalKg, 3, " kg")),
  };
  // Runs over the captions and indexes the values with the same number, so there must be at least
  // as many values as captions.
  for (std::size_t i = 0; i < figures_.size(); ++i) figures_[i].second->setText(values[i]);
}

void MotorPreviewPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The inset of 12 leaves a free strip around the panel, which the layout margins in the
  // constructor take into account.
  AppDecor::panel().paint(p, QRectF(rect()).adjusted(12, 12, -12, -12));
}

}  // namespace corvane
