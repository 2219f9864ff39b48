#pragma once
// Off-screen rendering to an image of a given pixel size, and PNG encoding:
// the tests' screenshots and the image exports go through here.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

class QWidget;

namespace corvane {

class Painter;

// The painter drawn over `background` into an image of exactly `size` pixels.
// An empty or oversized request gives a null image.
QImage renderPainterImage(const Painter& painter, QSize size, QColor background = Qt::transparent);

// The widget laid out at `size` and drawn with its children. A widget that is
// not shown is laid out off screen for the render and left as it was found
// (hidden) afterwards; its size stays `size`.
QImage renderWidgetImage(QWidget& widget, QSize size);

// PNG bytes of the image; empty for a null image.
QByteArray encodePng(const QImage& image);

// Writes the PNG atomically; false (and the file untouched) when that fails.
bool writePng(const QImage& image, const QString& path);

}  // namespace corvane
