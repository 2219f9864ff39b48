// The Setup pages' number fields hold only values a machine has: typed at
// the edge of its physical range a value is taken, just past it the editor
// stays open and says the range and the value, as the file reader does.
#include "support/setup_fixture.h"
#include "support/test_class.h"

namespace physical_fields_test {
namespace {

using namespace corvane;
using namespace corvane::setup_test;

// Types as a user does: a click on the value box opens the editor sheet and Return submits it. The
// box is not cleared first, so the typed text has to replace what the editor opened with. The
// function returns void because QVERIFY returns from the function it stands in; after a failure
// here the caller still goes on to its own checks.
void typeInto(NumberField* field, const QString& text) {
  QTest::mouseClick(field->valueBox(), Qt::LeftButton);
  NumberEditorSheet* sheet = field->openSheet();
  QVERIFY(sheet);
  QTest::keyClicks(sheet->editor(), text);
  QTest::keyClick(sheet->editor(), Qt::Key_Return);
}

// One data-driven test covers fields on three pages. Qt Test finds the rows through the _data
// suffix and calls the test once for each, with a new Fixture, so a refused value cannot affect a
// later row.
class PhysicalFieldsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void typedValuesOutsideTheirRange_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");  // empty: taken
    const int study = int(SetupPage::study), em = int(SetupPage::emSolve), losses = int(SetupPage::losses);
    // The page travels as an int and is cast back in the test. Notes are read as UTF-8 because
    // some contain a degree sign.
    const auto row = [](const char* name, int page, const char* field, const char* typed, const char* note) {
      QTest::newRow(name) << page << QString::fromLatin1(field) << QString::fromLatin1(typed)
                          << QString::fromUtf8(note);
    };
    // The winding's floor is its conductor's (copper's resistivity model
    // reaches zero at -238.933 degC); values are named as typed.
    row("winding at copper's floor", study, "tempWinding", "-238.93", "");
    row("winding at absolute zero", study, "tempWinding", "-273.15",
        "Must be from -238.93 to 300 °C for copper, whose resistivity reaches zero at -238.933 °C (it is -273.15)");
    // This value lies between 0 and the upper limit, so a plain range check would take it; the gap
    // between 0 and 0.001 refuses it.
    row("bus of 5e-324 V", study, "dcBusVoltage", "5e-324",
        "Must be from 0 to 100000 V, and 0 or at least 0.001 V (it is 5e-324)");
    row("bus of a millivolt", study, "dcBusVoltage", "0.001", "");
    // The closing dots mean that the test compares just the text before them.
    row("4e7 ampere-turns in a slot", study, "iq", "100000", "Must leave one slot at most ...");
    // Below -273.15 the field's general range answers, not the conductor's floor as in the row for
    // absolute zero.
    row("winding below absolute zero", study, "tempWinding", "-300", "Must be from -273.15 to 300 °C (it is -300)");
    row("magnet past its Curie point", study, "tempMagnet", "1e9", "Must be from -273.15 to 350 °C (it is 1000000000)");
    row("core at 700", study, "tempCore", "700", "");
    row("speed 1e308", study, "speed", "1e308", "Must be from -1000000 to 1000000 rpm (it is 1e+308)");
    row("stacking factor 1", em, "stackingFactor", "1", "");
    // The range is open at 0 and closed at 1, unlike the multipliers, which accept 0.
    row("stacking factor -1", em, "stackingFactor", "-1", "Must be above 0 and up to 1 (it is -1)");
    row("stacking factor 0", em, "stackingFactor", "0", "Must be above 0 and up to 1 (it is 0)");
    row("torque multiplier 1e9", em, "endEffectsTorqueMultiplier", "1e9", "Must be from 0 to 10 (it is 1000000000)");
    row("end winding -1", em, "endWindingLengthMultiplier", "-1", "Must be from 0 to 10 (it is -1)");
    row("core loss -1e9", losses, "coreLossMultiplier", "-1e9", "Must be from 0 to 10 (it is -1000000000)");
    row("core loss 0", losses, "coreLossMultiplier", "0", "");
  }

  void typedValuesOutsideTheirRange() {
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    Fixture f;
    f.page(SetupPage(page));
    NumberField* n = f.find<NumberField>(field.toLatin1().constData());
    QVERIFY(n);
    const double before = n->value();
    typeInto(n, typed);
    f.settle();
    if (note.isEmpty()) {
      // A closed sheet means that the value was taken; a refused one leaves it open with the note.
      QVERIFY(!n->openSheet());
      QCOMPARE(n->value(), typed.toDouble());
    } else {
      QVERIFY(n->openSheet());
      if (note.endsWith(QStringLiteral("...")))
        QVERIFY2(n->openSheet()->note().startsWith(note.chopped(3)), qPrintable(n->openSheet()->note()));
      else
        QCOMPARE(n->openSheet()->note(), note);
      QCOMPARE(n->value(), before);  // the design keeps its value
    }
  }
};

CORVANE_TEST_CLASS(PhysicalFieldsTest)

}  // namespace
}  // namespace physical_fields_test
#include "physical_fields_test.moc"
