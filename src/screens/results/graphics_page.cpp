#include "screens/results/graphics_page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include <QLabel>
#include <QScrollArea>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "logic/spectrum.h"
#include "logic/waveform_logic.h"
#include "logic/run_input.h"
#include "screens/results/numerical_page.h"
#include "screens/results/results_page_frame.h"
#include "screens/results/results_readouts.h"
#include "theme/app_colors.h"
#include "widgets/charts/harmonic_bar_chart.h"
#include "widgets/charts/waveform_chart.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/text_label.h"
#include "widgets/forms/text_label.h"

namespace corvane {

GraphicsPage::GraphicsPage(ResultsScreen& screen, ResultPtr result, QWidget* parent)
    : QWidget(parent), screen_(screen), result_(std::move(result)) {
  setObjectName(QStringLiteral("graphicsPage"));
  auto [column, h] = columnWithHeader(this);
  domain_ = new SegmentedToggle<ResultsDomain>({{std::nullopt, QStringLiteral("Elec. angle"), ResultsDomain::elecAngle},
                                                {std::nullopt, QStringLiteral("Time"), ResultsDomain::time},
                                                {std::nullopt, QStringLiteral("Frequency"), ResultsDomain::frequency}},
                                               screen_.viewState().domain, [this](ResultsDomain d) {
                                                 screen_.viewState().domain = d;
                                                 refresh();
                                               });
  domain_->setObjectName(QStringLiteral("resultsDomain"));
  lines_ = new SegmentedToggle<bool>(
      {{std::nullopt, QStringLiteral("Phase"), false}, {std::nullopt, QStringLiteral("Line-to-line"), true}},
      screen_.viewState().lineToLine, [this](bool l) {
        screen_.viewState().lineToLine = l;
        refresh();
      });
  lines_->setObjectName(QStringLiteral("lineToLine"));
  h->addWidget(domain_);
  h->addWidget(lines_);
  QLabel* note = textLabel(QStringLiteral("Phase / line-to-line applies to back-EMF, terminal voltage and phase "
                                          "currents only."),
                           11, 400, AppColors::textDim());
  note->setWordWrap(true);
  h->addWidget(note);
  QLabel* noInput = textLabel(QStringLiteral("No run input: this result does not keep the design it was solved for, "
                                             "so the terminal voltage and the phase currents are not shown."),
                              11, 400, AppColors::textDim());
  noInput->setWordWrap(true);
  noInput->setObjectName(QStringLiteral("noRunInput"));
  noInput->setVisible(result_ && !runInputOf(*result_));
  h->addWidget(noInput);
  blocks_ = new QWidget;
  new QVBoxLayout(blocks_);
  blocks_->layout()->setContentsMargins(16, 4, 16, 16);
  addScrollClearOfRunButton(column, blocks_);
  refresh();
}

int GraphicsPage::blockCount() const { return blocks_->findChildren<QWidget*>(QStringLiteral("quantityBlock")).size(); }

QList<WaveformChart*> GraphicsPage::charts() const { return blocks_->findChildren<WaveformChart*>(); }

void GraphicsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const double h = graphicsChartHeight(width(), height());
  if (h != chartHeight_) {
    chartHeight_ = h;
    refresh();
  }
}

void GraphicsPage::refresh() {
  static_cast<SegmentedToggle<ResultsDomain>*>(domain_)->setValue(screen_.viewState().domain);
  static_cast<SegmentedToggle<bool>*>(lines_)->setValue(screen_.viewState().lineToLine);
  rebuildBlocks();
}

namespace {

// The spectra of a quantity's series, the orders the step count resolves
// only (resolvedHarmonicSpectrum).
struct QuantitySpectra {
  std::vector<std::map<int, double>> spectra;  // one per series
  int resolvedOrder = 0;                       // highest order kept
  int computedOrder = 0;                       // highest order the samples give
  std::size_t samples = 0;                     // per period
};

QuantitySpectra spectraOf(const Quantity& q) {
  QuantitySpectra out;
  for (const Series& series : q.series) {
    // The chart's closing sample at 360° repeats the first: left out of
    // the spectrum, it adds no false second harmonic.
    const std::vector<double> samples = withoutClosingSample(q.xs, series.values, 360.0);
    out.samples = samples.size();
    out.resolvedOrder = resolvedHarmonicOrder(samples.size());
    out.computedOrder = static_cast<int>(std::min<std::size_t>(samples.size() / 2, 24));
    out.spectra.push_back(resolvedHarmonicSpectrum(samples));
  }
  return out;
}

double largestOf(const std::map<int, double>& s, int fromOrder) {
  double m = 0;
  for (const auto& [order, amplitude] : s)
    if (order >= fromOrder && std::isfinite(amplitude)) m = std::max(m, std::fabs(amplitude));
  return m;
}

// Whether two spectra agree order by order within 1 % of the larger's
// largest amplitude: a balanced machine's three phases, which one chart shows.
bool alike(const std::map<int, double>& a, const std::map<int, double>& b) {
  if (a.size() != b.size()) return false;
  const double tol = 0.01 * std::max(largestOf(a, 1), largestOf(b, 1));
  for (const auto& [order, amplitude] : a) {
    const auto it = b.find(order);
    if (it == b.end() || !(std::fabs(std::fabs(amplitude) - std::fabs(it->second)) <= tol)) return false;
  }
  return true;
}

// The bars of a quantity: one chart per distinct spectrum among its series
// (a balanced machine's three phases share one), each a strip of bounded
// height. When the fundamental is more than five times every other order
// (and those are at least 0.2 % of it), the scale is that of the other orders and the fundamental's bar is cut with
// its value written, so that the harmonics can be read. Orders the rotor-step
// count does not resolve are left out and the note says from which order.
void addHarmonicBars(QVBoxLayout* c, const Quantity& q) {
  QuantitySpectra sp = spectraOf(q);
  double largest = 0, largestHarmonic = 0;
  for (const auto& s : sp.spectra) {
    largest = std::max(largest, largestOf(s, 1));
    largestHarmonic = std::max(largestHarmonic, largestOf(s, 2));
  }
  // Harmonics under 0.2 % of the fundamental are rounding, not content: a
  // pure sine keeps the fundamental's scale.
  const bool cutFundamental = largestHarmonic >= 0.002 * largest && largest > 5 * largestHarmonic;
  const double top = barAxisTop(cutFundamental ? largestHarmonic : largest);
  std::vector<bool> shown(sp.spectra.size(), false);
  for (std::size_t k = 0; k < q.series.size(); ++k) {
    if (shown[k]) continue;
    QStringList same;
    for (std::size_t j = k + 1; j < q.series.size(); ++j) {
      if (!shown[j] && alike(sp.spectra[k], sp.spectra[j])) {
        shown[j] = true;
        same << q.series[j].label;
      }
    }
    const Series& series = q.series[k];
    QString label = series.label;
    if (!same.isEmpty()) label += QStringLiteral("  (%1 alike)").arg(same.join(QStringLiteral(", ")));
    c->addWidget(textLabel(label, 11.5, 600, series.color));
    c->addSpacing(2);
    auto* bars = new HarmonicBarChart;
    bars->setObjectName(QStringLiteral("spectrumChart"));
    bars->setData(std::move(sp.spectra[k]));
    bars->setYMax(top);
    bars->setColor(series.color);
    bars->setTitle(QStringLiteral("Harmonic amplitude [") + q.unit + QStringLiteral("]") +
                   (cutFundamental ? QStringLiteral(", fundamental cut to the harmonics' scale") : QString()));
    bars->setDecimals(4);
    bars->setMaxAreaHeight(190);
    c->addWidget(bars);
    c->addSpacing(6);
  }
  if (sp.resolvedOrder < sp.computedOrder) {
    QLabel* note = textLabel(QStringLiteral("Orders above %1 are left out: %2 samples per period do not resolve them "
                                            "(higher harmonics fold onto them). More rotor steps resolve more orders.")
                                 .arg(sp.resolvedOrder)
                                 .arg(static_cast<qulonglong>(sp.samples)),
                             11, 400, AppColors::textDim());
    note->setObjectName(QStringLiteral("unresolvedNote"));
    note->setWordWrap(true);
    c->addWidget(note);
  }
}

// The quantity's waveform over electrical angle, or over time in ms where
// the run has a time axis (the airgap field stays over angle).
WaveformChartData waveformData(const Quantity& q, const ResultsViewState& view, const std::vector<double>& timeS,
                               double height) {
  WaveformChartData d;
  d.series = q.series;
  d.unit = q.unit;
  d.height = height;
  std::optional<std::vector<double>> ms;
  if (view.domain == ResultsDomain::time) ms = timeAxisMs(timeS, q.xs.size());
  if (view.domain == ResultsDomain::elecAngle) {
    d.xs = q.xs;
    d.xLabel = QStringLiteral("° elec");
    d.xMin = 0;
    d.xMax = 360;
    d.xDecimals = 0;
  } else {
    d.xs = ms && !q.isAirgap ? *ms : q.xs;
    d.xLabel = ms && !q.isAirgap ? QStringLiteral("ms") : QStringLiteral("° elec");
    d.xDecimals = d.xs.empty() ? 0 : std::fabs(d.xs.back()) < 100 ? 1 : 0;
  }
  return d;
}

}  // namespace

void GraphicsPage::rebuildBlocks() {
  if (!result_) return;
  QLayout* layout = blocks_->layout();
  // Keep the charts (zoom, hover) and drop everything else.
  std::vector<std::pair<QString, WaveformChart*>> keep;
  for (auto& [title, chart] : kept_) {
    chart->setParent(nullptr);
    keep.push_back({title, chart});
  }
  kept_.clear();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto take = [&](const QString& title) -> WaveformChart* {
    for (auto it = keep.begin(); it != keep.end(); ++it) {
      if (it->first == title) {
        WaveformChart* c = it->second;
        keep.erase(it);
        return c;
      }
    }
    return nullptr;
  };

  const ResultsViewState& view = screen_.viewState();
  // The run's own operating point and coil, whatever the cells hold now.
  std::vector<Quantity> quantities;
  if (const RunInputPtr input = runInputOf(*result_)) {
    const RunCoil run = runCoilOf(*input);
    quantities = buildQuantities(*result_, run.op, run.coil, view);
  } else {
    quantities = buildQuantities(*result_, view);
  }
  const bool freq = view.domain == ResultsDomain::frequency;
  for (const Quantity& q : quantities) {
    if (q.series.empty() && !q.isAirgap) continue;
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("quantityBlock"));
    auto* c = new QVBoxLayout(block);
    c->setContentsMargins(0, 0, 0, 14);
    c->setSpacing(0);
    c->addWidget(textLabel(freq ? q.title + QStringLiteral(" harmonics") : q.title, 13.5, 600, AppColors::text()));
    if (q.isAirgap) {
      c->addSpacing(4);
      c->addWidget(buildAirgapChips(view));
    }
    c->addSpacing(4);
    if (freq) {
      addHarmonicBars(c, q);
    } else {
      WaveformChartData d = waveformData(q, view, result_->waveforms.timeS, chartHeight_);
      WaveformChart* chart = take(q.title);
      if (chart) {
        chart->setData(std::move(d));
      } else {
        chart = new WaveformChart(std::move(d));
      }
      kept_.push_back({q.title, chart});
      c->addWidget(chart);
    }
    layout->addWidget(block);
  }
  for (auto& [title, chart] : keep) delete chart;
  static_cast<QVBoxLayout*>(layout)->addStretch(1);
}

// The Br, Bt and |B| chips over the airgap field: each shows or hides its
// component.
QWidget* GraphicsPage::buildAirgapChips(const ResultsViewState& view) {
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(chips, 6, 4);
  struct Flag {
    const char* label;
    bool ResultsViewState::*member;
  };
  for (const Flag f : {Flag{"Br", &ResultsViewState::showBr}, Flag{"Bt", &ResultsViewState::showBt},
                       Flag{"|B|", &ResultsViewState::showBmag}}) {
    auto member = f.member;
    auto* chip = new Chip(QString::fromUtf8(f.label), ChipLook::choice(16, QMargins(10, 5, 10, 5), 11));
    connect(chip, &QAbstractButton::clicked, this, [this, member] {
      bool& flag = screen_.viewState().*member;
      flag = !flag;
      QMetaObject::invokeMethod(this, &GraphicsPage::refresh, Qt::QueuedConnection);
    });
    chip->setObjectName(QStringLiteral("airgapChip") + QString::fromUtf8(f.label));
    chip->setSelected(view.*member);
    flow->addWidget(chip);
  }
  return chips;
}

}  // namespace corvane
