/*
 * Fills a chart and a readout list from one conductor grade; show() sets both, so it can be called
 * again for another grade or height.
 */
#include "screens/setup/conductor_detail.h"

#include <QLabel>
#include <QVBoxLayout>

#include "models/material_db.h"
#include "screens/setup/readout_list.h"
#include "screens/setup/setup_form.h"
#include "theme/app_colors.h"
#include "widgets/charts/interactive_line_chart.h"

namespace corvane {

using namespace setup_form;

ConductorDetail::ConductorDetail() {
  setObjectName(QStringLiteral("conductorDetail"));
  auto* c = column(this);
  c->addWidget(heading(QStringLiteral("Resistivity vs temperature")));
  c->addSpacing(6);
  chart_ = new InteractiveLineChart;
  chart_->setObjectName(QStringLiteral("resistivityChart"));
  c->addWidget(chart_);
  readouts_ = new ReadoutList;
  c->addWidget(readouts_);
}

void ConductorDetail::show(const ConductorGrade& g, double chartHeight) {
  LineSeries rho{{}, {}, AppColors::accent2(), QStringLiteral("ρ(T)"), false};
  // Nine samples, 0 to 200 °C inclusive; 20 °C itself falls between two of them.
  for (int t = 0; t <= 200; t += 25) {
    rho.xs.push_back(t);
    // Resistivity is linear about its 20 °C value, and 1e9 turns Ω·m into nΩ·m: 1.7e-8 Ω·m with
    // 0.004 per K gives 1.7e-8 × 1.32 × 1e9 = 22.44 at 100 °C.
    rho.ys.push_back(g.resistivity20OhmM * (1 + g.tempCoeffPerK * (t - 20)) * 1e9);
  }
  chart_->setConfig(chartOf({rho}, "T [°C]", "ρ [nΩ·m]", 0, 1, chartHeight, "ρ", " nΩ·m"));
  readouts_->set({{QStringLiteral("Density"), fixed(g.densityKgM3, 0) + QStringLiteral(" kg/m³")},
                  {QStringLiteral("ρ @20°C"), fixed(g.resistivity20OhmM * 1e9, 1) + QStringLiteral(" nΩ·m")},
                  {QStringLiteral("Temp. coeff."), fixed(g.tempCoeffPerK, 5) + QStringLiteral(" /°C")}});
}

}  // namespace corvane
