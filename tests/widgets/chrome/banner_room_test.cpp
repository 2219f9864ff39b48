// The room of a page's warning banner under the page's list: shown only with
// its banner (a hidden banner leaves no band), taken from the list's bottom
// and never over it, and tall enough for the banner's wrapped text at the
// width the page gives it, whether the banner comes before or after the page
// is shown.
#include <QTest>
#include <QVBoxLayout>

#include "support/test_class.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/chrome/banner_room.h"

namespace banner_room_test {
namespace {

using namespace corvane;

// A page of one list (stretching) with the banner's room under it.
struct Page {
  QWidget page;
  QWidget* list = new QWidget;
  BannerMessage* banner;
  BannerRoom* room;
  explicit Page(const QString& text, bool shownFirst) : banner(new BannerMessage(text, true, false)) {
    if (shownFirst)
      banner->show();
    else
      banner->hide();
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list->setMinimumHeight(40);
    column->addWidget(list, 1);
    column->addWidget(room = new BannerRoom(banner));
  }
  void show(QSize size) {
    page.resize(size);
    page.show();
    settle();
  }
  void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
};

class BannerRoomTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theRoomFollowsItsBanner() {
    for (const bool shownFirst : {false, true}) {
      Page p(QStringLiteral("Inner Ø must be < outer Ø"), shownFirst);
      p.show(QSize(480, 600));
      QCOMPARE(p.room->banner(), p.banner);
      QCOMPARE(p.room->isVisible(), shownFirst);
      if (!shownFirst) {
        // No band: the list has the whole page.
        QCOMPARE(p.list->height(), 600);
        p.banner->show();
        p.settle();
        QVERIFY(p.room->isVisible());
      }
      // The banner's inset room is taken from the list's bottom, under it.
      QCOMPARE(p.room->height(), p.banner->height() + 16);
      QCOMPARE(p.list->height(), 600 - p.room->height());
      const QRect list(p.list->mapTo(&p.page, QPoint(0, 0)), p.list->size());
      const QRect banner(p.banner->mapTo(&p.page, QPoint(0, 0)), p.banner->size());
      QVERIFY(!banner.intersects(list));
      QCOMPARE(banner.top(), list.bottom() + 1 + 8);
      QCOMPARE(banner.left(), 16);
      QCOMPARE(banner.width(), 480 - 32);
      // Hidden again: the band goes with it.
      p.banner->hide();
      p.settle();
      QVERIFY(!p.room->isVisible());
      QCOMPARE(p.list->height(), 600);
    }
  }

  // A message that wraps on a narrow page gets every line's height.
  void aWrappedMessageGetsItsHeight() {
    const QString text = QStringLiteral(
        "The magnet's angular extent leaves no room between the poles of the rotor "
        "at this pole count; make the arc shorter or the rotor larger");
    int oneLine = 0;
    for (const int width : {1200, 320, 200}) {
      Page p(text, true);
      p.show(QSize(width, 600));
      QVERIFY(p.banner->height() >= p.banner->heightForWidth(p.banner->width()));
      QCOMPARE(p.list->height() + p.room->height(), 600);
      if (width == 1200)
        oneLine = p.banner->height();
      else
        QVERIFY2(p.banner->height() > oneLine, qPrintable(QString::number(width)));
    }
  }
};

CORVANE_TEST_CLASS(BannerRoomTest)

}  // namespace
}  // namespace banner_room_test
#include "banner_room_test.moc"
