// A failed run's text as the Results page shows it: control characters left
// out, a few lines at most, the whole cleaned text behind the details
// control; on the screen, a 64 KiB worker text with control characters and
// markup.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "screens/results/results_screen.h"
#include "screens/results/run_message.h"
#include "support/results_fixtures.h"
#include "support/test_class.h"
#include "widgets/forms/chip.h"

namespace run_message_test {
namespace {

using namespace corvane;
using Fixture = corvane::testing::ResultsScreenAlone;

// Newline is the one control let through, since cleaned text keeps its line breaks. A tab (0x09)
// counts as a control, so a tab that isn't turned into a space fails the check. The second range
// takes in DEL and the C1 block, 0x7F to 0x9F.
bool hasControl(const QString& s) {
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != u'\n') || (u >= 0x7F && u <= 0x9F)) return true;
  }
  return false;
}

class RunMessageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanedAndCut() {
    const QString ell(QChar(0x2026));
    // Each row gives the input, the full cleaned text and the shortened text. The two differ in
    // blank lines: "1\n2\n\n3\n4\n5" keeps its empty line when cleaned, but the short form drops
    // it and so reaches "4" before the ellipsis.
    const struct {
      const char* name;
      QString text;
      QString plain;
      QString shortText;
    } cases[] = {
        {"short stays whole", QStringLiteral("Mesh failed"), QStringLiteral("Mesh failed"),
         QStringLiteral("Mesh failed")},
        {"line breaks of every kind", QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("a\nb\nc\nd"),
         QStringLiteral("a\nb\nc\nd")},
        {"controls out, tab a space", QStringLiteral("x\x1b[31my\ttab\x07\x7f") + QChar(0x85) + QChar(0x2028),
         QStringLiteral("x[31my tab"), QStringLiteral("x[31my tab")},
        {"markup stays text", QStringLiteral("<b>bad</b>"), QStringLiteral("<b>bad</b>"), QStringLiteral("<b>bad</b>")},
        {"five lines keep four", QStringLiteral("1\n2\n\n3\n4\n5"), QStringLiteral("1\n2\n\n3\n4\n5"),
         QStringLiteral("1\n2\n3\n4") + ell},
        {"one long line", QString(400, QLatin1Char('e')), QString(400, QLatin1Char('e')),
         QString(kRunMessageChars, QLatin1Char('e')) + ell},
        {"only controls", QStringLiteral("\x01\x02\n\n"), QString(), QString()},
    };
    for (const auto& c : cases) {
      // A failed check returns from the test function, so later rows don't run. Only the QVERIFY2
      // below prints the row's name.
      QCOMPARE(plainRunMessage(c.text), c.plain);
      QVERIFY2(shortRunMessage(c.text) == c.shortText, c.name);
      // No input row ends in an ellipsis itself, so one at the end of the expected short text
      // means that something was cut.
      QCOMPARE(runMessageIsCut(c.text), c.shortText.endsWith(ell));
    }
  }

  void aHugeFailureFillsNoPage() {
    QString huge;
    // The size is in UTF-16 units and is tested before each append, so the text ends on a whole
    // line at or just past 65536.
    for (int i = 0; huge.size() < 64 * 1024; ++i)
      huge += QStringLiteral("line %1 \x1b[1m<i>bold</i>\x1b[0m\x07 of the worker's error\r\n").arg(i);
    Fixture f;
    f.run();
    f.runner->last->endWith(RunFailure::error(huge));
    QApplication::processEvents();
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::error);
    const QString shown = f.screen.errorText();
    // Counts breaks, not lines: four lines hold three breaks, hence the strict comparison.
    QVERIFY(shown.count(QLatin1Char('\n')) < kRunMessageLines);
    // The extra one is the ellipsis added after the cut.
    QVERIFY(shown.size() <= kRunMessageChars + 1);
    // Only the escape and bell characters go; the "[1m" after an escape is printable and stays,
    // and the tags show as literal text.
    QVERIFY(shown.startsWith(QStringLiteral("line 0 [1m<i>bold</i>[0m of the worker's error")));
    QVERIFY(!hasControl(shown));
    // The whole text, cleaned, behind the toggle, hidden until asked for.
    QVERIFY(f.screen.errorDetailsToggle()->isVisibleTo(&f.screen));
    // isVisibleTo asks whether the widget would show if the screen did, so the check doesn't
    // depend on a window being open.
    QVERIFY(!f.screen.errorDetails()->isVisibleTo(&f.screen));
    QCOMPARE(f.screen.errorDetailsText(), plainRunMessage(huge));
    QVERIFY(!hasControl(f.screen.errorDetailsText()));
    f.screen.errorDetailsToggle()->click();
    QVERIFY(f.screen.errorDetails()->isVisibleTo(&f.screen));
    // A short failure after it has no details to show.
    f.run();
    // The details were left open by the click above, so this also proves that a new short failure
    // closes them. No events are processed here: the screen must be up to date once endWith
    // returns.
    f.runner->last->endWith(RunFailure::error(QStringLiteral("Mesh failed")));
    QCOMPARE(f.screen.errorText(), QStringLiteral("Mesh failed"));
    QVERIFY(!f.screen.errorDetailsToggle()->isVisibleTo(&f.screen));
    QVERIFY(!f.screen.errorDetails()->isVisibleTo(&f.screen));
  }
};

CORVANE_TEST_CLASS(RunMessageTest)

}  // namespace
}  // namespace run_message_test

#include "run_message_test.moc"
