/*
 * Shows one magnet grade as a chart and a list of figures. The constructor builds the widgets
 * once; show() can then run for grade after grade, sampling the demagnetization curves, padding
 * their y range and handing a new configuration to the same chart and new rows to the same
 * read-out list. The grade itself is not kept, so a changed grade appears only after another
 * show().
 */
#include "screens/setup/magnet_detail.h"

#include <cmath>
#include <limits>

#include <QLabel>
#include <QVBoxLayout>

#include "models/material_db.h"
#include "models/series_colours.h"
#include "screens/setup/readout_list.h"
#include "screens/setup/setup_form.h"
#include "theme/app_colors.h"
#include "widgets/charts/interactive_line_chart.h"

namespace corvane {

using namespace setup_form;

namespace {

// The magnet detail's curves: two series (B solid, J dashed) per chart
// temperature, and the y range over every b and j.
struct MagnetCurves {
  std::vector<LineSeries> series;
  double lo = 0, hi = 0;
};

MagnetCurves magnetCurves(const MagnetGrade& grade) {
  MagnetCurves m;
  // The range starts inverted, so the first finite value sets both ends; if it is still infinite
  // after the loop, no curve gave a number.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  const std::vector<double> temps = grade.chartTempsC();
  for (std::size_t i = 0; i < temps.size(); ++i) {
    const std::vector<DemagPoint> curve = grade.demagCurve(temps[i]);
    if (curve.empty()) continue;
    LineSeries b, j;
    for (const DemagPoint& p : curve) {
      b.xs.push_back(p.h);
      b.ys.push_back(p.b);
      j.xs.push_back(p.h);
      j.ys.push_back(p.j);
      for (double v : {p.b, p.j}) {
        // A NaN or infinite point stays in its series but must not stretch the axis.
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    // The colour follows the temperature's index, not the number of series so far, so a skipped
    // empty curve does not shift the colours of later ones.
    const QColor colour = QColor::fromRgba(seriesColour(i));
    const QString t = fixed(temps[i], 0);
    b.color = j.color = colour;
    b.label = QStringLiteral("B @") + t + QStringLiteral("°C");
    j.label = QStringLiteral("J @") + t + QStringLiteral("°C");
    j.dashed = true;
    m.series.push_back(std::move(b));
    m.series.push_back(std::move(j));
  }
  // With no finite point the axis runs from 0 to br20T, so that show() does not pad with
  // infinities.
  if (!std::isfinite(lo)) {
    lo = 0;
    hi = grade.br20T;
  }
  m.lo = lo;
  m.hi = hi;
  return m;
}

}  // namespace

MagnetDetail::MagnetDetail() {
  setObjectName(QStringLiteral("magnetDetail"));
  auto* c = column(this);
  c->addWidget(heading(QStringLiteral("B(H) and polarization J(H)")));
  c->addWidget(note(QStringLiteral("Solid = B · dashed = J · temperatures ≤ max operating · see "
                                   "docs/material_data.md"),
                    11));
  c->addSpacing(6);
  chart_ = new InteractiveLineChart;
  chart_->setObjectName(QStringLiteral("magnetChart"));
  c->addWidget(chart_);
  readouts_ = new ReadoutList;
  c->addWidget(readouts_);
}

void MagnetDetail::show(const MagnetGrade& g, double chartHeight) {
  const MagnetCurves m = magnetCurves(g);
  LineChartConfig cfg = chartOf(m.series, "H [kA/m]", "B, J [T]", 0, 3, chartHeight, "B", " T");
  // 6 % of the span is left free at each end: values from 0 to 1.2 T give an axis from -0.072 to
  // 1.272 T.
  cfg.yMin = m.lo - 0.06 * (m.hi - m.lo);
  cfg.yMax = m.hi + 0.06 * (m.hi - m.lo);
  chart_->setConfig(std::move(cfg));
  // Density and recoil µr are fixed numbers, the same for every grade; the rest comes from g.
  readouts_->set({{QStringLiteral("Density"), fixed(7500, 0) + QStringLiteral(" kg/m³")},
                  {QStringLiteral("Br @20°C"), fixed(g.br20T, 3) + QStringLiteral(" T")},
                  {QStringLiteral("Br @80°C"), fixed(g.brAt(80), 3) + QStringLiteral(" T")},
                  {QStringLiteral("Temp. coeff. Br"), fixed(g.alphaBrPctPerK, 2) + QStringLiteral(" %/°C")},
                  {QStringLiteral("Recoil µr"), fixed(1.05, 3)},
                  {QStringLiteral("Hcb @20°C"), fixed(g.hcb20KAm, 0) + QStringLiteral(" kA/m")},
                  {QStringLiteral("Hcj @20°C"), fixed(g.hcj20KAm, 0) + QStringLiteral(" kA/m")},
                  {QStringLiteral("Max operating"), fixed(g.maxOperatingTempC, 0) + QStringLiteral(" °C")}});
}

InteractiveLineChart* MagnetDetail::chart() const { return chart_; }

}  // namespace corvane
