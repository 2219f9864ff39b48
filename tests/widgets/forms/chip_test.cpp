// The chip: pressed by the mouse, Space, Return and Enter without changing its
// own selection; reached by Tab and drawn with a focus ring; read by assistive
// tools by its label and checked state; each look's fill and mark in the
// colours of its role; and screenshots of every look in both themes.
#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "support/screenshots.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/forms/chip.h"

namespace chip_test {
namespace {

using namespace corvane;

// Checks a chip widget by sending it mouse and key events and by painting it into images whose
// pixels are compared with colours worked out from the palette. The interaction tests mostly put
// the chip in a Window beside another focusable widget. The pixel tests go through paintOnPage(),
// and over() and near() work out and compare the expected blend. The palette is shared by the
// whole program, so the theme tests set it before they make their chips, and cleanup() puts the
// dark one back. The colour below is passed to the dot looks and is what a null probe means.
const QColor kSeries(0xE0, 0x55, 0x6B);

// A window holding a plain button before the chip, so that Tab has somewhere
// to come from.
struct Window {
  // Declared first because both children below are built with its address. It also owns them and
  // deletes them when the struct goes.
  QWidget window;
  QWidget* before = new QWidget(&window);
  Chip* chip;
  // Members are built in declaration order, so `before` exists when the chip is made. Qt's default
  // Tab order follows that creation order, which is what lets Tab go from `before` to the chip.
  explicit Window(ChipLook look = {}) : chip(new Chip(QStringLiteral("Phase A"), std::move(look), &window)) {
    before->setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(&window);
    row->addWidget(before);
    row->addWidget(chip);
    window.show();
    window.activateWindow();
  }
};

// The chip painted over the page background.
QImage paintOnPage(Chip& chip) {
  // Takes the size hint first, so the image, the pixel positions worked out from width() and
  // height(), and two pictures of the same chip all agree in size.
  chip.resize(chip.sizeHint());
  QImage img(chip.size(), QImage::Format_ARGB32);
  img.fill(AppColors::bg());
  // DrawChildren without DrawWindowBackground keeps the widget's own background from covering the
  // page colour, so a translucent fill blends with the page.
  chip.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

// Ordinary source-over blending on a page taken as opaque; the result is opaque too. With a
// channel of 20 below, 224 above and an alpha of 0.18, it gives 16.4 + 40.32 = 56.72, rounded to
// 57.
QColor over(const QColor& below, const QColor& above) {
  const double a = above.alphaF();
  auto mix = [a](int b, int t) { return static_cast<int>(std::lround(b * (1 - a) + t * a)); };
  return QColor(mix(below.red(), above.red()), mix(below.green(), above.green()), mix(below.blue(), above.blue()));
}

// Each channel is held to the tolerance by itself, limit included: being 3 off in all three
// channels passes, being 4 off in one fails. Alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Works on its own copy, so a shared colour such as kSeries keeps its alpha.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// QtTest finds the private slots through the meta-object, so a new test must be a slot here, and
// the .moc include at the end has to stay.
class ChipTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }
  // QtTest calls this after every test function and every data row, also when a check failed and
  // the function returned early. A reset at the end of a test would be skipped in that case.
  void cleanup() { AppColors::setPalette(AppPalette::dark()); }

  void mouseSpaceReturnAndEnterPressItWithoutChangingTheSelection() {
    Window w;
    QSignalSpy clicks(w.chip, &QAbstractButton::clicked);
    QTest::mouseClick(w.chip, Qt::LeftButton);
    QTest::keyClick(w.chip, Qt::Key_Space);
    QTest::keyClick(w.chip, Qt::Key_Return);
    QTest::keyClick(w.chip, Qt::Key_Enter);
    QCOMPARE(clicks.count(), 4);
    QVERIFY(!w.chip->isSelected());  // the owner sets it
    // Starting from selected as well catches a press that would clear the state, which the
    // unselected start above cannot show.
    w.chip->setSelected(true);
    QTest::keyClick(w.chip, Qt::Key_Space);
    QCOMPARE(clicks.count(), 5);
    QVERIFY(w.chip->isSelected());
    // A release outside the chip, other keys and a disabled chip press nothing.
    QTest::mousePress(w.chip, Qt::LeftButton);
    QTest::mouseRelease(w.chip, Qt::LeftButton, {}, QPoint(w.chip->width() + 20, 2));
    QTest::keyClick(w.chip, Qt::Key_A);
    w.chip->setEnabled(false);
    QTest::mouseClick(w.chip, Qt::LeftButton);
    QTest::keyClick(w.chip, Qt::Key_Return);
    // The count is still 5, so this one check covers the release outside, the letter key and both
    // attempts on the disabled chip.
    QCOMPARE(clicks.count(), 5);
  }

  void tabReachesItAndDrawsTheFocusRing() {
    Window w;
    // A widget reports hasFocus() when its window is active, so without this wait the focus checks
    // could run too early.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.before->setFocus(Qt::TabFocusReason);
    // Taken while `before` holds the focus, to give the same chip without its ring for comparison.
    const QImage resting = paintOnPage(*w.chip);
    QTest::keyClick(w.before, Qt::Key_Tab);
    QVERIFY(w.chip->hasFocus());
    const QImage focused = paintOnPage(*w.chip);
    // The ring runs two pixels inside the border, in the accent.
    const QPoint onRing(w.chip->width() / 2, 2);
    const QColor ringAt = focused.pixelColor(onRing);
    // Two checks are needed: the first shows that focus changed this pixel, the second that it
    // changed towards the accent. The limit of 40 leaves room for a ring edge blended with what
    // lies under it.
    QVERIFY(!near(ringAt, resting.pixelColor(onRing), 8));
    QVERIFY(near(ringAt, AppColors::accent(), 40));
    // Space on the focused chip presses it.
    QSignalSpy clicks(w.chip, &QAbstractButton::clicked);
    // The key goes to whichever widget holds the focus, not to the chip by name, so a focus that
    // went elsewhere would fail the count.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(clicks.count(), 1);
  }

  void assistiveToolsReadTheLabelAndTheCheckedState() {
    Window w;
    // Qt keeps and owns this interface, so the test does not delete it. state() is asked again
    // after each change, because it returns a snapshot.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.chip);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Phase A"));
    QCOMPARE(a->role(), QAccessible::CheckBox);
    QVERIFY(a->state().checkable);
    QVERIFY(!a->state().checked);
    w.chip->setSelected(true);
    QVERIFY(a->state().checked);
    QVERIFY(a->state().focusable);

    // An action chip has no selected state to report.
    Chip action(QStringLiteral("Export"));
    // Has to come before setSelected(true): the check is that a chip that is not checkable ignores
    // the request.
    action.setCheckable(false);
    action.setSelected(true);
    QVERIFY(!action.isSelected());
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(&action);
    QCOMPARE(b->role(), QAccessible::Button);
    QVERIFY(!b->state().checkable && !b->state().checked);
  }

  // Each look's fill (sampled in the right padding) and mark (the dot's centre,
  // the check mark's corner) in the colours of its role, in both themes.
  void looksPaintTheirRoles_data() {
    // QtTest pairs this function with the test by the _data suffix, and QFETCH finds the column by
    // its name, so the names must match.
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
  }
  void looksPaintTheirRoles() {
    QFETCH(bool, dark);
    // Set before the looks, the chips and the expected colours are made, so that all of them come
    // from the same theme.
    AppColors::setPalette(dark ? AppPalette::dark() : AppPalette::light());
    using Probe = QColor (*)();
    enum class MarkShows { nothing, own, fill };  // no mark; its own colour; the fill through it
    struct Case {
      const char* name;
      ChipLook look;
      bool selected;
      double fillOpacity;  // of `fill` over the page; 1 for an opaque fill
      Probe fill;          // null: the series colour
      MarkShows markShows;
      Probe mark;  // the colour at the mark when it shows `own`; null: the series colour
    };
    // Lambdas without captures convert to plain function pointers, which leaves null free to mean
    // the series colour.
    const Probe accent = [] { return AppColors::accent(); };
    const Probe surfaceAlt = [] { return AppColors::surfaceAlt(); };
    const Probe page = [] { return AppColors::bg(); };
    const Probe textDim = [] { return AppColors::textDim(); };
    const Probe stroke = [] { return AppColors::stroke(); };
    const Case cases[] = {
        {.name = "filter on",
         .look = ChipLook::dotFilter(kSeries),
         .selected = true,
         .fillOpacity = 0.18,
         .fill = nullptr,
         .markShows = MarkShows::own,
         .mark = nullptr},
        {.name = "filter off",
         .look = ChipLook::dotFilter(kSeries),
         .selected = false,
         .fillOpacity = 1,
         .fill = surfaceAlt,
         .markShows = MarkShows::own,
         .mark = textDim},
        {.name = "switch on",
         .look = ChipLook::dotSwitch(kSeries),
         .selected = true,
         .fillOpacity = 0.22,
         .fill = nullptr,
         .markShows = MarkShows::own,
         .mark = nullptr},
        {.name = "switch off",
         .look = ChipLook::dotSwitch(kSeries),
         .selected = false,
         .fillOpacity = 1,
         .fill = page,
         .markShows = MarkShows::own,
         .mark = stroke},
        {.name = "compact on",
         .look = ChipLook::compact(),
         .selected = true,
         .fillOpacity = 0.18,
         .fill = accent,
         .markShows = MarkShows::nothing,
         .mark = nullptr},
        {.name = "choice off",
         .look = ChipLook::choice(16, QMargins(10, 5, 10, 5), 11),
         .selected = false,
         .fillOpacity = 1,
         .fill = surfaceAlt,
         .markShows = MarkShows::nothing,
         .mark = nullptr},
        {.name = "check on",
         .look = ChipLook::checkItem(),
         .selected = true,
         .fillOpacity = 0.25,
         .fill = accent,
         .markShows = MarkShows::own,
         .mark = accent},
        {.name = "check off",
         .look = ChipLook::checkItem(),
         .selected = false,
         .fillOpacity = 1,
         .fill = surfaceAlt,
         .markShows = MarkShows::fill,
         .mark = nullptr},
    };
    for (const Case& c : cases) {
      Chip chip(QStringLiteral("Label"), c.look);
      chip.setSelected(c.selected);
      const QImage img = paintOnPage(chip);
      const QColor fill = c.fill ? c.fill() : kSeries;
      // An opacity of 1 gives back the fill itself. For "filter on", the series red of 224 at 0.18
      // adds 40.32 to 0.82 of the page's red.
      const QColor expectedFill = over(AppColors::bg(), withAlpha(fill, c.fillOpacity));
      // Four pixels from the right edge lies past the border and before the label, so neither can
      // tint the sample.
      const QPoint inFill(chip.width() - 4, chip.height() / 2);
      QVERIFY2(near(img.pixelColor(inFill), expectedFill), c.name);
      // Leaves before the mark colour is read, since a null `mark` would otherwise be taken for
      // the series colour.
      if (c.markShows == MarkShows::nothing) continue;
      // The 1 is the border. With a left padding of 10 and a dot of 8, the dot's centre would be
      // at x = 1 + 10 + 4 = 15.
      const double left = 1 + c.look.padding.left();
      const QPoint atMark = c.look.mark == ChipLook::Mark::dot
                                ? QPoint(static_cast<int>(left + c.look.markSize / 2), chip.height() / 2)
                                : QPoint(static_cast<int>(left + 3), chip.height() / 2 + 2);  // on the first stroke
      const QColor expectedMark = c.markShows == MarkShows::fill ? expectedFill : (c.mark ? c.mark() : kSeries);
      // A check mark is a thin stroke whose sampled pixel can be partly background, hence 40; a
      // dot's centre is solid, so 3 is enough.
      QVERIFY2(near(img.pixelColor(atMark), expectedMark, c.look.mark == ChipLook::Mark::check ? 40 : 3), c.name);
    }
  }

  void theLabelFitsWholeAndTheCheckMarkKeepsItsRoom() {
    for (const ChipLook& look : {ChipLook::dotFilter(kSeries), ChipLook::compact(), ChipLook::dotSwitch(kSeries),
                                 ChipLook::choice(20, QMargins(12, 7, 12, 7), 12), ChipLook::checkItem()}) {
      Chip chip(QStringLiteral("Flux linkage ψ"), look);
      const QFontMetricsF fm(chip.font());
      // What the size hint leaves for the label once both borders, the paddings and any mark with
      // its gap are taken off. With paddings of 12 and no mark, that is the width less 26.
      const double room = chip.sizeHint().width() - 2 - look.padding.left() - look.padding.right() -
                          (look.mark == ChipLook::Mark::none ? 0 : look.markSize + look.markGap);
      QVERIFY(room >= fm.horizontalAdvance(chip.label()));
      QVERIFY(chip.sizeHint().height() >= fm.height());
      const QSize off = chip.sizeHint();
      chip.setSelected(true);
      QCOMPARE(chip.sizeHint(), off);  // toggling never moves the chips after it
    }
  }

  void chipTapsByMouseAndKeys() {
    int taps = 0;
    Chip chip(QStringLiteral("Phase A"), ChipLook::dotFilter(QColor(0xE0, 0x55, 0x6B)));
    QObject::connect(&chip, &QAbstractButton::clicked, [&] { ++taps; });
    // The chip is in no layout, so it is sized by hand; mouseClick() aims at the widget's centre.
    chip.resize(chip.sizeHint());
    QTest::mouseClick(&chip, Qt::LeftButton);
    QTest::keyClick(&chip, Qt::Key_Space);
    QTest::keyClick(&chip, Qt::Key_Enter);
    QCOMPARE(taps, 3);
    QVERIFY(!chip.isSelected());  // the owner flips it
  }

  void screenshots() {
    for (const bool dark : {true, false}) {
      AppColors::setPalette(dark ? AppPalette::dark() : AppPalette::light());
      QWidget page;
      page.setAutoFillBackground(true);
      QPalette pal = page.palette();
      pal.setColor(QPalette::Window, AppColors::bg());
      page.setPalette(pal);
      auto* grid = new QVBoxLayout(&page);
      const ChipLook looks[] = {ChipLook::dotFilter(kSeries), ChipLook::dotSwitch(QColor(0x4F, 0x9D, 0xDE)),
                                ChipLook::compact(), ChipLook::choice(20, QMargins(12, 7, 12, 7), 12),
                                ChipLook::checkItem()};
      Chip* focused = nullptr;
      for (const ChipLook& look : looks) {
        auto* row = new QHBoxLayout;
        for (int state = 0; state < 3; ++state) {
          // State 0 is "Phase A" selected, 1 is "Torque" unselected and 2 is "Torque" selected, so
          // each row shows both states.
          auto* chip = new Chip(state == 0 ? QStringLiteral("Phase A") : QStringLiteral("Torque"), look);
          chip->setSelected(state != 1);
          row->addWidget(chip);
          // Keeps the first row's third chip, so one chip in the picture carries the focus ring.
          if (state == 2 && !focused) focused = chip;
        }
        row->addStretch(1);
        // The chips were made without a parent. Adding the row to the page's layout hands them to
        // the page, which deletes them at the end of each theme.
        grid->addLayout(row);
      }
      page.resize(420, 260);
      page.show();
      page.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&page));
      focused->setFocus(Qt::TabFocusReason);
      const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
      QVERIFY(testing::saveScreenshot(page, QStringLiteral("chips_%1.png").arg(theme)));
      // Three times larger, to see the focus ring and the marks.
      QImage large(page.size() * 3, QImage::Format_ARGB32);
      large.fill(AppColors::bg());
      {
        // The inner block ends the painter before the image is saved. Scaling the painter redraws
        // the shapes at three times the size, where enlarging the first picture would just give
        // bigger pixels.
        QPainter p(&large);
        p.scale(3, 3);
        page.render(&p);
      }
      QVERIFY(testing::saveScreenshot(large, QStringLiteral("chips_%1_x3.png").arg(theme)));
    }
  }
};

CORVANE_TEST_CLASS(ChipTest)

}  // namespace
}  // namespace chip_test
#include "chip_test.moc"
