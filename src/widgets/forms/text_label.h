#pragma once
// Plain-text labels in the application's typeface at a pixel size, weight and
// colour; never rich text.
#include <QColor>
#include <QLabel>
#include <QString>

namespace corvane {

QLabel* textLabel(const QString& text, double px, int weight, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

}  // namespace corvane
