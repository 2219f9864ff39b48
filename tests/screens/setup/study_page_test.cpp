// The Setup screen's study page: its rows, the current density and the drive selector.
#include <QScrollArea>

#include "support/setup_fixture.h"
#include "support/test_class.h"

namespace study_page_test {
namespace {

using namespace corvane;
using namespace corvane::setup_test;

// Exercises the study rows in a real window and compares what the widgets show with the operating
// point held in state. Input arrives as segment clicks, as text submitted through a field's editor
// sheet, or as a direct provider write; f.settle() then lets the change reach the widgets before
// they are read. The slots that need a window build their own Fixture, so an edit made in one does
// not carry into the next.
class StudyPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void studyRows() {
    Fixture f;
    auto* load = f.find<QWidget>("loadRows");
    auto* note = f.find<QWidget>("openCircuitNote");
    QVERIFY(load->isVisibleTo(&f.setup()) && !note->isVisibleTo(&f.setup()));
    // A copy, because the clicks below change the operating point and the old Iq is needed for
    // comparison.
    const OperatingPoint before = f.op();
    clickSegment(f.find<QWidget>("studyType"), 1);
    QCOMPARE(f.op().studyType, StudyType::openCircuit);
    QVERIFY(!load->isVisibleTo(&f.setup()) && note->isVisibleTo(&f.setup()));
    // Open circuit hides the load rows but leaves the stored Iq alone, so switching back brings
    // the same current up again.
    QCOMPARE(f.op().iqA, before.iqA);
    clickSegment(f.find<QWidget>("studyType"), 0);
    QVERIFY(load->isVisibleTo(&f.setup()));
    QCOMPARE(f.find<NumberField>("iq")->value(), before.iqA);

    // Phase advance: the magnitude is the Iq value and writes it.
    clickSegment(f.find<QWidget>("currentMode"), 1);
    auto* magnitude = f.find<NumberField>("currentMagnitude");
    QVERIFY(magnitude->isVisibleTo(&f.setup()));
    QCOMPARE(magnitude->value(), before.iqA);
    magnitude->openEditor();
    magnitude->openSheet()->editor()->setText(QStringLiteral("33"));
    magnitude->openSheet()->submit();
    f.settle();
    QCOMPARE(f.op().iqA, 33.0);
    clickSegment(f.find<QWidget>("currentMode"), 0);
    QCOMPARE(f.find<NumberField>("iq")->shownText(), QStringLiteral("33.0"));

    // No check, no clamp: a negative speed is stored.
    auto* speed = f.find<NumberField>("speed");
    speed->openEditor();
    speed->openSheet()->editor()->setText(QStringLiteral("-120"));
    speed->openSheet()->submit();
    f.settle();
    QCOMPARE(f.op().speedRpm, -120.0);
  }

  // A temperature typed with a fraction is held and shown as typed, not
  // rounded to the field's whole degrees; in both themes and widths.
  void temperatureShowsTheValueHeld() {
    struct Row {
      const char* typed;
      double held;
      const char* shown;
    };
    // The comma in "0,5" is taken as a decimal separator and comes back as a point. "80" comes
    // back without decimals, so the extra digits appear just for values that have them.
    const Row rows[] = {{"6.5", 6.5, "6.5"}, {"0,5", 0.5, "0.5"}, {"-12.25", -12.25, "-12.25"}, {"80", 80, "80"}};
    for (const bool light : {false, true}) {
      for (const QSize size : {QSize(1280, 800), QSize(780, 700)}) {
        Fixture f(size);
        if (light) f.state.session.themeModeProvider.set(ThemeMode::light);
        f.settle();
        for (const Row& r : rows) {
          auto* winding = f.find<NumberField>("tempWinding");
          QVERIFY(winding);
          winding->openEditor();
          winding->openSheet()->editor()->setText(QString::fromLatin1(r.typed));
          winding->openSheet()->submit();
          f.settle();
          QCOMPARE(f.op().windingTempC, r.held);
          QCOMPARE(f.find<NumberField>("tempWinding")->shownText(), QString::fromLatin1(r.shown));
          // The narrow window is the hard case here: "-12.25" is the longest text and still has to
          // fit uncut. The typed text is the failure message, which tells the rows apart.
          QVERIFY2(f.find<NumberField>("tempWinding")->showsWholeText(), r.typed);
        }
        // The last row left 80 in the field, so 6.5 is written back for the picture to show a
        // fraction.
        f.state.design.operatingProvider.set(f.op().copyWith({.windingTempC = 6.5}));
        f.settle();
        auto* winding = f.find<NumberField>("tempWinding");
        // Scrolled into view for the picture.
        for (QWidget* w = winding; w; w = w->parentWidget()) {
          // Climbs from the field to its nearest scroll area and stops there. The 120 px vertical
          // margin keeps neighbouring rows in the picture.
          if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(winding, 0, 120);
            break;
          }
        }
        f.settle();
        const QString name = QStringLiteral("study_winding_6_5_%1_%2")
                                 .arg(light ? QStringLiteral("light") : QStringLiteral("dark"))
                                 .arg(size.width());
        f.app.grab().save(artefactDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
      }
    }
  }

  void currentDensityReadout() {
    Fixture f;
    auto* density = f.find<ReadoutField>("currentDensity");
    QVERIFY(density->value().endsWith(QStringLiteral(" A/mm²")));
    QCOMPARE(density->value(),
             QString::number(*f.state.design.currentDensityProvider.value(), 'f', 2) + QStringLiteral(" A/mm²"));
    // With a conductor diameter of zero there is no density to show, so the readout drops both
    // figure and unit for a dash.
    f.state.design.coilConfigProvider.set(
        f.state.design.coilConfigProvider.value().copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 0}));
    f.settle();
    QCOMPARE(density->value(), QStringLiteral("\u2014"));
  }

  void driveSelectorIsInert() {
    Fixture f;
    auto* drive = f.find<DropdownButton>("driveType");
    QCOMPARE(drive->shownText(), QStringLiteral("Three phase inverter drive \u2014 Coming soon"));
    for (const DropdownEntry& e : drive->entries()) QVERIFY(!e.enabled);
  }
};

CORVANE_TEST_CLASS(StudyPageTest)

}  // namespace
}  // namespace study_page_test
#include "study_page_test.moc"
