/*
 * Builds the labels, layouts, cards and chart configurations that the Setup pages are put together
 * from. The functions keep no state; each returns a new object for the caller to place in a layout
 * or adjust further.
 */
#include "screens/setup/setup_form.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "widgets/forms/scroll_form.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/text_label.h"

namespace corvane::setup_form {

QString fixed(double v, int d) { return QString::fromStdString(formatFixedShown(v, d)); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

QLabel* caption(const QString& text) {
  QLabel* l = textLabel(text, 12, 400, AppColors::textDim());
  l->setWordWrap(true);
  return l;
}
QLabel* heading(const QString& text, double px) { return textLabel(text, px, 700, AppColors::accent()); }
QLabel* note(const QString& text, double px) {
  QLabel* l = textLabel(text, px, 400, AppColors::textDim());
  l->setWordWrap(true);
  return l;
}

// The layout is installed on `w` at once, so `w` must not have one already.
QVBoxLayout* column(QWidget* w, int spacing) {
  auto* c = new QVBoxLayout(w);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(spacing);
  return c;
}

QWidget* card(const QString& title, const QString& subtitle, IconGlyph icon, QWidget* body) {
  return new SectionCard(title, subtitle, icon, body);
}

QScrollArea* scrolling(QWidget* page) {
  const ScrollForm form = scrollForm(QMargins(16, 12, 16, 28), QStringLiteral("setupScroll"));
  form.column->addWidget(page);
  // The stretch takes up spare height, so a page shorter than the window stays at the top instead
  // of being pulled apart.
  form.column->addStretch(1);
  return form.area;
}

// Axis limits and log scales are not set here; callers that need them change the returned
// configuration before giving it to a chart. The texts are read as UTF-8, which labels such as
// "µr" need.
LineChartConfig chartOf(std::vector<LineSeries> series, const char* xLabel, const char* title, int xDecimals,
                        int yDecimals, double height, const char* yName, const char* yUnit) {
  LineChartConfig c;
  c.series = std::move(series);
  c.xLabel = QString::fromUtf8(xLabel);
  c.title = QString::fromUtf8(title);
  c.xDecimals = xDecimals;
  c.yDecimals = yDecimals;
  c.height = height;
  c.yName = QString::fromUtf8(yName);
  c.yUnit = QString::fromUtf8(yUnit);
  // A material's curve is read off the grid: its lines on round values.
  c.roundTicks = true;
  return c;
}

}  // namespace corvane::setup_form
