// Where the main window opens: inside the free area of its screen whatever
// the display scale, centred, at its usual size where that fits. The program
// runs at a display scale of 2 (set before the application starts, as a user
// would), so the real window is placed on a screen half as large in logical
// pixels.
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "support/app_window.h"
#include "screens/corvane_app.h"

using namespace corvane;

class WindowPlacementTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void openingGeometryFitsTheFreeArea() {
    struct Row {
      const char* name;
      QRect available;  // logical pixels
      QSize size;       // expected
    };
    const Row rows[] = {
        {.name = "1920x1080, scale 1, top panel", .available = {0, 27, 1920, 1053}, .size = {1280, 800}},
        {.name = "1600x1000, scale 2", .available = {0, 0, 800, 500}, .size = {752, 452}},
        {.name = "2560x1600, scale 1.5", .available = {0, 0, 1707, 1067}, .size = {1280, 800}},
        {.name = "1366x768, scale 1, dock", .available = {0, 0, 1366, 720}, .size = {1280, 672}},
        {.name = "second screen to the left", .available = {-1280, 0, 1280, 1024}, .size = {1232, 800}},
        {.name = "small", .available = {0, 0, 640, 480}, .size = {592, 432}},
    };
    for (const Row& row : rows) {
      const QRect r = CorvaneApp::openingGeometry(row.available);
      QVERIFY2(row.available.contains(r), row.name);
      QCOMPARE(r.size(), row.size);
      QVERIFY2((r.center() - row.available.center()).manhattanLength() <= 1, row.name);
    }
    // No screen known: the usual size.
    QCOMPARE(CorvaneApp::openingGeometry(QRect()).size(), QSize(1280, 800));
  }

  void theWindowOpensInsideItsScreen() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    AppState state(prefs, std::make_shared<testing::ScriptedRunner>());
    CorvaneApp app(state);
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.placeOnScreen();
    app.show();
    QCoreApplication::processEvents();
    const QScreen* screen = app.screen();
    QVERIFY(screen);
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    QVERIFY(screen->availableGeometry().contains(app.geometry()));
    // In the screen's device pixels too.
    const QSize device = app.size() * screen->devicePixelRatio();
    const QSize screenDevice = screen->size() * screen->devicePixelRatio();
    QVERIFY(device.width() <= screenDevice.width() && device.height() <= screenDevice.height());
  }
};

int main(int argc, char** argv) {
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  WindowPlacementTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_placement_test.moc"
