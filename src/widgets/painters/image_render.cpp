/*
 * Draws a painter or a live widget into an in-memory image and turns images into PNG bytes or
 * files. Both renderers answer a size outside 1 to 16384 px a side with a null image, which
 * encodePng turns into empty bytes and writePng into false. A failed render can therefore be
 * passed down the chain and checked once at the end.
 */
#include "widgets/painters/image_render.h"

#include <QApplication>
#include <QBuffer>
#include <QLayout>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>

#include "widgets/painters/painter.h"

namespace corvane {

namespace {

// Large enough for any export, small enough that a bad size cannot exhaust memory.
constexpr int kMaxSide = 16384;

bool sizeOk(QSize size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

}  // namespace

QImage renderPainterImage(const Painter& painter, QSize size, QColor background) {
  if (!sizeOk(size)) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  QPainter p(&image);
  p.save();
  painter.paint(p, QSizeF(size));
  p.restore();
  p.end();
  return image;
}

QImage renderWidgetImage(QWidget& widget, QSize size) {
  if (!sizeOk(size)) return {};
  const bool wasVisible = widget.isVisible();
  const bool wasOffscreen = widget.testAttribute(Qt::WA_DontShowOnScreen);
  widget.resize(size);
  // The attribute has to be set before show(), or the widget would appear on the user's screen.
  if (!wasVisible) {
    widget.setAttribute(Qt::WA_DontShowOnScreen, true);
    widget.show();
  }
  // Let resize and layout requests settle before drawing.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    if (widget.layout()) widget.layout()->activate();
  }
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  // Only a widget that was hidden on entry is hidden again and gets its old attribute back.
  if (!wasVisible) {
    widget.hide();
    widget.setAttribute(Qt::WA_DontShowOnScreen, wasOffscreen);
  }
  return image;
}

QByteArray encodePng(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

bool writePng(const QImage& image, const QString& path) {
  const QByteArray bytes = encodePng(image);
  if (bytes.isEmpty()) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // QSaveFile writes to a temporary file, so cancelling after a short write leaves any existing
  // file at the path as it was.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace corvane
