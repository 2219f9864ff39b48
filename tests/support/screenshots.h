#pragma once
// Where the tests leave the images a reviewer looks at: screenshots/ beside
// the test programs (build/tests/screenshots/), whichever folder a test is
// started from.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace corvane::testing {

// The folder, made when missing.
inline QString screenshotDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

// The path of the image `name` ("chips_dark.png") in that folder.
inline QString screenshotPath(const QString& name) { return QDir(screenshotDir()).filePath(name); }

// Writes `image` as screenshots/<name>; false when it could not be written.
inline bool saveScreenshot(const QImage& image, const QString& name) {
  return !image.isNull() && image.save(screenshotPath(name), "PNG");
}

// Grabs `widget` as it stands and writes it as screenshots/<name>.
inline bool saveScreenshot(QWidget& widget, const QString& name) {
  return saveScreenshot(widget.grab().toImage(), name);
}

}  // namespace corvane::testing
