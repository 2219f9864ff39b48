/*
 * Shows a geometry drawing above a sector dropdown and keeps both in step with two cells of the
 * design state. A pick in the dropdown only writes the sector cell; that cell's change signal,
 * like the geometry's, runs sync(), which refills the dropdown and hands the viewer a new painter.
 * The cells therefore hold the state, and a change made elsewhere shows up here by the same path.
 */
#include "screens/radial_preview.h"

#include <algorithm>

#include <QVBoxLayout>

#include "models/number_text.h"
#include "providers/design_state.h"
#include "screens/geometry_viewer.h"
#include "theme/app_colors.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/painters/geometry_radial_painter.h"

namespace corvane {

namespace {

// The picker: the accent's text on the raised surface, as wide as the page.
DropdownStyle pickerStyle() {
  DropdownStyle ps;
  // The colours are read when these functions are called, not when the style is built.
  ps.decoration = [] {
    BoxDecoration d;
    d.fill = AppColors::surfaceAlt();
    d.border = BoxDecoration::Border::all;
    d.borderColor = AppColors::stroke();
    d.radius = 9;
    return d;
  };
  ps.horizontalPadding = 12;
  ps.height = 40;
  ps.textPx = 13;
  ps.textColor = [] { return AppColors::accent(); };
  ps.expand = true;
  return ps;
}

}  // namespace

// Sectors lie evenly about zero: four at 10° apart give -15, -5, 5 and 15. Dividing by 2.0 keeps
// the half step that even counts need.
double skewSectorOffsetDeg(const Geometry& g, int i) {
  return (i - (g.skewSectors - 1) / 2.0) * g.skewInterSectorAngleDeg;
}

// One sector or none gives 0, which makes sync() hide the picker; 5000 gives 4096.
int skewSectorsListed(const Geometry& g) { return g.skewSectors >= 2 ? std::min(g.skewSectors, 4096) : 0; }

RadialPreview::RadialPreview(DesignState& design, QWidget* parent) : QWidget(parent), design_(design) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  viewer_ = new GeometryViewer;
  viewer_->setObjectName(QStringLiteral("radialViewer"));
  auto* vl = new QVBoxLayout;
  vl->setContentsMargins(16, 8, 16, 0);
  vl->addWidget(viewer_);
  column->addLayout(vl);

  pickerRow_ = new QWidget;
  auto* pl = new QVBoxLayout(pickerRow_);
  pl->setContentsMargins(16, 6, 16, 0);
  picker_ = new DropdownButton(
      {}, -1, [this](int k) { design_.geometrySkewPreviewProvider.set(k); }, pickerStyle());
  picker_->setObjectName(QStringLiteral("skewSectorPicker"));
  pl->addWidget(picker_);
  column->addWidget(pickerRow_);

  connect(&design_.geometryProvider, &Cell::changed, this, &RadialPreview::sync);
  connect(&design_.geometrySkewPreviewProvider, &Cell::changed, this, &RadialPreview::sync);
  // The signals report later changes only, so the first fill is made here.
  sync();
}

void RadialPreview::setDrawingSize(QSize size) { viewer_->setDrawingSize(size); }

void RadialPreview::sync() {
  const Geometry& g = design_.geometryProvider.value();
  const int preview = design_.geometrySkewPreviewProvider.value();
  const int listed = skewSectorsListed(g);
  pickerRow_->setVisible(listed > 0);
  if (listed > 0) {
    std::vector<DropdownEntry> entries;
    for (int k = 0; k < listed; ++k)
      entries.push_back({QStringLiteral("Sector %1 (%2 elec°)")
                             .arg(k + 1)
                             .arg(QString::fromStdString(formatFixedShown(skewSectorOffsetDeg(g, k), 1)))});
    // The clamp keeps the selected index within the entries: with four listed, a preview of 6
    // selects index 3, labelled "Sector 4". The index counts from 0, the labels from 1.
    picker_->setEntries(std::move(entries), std::clamp(preview, 0, listed - 1));
  }
  viewer_->showGeometry(g, std::make_shared<GeometryRadialPainter>(g, preview));
}

}  // namespace corvane
