#pragma once
// Small builders the Setup pages share: number text, captions and headings,
// a bare column, a titled card and the scrolling frame a page sits in.
#include <string>
#include <vector>

#include <QMargins>
#include <QString>

#include "widgets/charts/interactive_line_chart.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/painters/icon_glyph.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace corvane::setup_form {

// v with d decimals as the read-outs show it.
QString fixed(double v, int d);
QString qs(const std::string& s);

// A dimmed, wrapping 12-px caption.
QLabel* caption(const QString& text);
// A bold heading in the accent colour.
QLabel* heading(const QString& text, double px = 13);
// A dimmed, wrapping note of `px` pixels.
QLabel* note(const QString& text, double px);
// A vertical layout on `w` without margins.
QVBoxLayout* column(QWidget* w, int spacing = 0);
// A section card with a title, a subtitle and an icon around `body`.
QWidget* card(const QString& title, const QString& subtitle, IconGlyph icon, QWidget* body);
// `page` in the Setup screen's scroll area, with a stretch below it.
QScrollArea* scrolling(QWidget* page);

template <typename T>
DropdownField<T>* named(DropdownField<T>* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// One dropdown option per grade: its label, keyed by its key.
template <typename Grade>
std::vector<DropdownOption<std::string>> gradeOptions(const std::vector<Grade>& grades) {
  std::vector<DropdownOption<std::string>> options;
  for (const Grade& g : grades) options.push_back({qs(g.label), g.key});
  return options;
}

// A line chart's configuration from its series, axis texts and height.
LineChartConfig chartOf(std::vector<LineSeries> series, const char* xLabel, const char* title, int xDecimals,
                        int yDecimals, double height, const char* yName, const char* yUnit);

}  // namespace corvane::setup_form
