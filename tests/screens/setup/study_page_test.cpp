// The Setup screen's study page: its rows, the current density and the drive selector.
#include "support/setup_fixture.h"

using namespace corvane;
using namespace corvane::setup_test;

class StudyPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void studyRows() {
    Fixture f;
    auto* load = f.find<QWidget>("loadRows");
    auto* note = f.find<QWidget>("openCircuitNote");
    QVERIFY(load->isVisibleTo(&f.setup()) && !note->isVisibleTo(&f.setup()));
    const OperatingPoint before = f.op();
    clickSegment(f.find<QWidget>("studyType"), 1);
    QCOMPARE(f.op().studyType, StudyType::openCircuit);
    QVERIFY(!load->isVisibleTo(&f.setup()) && note->isVisibleTo(&f.setup()));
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

  void currentDensityReadout() {
    Fixture f;
    auto* density = f.find<ReadoutField>("currentDensity");
    QVERIFY(density->value().endsWith(QStringLiteral(" A/mm²")));
    QCOMPARE(density->value(),
             QString::number(*f.state.design.currentDensityProvider.value(), 'f', 2) + QStringLiteral(" A/mm²"));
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

QTEST_MAIN(StudyPageTest)
#include "study_page_test.moc"
