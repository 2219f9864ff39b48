// The shared drawing layer: painters rendered to images of exact sizes, PNG
// encoding and atomic writes, widgets rendered off screen, the painter host's
// repaint decision, and hit tests of the rail and the bottom bar.
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "theme/app_colors.h"
#include "widgets/chrome/bottom_nav_bar.h"
#include "widgets/painters/image_render.h"
#include "widgets/chrome/nav_rail.h"
#include "widgets/painters/painter_host.h"
#include "widgets/chrome/rail_brand.h"

using namespace corvane;

namespace {

// Fills the left half red; repaints only when its colour differs.
class HalfPainter : public Painter {
 public:
  explicit HalfPainter(QColor c) : color(c) {}
  void paint(QPainter& p, const QSizeF& size) const override {
    ++paints;
    p.fillRect(QRectF(0, 0, size.width() / 2, size.height()), color);
  }
  bool shouldRepaint(const Painter& old) const override {
    const auto* o = dynamic_cast<const HalfPainter*>(&old);
    return !o || o->color != color;
  }
  QColor color;
  mutable int paints = 0;
};

std::vector<NavDestination> threeDestinations() {
  return {{IconGlyph::architecture, IconGlyph::architecture, QStringLiteral("A")},
          {IconGlyph::cable, IconGlyph::cable, QStringLiteral("B")},
          {IconGlyph::mapOutlined, IconGlyph::mapFilled, QStringLiteral("C")}};
}

}  // namespace

class DrawingTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void painterToImageAndPng() {
    const HalfPainter painter(Qt::red);
    const QImage image = renderPainterImage(painter, QSize(40, 10), Qt::blue);
    QCOMPARE(image.size(), QSize(40, 10));
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(image.pixelColor(35, 5), QColor(Qt::blue));

    for (QSize bad : {QSize(0, 10), QSize(-1, 5), QSize(100000, 10)}) {
      QVERIFY(renderPainterImage(painter, bad).isNull());
      QVERIFY(renderWidgetImage(*std::make_unique<QWidget>(), bad).isNull());
    }
    QVERIFY(encodePng(QImage()).isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("half.png"));
    QVERIFY(writePng(image, path));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), QSize(40, 10));
    QCOMPARE(back.pixelColor(5, 5), QColor(Qt::red));
    // A failed write leaves nothing behind.
    QVERIFY(!writePng(image, dir.filePath(QStringLiteral("missing/half.png"))));
    QVERIFY(!writePng(QImage(), path));
    QCOMPARE(QImageReader(path).read().size(), QSize(40, 10));  // the old file intact
  }

  void hiddenWidgetRendersAndStaysHidden() {
    PainterHost host(std::make_shared<HalfPainter>(Qt::green));
    const QImage image = renderWidgetImage(host, QSize(30, 20));
    QCOMPARE(image.size(), QSize(30, 20));
    QCOMPARE(image.pixelColor(3, 3), QColor(Qt::green));
    QVERIFY(!host.isVisible());
    QVERIFY(!host.testAttribute(Qt::WA_DontShowOnScreen));
  }

  void hostRepaintsOnlyForADifferentPainter() {
    PainterHost host(std::make_shared<HalfPainter>(Qt::red));
    host.resize(20, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(20);
    auto same = std::make_shared<HalfPainter>(Qt::red);
    host.setPainter(same);
    QTest::qWait(20);
    QCOMPARE(same->paints, 0);
    auto other = std::make_shared<HalfPainter>(Qt::blue);
    host.setPainter(other);
    QTRY_COMPARE(other->paints, 1);
    host.setPainter(nullptr);  // no painter: nothing drawn, no crash
    host.repaint();
  }

  void railHitTestsAndGrouping() {
    NavRail rail(threeDestinations(), [] { return AppTheme::current().navRail; });
    rail.setMinWidth(76);
    rail.setLeading(new RailBrand(false));
    rail.resize(76, 600);
    const int leadH = rail.leading()->height();
    QVERIFY(leadH > RailBrand::kBox);
    rail.setGroupAlignment(-1);
    QCOMPARE(rail.destinationRect(0).top(), leadH);
    rail.setGroupAlignment(1);
    QCOMPARE(rail.destinationRect(2).bottom(), 599);
    rail.setGroupAlignment(-0.85);
    const int free = 600 - leadH - 3 * NavRail::kCompactItemHeight;
    QCOMPARE(rail.destinationRect(0).top(), leadH + qRound(free * 0.075));
    QVERIFY(rail.destinationRect(3).isNull());

    QSignalSpy chosen(&rail, &NavRail::destinationSelected);
    QTest::mouseClick(&rail, Qt::LeftButton, {}, rail.destinationRect(1).center());
    QTest::mouseClick(&rail, Qt::LeftButton, {}, QPoint(10, 5));  // on the brand: nothing
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 1);

    rail.setExtended(true);
    QCOMPARE(rail.sizeHint().width(), NavRail::kExtendedWidth);
  }

  void brandBlockMeasures() {
    RailBrand compact(false), extended(true);
    QCOMPARE(compact.ruleRect(76).width(), double(RailBrand::kCompactRule));
    QVERIFY(compact.wordRect(76).isEmpty());
    QCOMPARE(extended.ruleRect(256).width(), 256.0 - 32.0);
    QVERIFY(extended.sizeHint().height() > compact.sizeHint().height());
    QCOMPARE(extended.boxRect(256), QRectF(108, 14, 40, 40));
  }

  void bottomBarSplitsItsWidth() {
    BottomNavBar bar(threeDestinations());
    bar.resize(300, 58);
    QCOMPARE(bar.height(), 58);
    QCOMPARE(bar.destinationRect(0), QRect(0, 0, 100, 58));
    QCOMPARE(bar.destinationRect(2), QRect(200, 0, 100, 58));
    QSignalSpy chosen(&bar, &BottomNavBar::destinationSelected);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(250, 30));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 2);
  }
};

QTEST_MAIN(DrawingTest)
#include "drawing_test.moc"
