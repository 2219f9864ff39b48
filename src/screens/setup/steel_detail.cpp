/*
 * Shows one steel grade: its B(H) and permeability charts, a few figures and, where the grade has
 * loss curves, a loss chart with a note on columns the loss law skips. The constructor builds all
 * widgets once, and show() refills them for each grade. The loss parts share one container, so a
 * grade without loss data hides them together and what an earlier grade left in them is not seen.
 */
#include "screens/setup/steel_detail.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QVBoxLayout>

#include "logic/core_loss_law.h"
#include "models/material_db.h"
#include "models/number_text.h"
#include "screens/setup/readout_list.h"
#include "screens/setup/setup_form.h"
#include "theme/app_colors.h"
#include "widgets/charts/interactive_line_chart.h"

namespace corvane {

using namespace setup_form;

namespace {

// One line per table column the loss law leaves out, and why.
QString unusedColumnsNote(const SteelGrade& g) {
  const CoreLossLaw law = fitCoreLossLaw(g.lossCurves);
  // Without columns there is no base frequency to compare with, and front() on an empty vector
  // would be undefined.
  if (law.columnHz.empty()) return {};
  const double f0 = law.columnHz.front();
  QStringList lines;
  for (int hz : law.unusedColumnsHz) {
    // Eddy-current loss grows with the square of frequency, so the bound is the squared ratio to
    // the first column: 400 Hz against 50 Hz gives 8² = 64.
    const double limit = (hz / f0) * (hz / f0);
    lines << QStringLiteral(
                 "%1 Hz column not used by the loss law: over %2 × the %3 Hz values, more than "
                 "eddy-current loss (∝ f²) can grow.")
                 .arg(hz)
                 .arg(QString::fromStdString(formatFixedShown(limit, 0)))
                 .arg(QString::fromStdString(formatFixedShown(f0, 0)));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

SteelDetail::SteelDetail() {
  setObjectName(QStringLiteral("steelDetail"));
  auto* c = column(this);
  c->addWidget(heading(QStringLiteral("Magnetization curve B(H)")));
  c->addSpacing(6);
  bh_ = new InteractiveLineChart;
  bh_->setObjectName(QStringLiteral("steelBhChart"));
  c->addWidget(bh_);
  c->addSpacing(18);
  c->addWidget(heading(QStringLiteral("Relative permeability µr(H)")));
  c->addWidget(note(QStringLiteral("µr = B / (μ₀H) · same H axis"), 11));
  c->addSpacing(6);
  mu_ = new InteractiveLineChart;
  mu_->setObjectName(QStringLiteral("steelMuChart"));
  c->addWidget(mu_);
  readouts_ = new ReadoutList;
  c->addWidget(readouts_);
  loss_ = new QWidget;
  auto* l = column(loss_);
  l->addSpacing(18);
  l->addWidget(heading(QStringLiteral("Specific loss P(B) at frequency")));
  l->addWidget(note(QStringLiteral("Epstein test · x: B [T] · y: P [W/kg]"), 11));
  l->addSpacing(6);
  lossChart_ = new InteractiveLineChart;
  lossChart_->setObjectName(QStringLiteral("steelLossChart"));
  l->addWidget(lossChart_);
  l->addSpacing(6);
  lossNote_ = note(QString(), 11);
  lossNote_->setObjectName(QStringLiteral("steelLossNote"));
  lossNote_->setWordWrap(true);
  l->addWidget(lossNote_);
  c->addWidget(loss_);
}

void SteelDetail::show(const SteelGrade& g, double chartHeight) {
  const std::vector<BhPoint> bh = steelBhSamples(g);
  const std::vector<MuRPoint> mu = steelMuRhSamples(g);
  // Starting from the initial µr keeps that figure within the axis even if no sample reaches it.
  double muMax = g.initialMuR;
  LineSeries bhSeries{{}, {}, AppColors::accent2(), QStringLiteral("B(H)"), false};
  for (const BhPoint& p : bh) {
    bhSeries.xs.push_back(p.h);
    bhSeries.ys.push_back(p.b);
  }
  LineSeries muSeries{{}, {}, AppColors::accent(), QStringLiteral("µr(H)"), false};
  for (const MuRPoint& p : mu) {
    muSeries.xs.push_back(p.h);
    muSeries.ys.push_back(p.muR);
    // An infinite sample would otherwise become the maximum and leave the axis without a usable
    // top.
    if (std::isfinite(p.muR)) muMax = std::max(muMax, p.muR);
  }
  LineChartConfig a = chartOf({bhSeries}, "H [A/m]", "B [T]", 0, 3, chartHeight, "B", " T");
  a.xLog10 = true;
  a.yMin = 0;
  // The top is 5 % above saturation, so 2.0 T gives an axis up to 2.1 T; samples beyond that do
  // not widen it.
  a.yMax = 1.05 * g.saturationBT;
  bh_->setConfig(std::move(a));
  LineChartConfig b = chartOf({muSeries}, "H [A/m]", "µr", 0, 0, 0.75 * chartHeight, "µr", "");
  b.xLog10 = true;
  b.yLog10 = true;
  // A logarithmic axis cannot start at 0; 1 is the relative permeability of vacuum.
  b.yMin = 1;
  b.yMax = 1.08 * muMax;
  mu_->setConfig(std::move(b));

  readouts_->set({{QStringLiteral("Density"), fixed(g.densityKgM3, 0) + QStringLiteral(" kg/m³")},
                  {QStringLiteral("Initial µr"), fixed(g.initialMuR, 0)},
                  {QStringLiteral("Saturation B"), fixed(g.saturationBT, 2) + QStringLiteral(" T")}});
  // The container is hidden or shown on each call, because the previous grade may have left it in
  // the other state.
  loss_->setVisible(!g.lossCurves.empty());
  if (!g.lossCurves.empty()) {
    std::vector<LineSeries> series;
    for (const LineSeriesData& d : steelLossSeries(g))
      series.push_back({d.xs, d.ys, QColor::fromRgba(d.color), qs(d.label), false});
    LineChartConfig l = chartOf(std::move(series), "B [T]", "P [W/kg]", 2, 2, 0.75 * chartHeight, "P", " W/kg");
    l.yMin = 0;
    lossChart_->setConfig(std::move(l));
    lossNote_->setText(unusedColumnsNote(g));
    // An empty note is hidden, so that it takes no room below the chart.
    lossNote_->setVisible(!lossNote_->text().isEmpty());
  }
}

}  // namespace corvane
