/*
 * Stacks a title with a value chip, a plot and a wrapping legend in one column. The configuration
 * and the selection are the shared state: setConfig and tapAt replace them and call rebuild, which
 * refreshes the texts, hands the plot a new painter and refills the legend only when its flag was
 * cleared. The selection is a pair of series and point index that stays through a change of
 * configuration, so the chip goes through shownSelection before it indexes the series. Heights
 * depend on the width, so resizing runs fitLegend again.
 */
#include "widgets/charts/interactive_line_chart.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// Negative decimal counts are treated as 0.
QString fixed(double v, int d) { return QString::fromStdString(formatFixedShown(v, std::max(d, 0))); }

// Only indices present in both lists count as points: 5 xs with 4 ys make 4 points.
std::size_t pointCount(const LineSeries& s) { return std::min(s.xs.size(), s.ys.size()); }

// A 14 x 3 sample of a series' stroke.
class LegendSwatch : public QWidget {
 public:
  LegendSwatch(QColor color, bool dashed) : color_(color), dashed_(dashed) { setFixedSize(14, 3); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color_, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QPointF a(0, height() / 2.0), b(width(), height() / 2.0);
    if (dashed_) {
      line_chart::drawDashedLine(p, a, b);
    } else {
      p.drawLine(a, b);
    }
  }

 private:
  QColor color_;
  bool dashed_;
};

}  // namespace

InteractiveLineChart::InteractiveLineChart(LineChartConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  setObjectName(QStringLiteral("lineChart"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  title_ = textLabel(QString(), 11.5, 400, AppColors::textDim());
  title_->setObjectName(QStringLiteral("lineChartTitle"));
  title_->setWordWrap(true);
  chip_ = new QLabel;
  chip_->setObjectName(QStringLiteral("lineChartChip"));
  chip_->setTextFormat(Qt::PlainText);
  chip_->setFont(AppFonts::sans(12, 700));
  header->addWidget(title_, 1);
  header->addWidget(chip_);
  column->addLayout(header);
  column->addSpacing(6);
  plot_ = new PainterHost;
  plot_->setObjectName(QStringLiteral("lineChartPlot"));
  plot_->installEventFilter(this);
  column->addWidget(plot_);
  legend_ = new QWidget;
  legend_->setObjectName(QStringLiteral("lineChartLegend"));
  // The flow layout has to be in place before rebuild runs, because rebuild and fitLegend reach it
  // through legend_->layout().
  new FlowLayout(legend_, 14, 4);
  legend_->layout()->setContentsMargins(0, 8, 0, 0);
  column->addWidget(legend_);
  rebuild();
}

void InteractiveLineChart::setConfig(LineChartConfig config) {
  // Compares the label, colour and dash that the legend items are built from, so new points alone
  // keep the existing legend widgets. It has to run before config_ is overwritten below.
  const bool sameLegend = [&] {
    if (config.series.size() != config_.series.size()) return false;
    for (std::size_t i = 0; i < config.series.size(); ++i) {
      const LineSeries &a = config.series[i], &b = config_.series[i];
      if (a.label != b.label || a.color != b.color || a.dashed != b.dashed) return false;
    }
    return true;
  }();
  config_ = std::move(config);
  if (!sameLegend) legendBuilt_ = false;
  rebuild();
}

// An index out of range hides the selection without dropping it: point 40 shows nothing while its
// series has 30 points, and shows again once the series has 50.
LineSelection InteractiveLineChart::shownSelection() const {
  if (!selection_) return std::nullopt;
  const auto [si, pj] = *selection_;
  if (si < 0 || si >= static_cast<int>(config_.series.size())) return std::nullopt;
  if (pj < 0 || pj >= static_cast<int>(pointCount(config_.series[si]))) return std::nullopt;
  return selection_;
}

QString InteractiveLineChart::chipText() const {
  const LineSelection shown = shownSelection();
  if (!shown) return {};
  const LineSeries& s = config_.series[shown->first];
  const int j = shown->second;
  return s.label + QStringLiteral(": H=") + line_chart::fmtX(s.xs[j], config_.xLog10, config_.xDecimals) +
         QStringLiteral(", ") + config_.yName + QStringLiteral("=") + fixed(s.ys[j], config_.yDecimals) + config_.yUnit;
}

// Uses the same threshold as rebuild: a single series gets no legend.
int InteractiveLineChart::legendItemCount() const {
  return config_.series.size() >= 2 ? static_cast<int>(config_.series.size()) : 0;
}

// The hit test takes the unrounded configured height, while the plot widget has it rounded to
// whole pixels. An empty result clears the selection.
void InteractiveLineChart::tapAt(QPointF pos) {
  selection_ = line_chart::nearest(config_, pos, QSizeF(plot_->width(), config_.height));
  rebuild();
}

bool InteractiveLineChart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == plot_ && event->type() == QEvent::MouseButtonPress) {
    tapAt(static_cast<QMouseEvent*>(event)->position());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void InteractiveLineChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitLegend();
}

// The legend's lines wrap with the width, but a layout that holds the chart
// asks it only for its size hint, which counts one line: in a narrow column
// the chart was then given too little height and the legend's lines were
// laid over the plot and its axis titles. Its least height follows the width
// instead, so that every layout above makes room for all of its lines.
void InteractiveLineChart::fitLegend() {
  // isVisibleTo asks whether the legend would show along with the chart, so it can be measured
  // before the chart itself is on screen.
  if (!legend_->isVisibleTo(this)) return;
  const int h = legend_->layout()->heightForWidth(std::max(1, width()));
  // Set only on a change, since a new minimum can bring another resize that leads back here. It
  // comes before the total below, which includes it.
  if (h > 0 && h != legend_->minimumHeight()) legend_->setMinimumHeight(h);
  // The chart as a whole too: a layout that asked for its height at another
  // width (before a scroll bar took its room) holds it to at least this.
  const int total = layout()->totalMinimumSize().height();
  if (total != minimumHeight()) setMinimumHeight(total);
}

void InteractiveLineChart::rebuild() {
  title_->setText(config_.title);
  title_->setVisible(!config_.title.isEmpty());
  const QString chip = chipText();
  chip_->setVisible(!chip.isEmpty());
  if (!chip.isEmpty()) {
    // A chip text that isn't empty means shownSelection() has a value, so it can be dereferenced
    // here.
    const QColor c = config_.series[shownSelection()->first].color;
    QColor fill = c;
    fill.setAlphaF(0.18f);
    chip_->setText(chip);
    chip_->setStyleSheet(QStringLiteral("QLabel#lineChartChip { color: %1; background: %2; border-radius: 8px;"
                                        " padding: 3px 8px; }")
                             .arg(c.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
  }
  const int h = std::max(0, static_cast<int>(std::lround(config_.height)));
  plot_->setFixedHeight(h);
  plot_->setPainter(std::make_shared<LinePainter>(config_, selection_));

  if (!legendBuilt_) {
    QLayout* flow = legend_->layout();
    // Each item is taken out of the layout first; the layout item doesn't own its widget, so both
    // are deleted.
    while (QLayoutItem* item = flow->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    if (config_.series.size() >= 2) {
      for (const LineSeries& s : config_.series) {
        // Swatch and label share one widget so that the flow layout wraps them as a unit.
        auto* item = new QWidget;
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addWidget(new LegendSwatch(s.color, s.dashed), 0, Qt::AlignVCenter);
        row->addWidget(textLabel(s.label, 11, 400, AppColors::textDim()));
        flow->addWidget(item);
      }
    }
    legend_->setVisible(config_.series.size() >= 2);
    legendBuilt_ = true;
    // Has to follow setVisible, because fitLegend returns at once for a hidden legend. Rebuilds
    // that keep the legend skip it, and width changes reach it through resizeEvent.
    fitLegend();
  }
}

}  // namespace corvane
