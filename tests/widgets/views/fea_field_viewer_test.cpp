// The field viewer driven as a user drives it: clicks on elements and beside
// the mesh, the quantity dropdown by keyboard, component and overlay chips,
// double click, wheel zoom within its limits, the angle slider and the sector
// dropdown; and what it shows: frame clamping, the eddy estimate, the colour
// bar, the read-out's place while zoomed, kept pictures, and results without
// frames; and screenshots in both themes, wide and narrow.
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "support/field_result.h"
#include "support/screenshots.h"
#include "logic/field_quantities.h"
#include "models/number_text.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/views/fea_field_viewer.h"
#include "widgets/views/field_view.h"

namespace fea_field_viewer_test {
namespace {

using namespace corvane;
using corvane::testing::fieldResult;
using corvane::testing::FieldResultOptions;

struct Fixture {
  std::vector<int> frameRequests, sectorRequests;
  FeaFieldViewerProps props;
  std::unique_ptr<FeaFieldViewer> viewer;

  explicit Fixture(std::shared_ptr<const SimulationResult> result, int frameIndex = 0, int sector = 0) {
    props.result = std::move(result);
    props.frameIndex = frameIndex;
    props.sectorIndex = sector;
    props.onFrameChanged = [this](int i) { frameRequests.push_back(i); };
    props.onSectorChanged = [this](int i) { sectorRequests.push_back(i); };
    props.steelGrade = steelByKey("M19_29G");
    viewer = std::make_unique<FeaFieldViewer>(props);
    viewer->resize(640, 620);
    viewer->show();
    QApplication::processEvents();
  }
  FieldView& view() { return *viewer->fieldView(); }
  // The screen point of an element's centroid in the unzoomed view.
  QPointF centreOf(int e) {
    const MeshData& m = props.result->mesh;
    const MeshFit fit = MeshFit::of(meshBounds(m), view().width(), view().height());
    double x = 0, y = 0;
    for (int k = 0; k < 3; ++k) {
      x += m.nodesXyMm[2 * m.triangles[3 * e + k]] / 3.0;
      y += m.nodesXyMm[2 * m.triangles[3 * e + k] + 1] / 3.0;
    }
    return {fit.sx(x), fit.sy(y)};
  }
  void click(QPointF p) { QTest::mouseClick(&view(), Qt::LeftButton, {}, p.toPoint()); }
  void wheel(QPointF at, int notches) {
    QWheelEvent e(at, view().mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view(), &e);
  }
  void setFrame(int i) {
    props.frameIndex = i;
    viewer->setProps(props);
  }
};

QString fixedText(double v, int d) { return QString::fromStdString(formatFixed(v, d)); }

class FeaFieldViewerTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void clickProbesTheElementUnderThePointer() {
    Fixture f(fieldResult());
    const int e = 394;  // a stator element
    QCOMPARE(f.props.result->mesh.regions[e], int(kRegionStatorIron));
    // Click a pixel-exact centre: the read-out is that element's value.
    const QPointF at = f.centreOf(e);
    f.click(at);
    QVERIFY(f.viewer->probe());
    const double b = f.props.result->fieldFrames[0].bmagT[e];
    // The read-out names the quantity and the tapped point, which lies in
    // the element read.
    const QPointF mm = f.viewer->probe()->mm;
    QCOMPARE(hitElement(f.props.result->mesh, mm.x(), mm.y()), std::optional<int>(e));
    const QString where = QStringLiteral(" at (%1, %2) mm").arg(fixedText(mm.x(), 1), fixedText(mm.y(), 1));
    QCOMPARE(*f.view().probeText(), QStringLiteral("|B| = ") + fixedText(b, 3) + QStringLiteral(" T") + where);

    // A component names itself; µr shows no decimals and no unit; |H| three
    // decimals and kA/m.
    QTest::mouseClick(f.viewer->chip(QStringLiteral("Br")), Qt::LeftButton);
    f.click(at);
    QCOMPARE(*f.view().probeText(),
             QStringLiteral("Br = ") + fixedText((*f.viewer->shownValues())[e], 3) + QStringLiteral(" T") + where);
    f.viewer->chooseQuantity(FieldQuantity::mur);
    f.click(at);
    QCOMPARE(*f.view().probeText(),
             QString::fromUtf8("\xC2\xB5r = ") + fixedText((*f.viewer->shownValues())[e], 0) + where);
    f.viewer->chooseQuantity(FieldQuantity::h);
    f.click(at);
    QVERIFY(f.view().probeText()->startsWith(QStringLiteral("|H| = ")));
    QVERIFY(f.view().probeText()->endsWith(QStringLiteral(" kA/m") + where));

    // A click beside the mesh clears it.
    f.click(QPointF(3, 3));
    QVERIFY(!f.viewer->probe());
    QVERIFY(!f.view().probeText());
  }

  void probeSurvivesComponentTogglesAndFrames() {
    Fixture f(fieldResult());
    f.click(f.centreOf(394));
    const QString before = *f.view().probeText();
    // A component chip, an overlay chip and another frame keep the stored value.
    QTest::mouseClick(f.viewer->chip(QStringLiteral("Br")), Qt::LeftButton);
    QCOMPARE(f.viewer->component(), BFieldComponent::radial);
    QTest::mouseClick(f.viewer->chip(QStringLiteral("Mesh")), Qt::LeftButton);
    QVERIFY(f.viewer->showMesh());
    f.setFrame(3);
    QCOMPARE(*f.view().probeText(), before);

    // The quantity dropdown by keyboard clears it.
    f.viewer->quantityDropdown()->setFocus();
    QTest::keyClick(f.viewer->quantityDropdown(), Qt::Key_Down);
    QCOMPARE(f.viewer->quantity(), FieldQuantity::h);
    QVERIFY(!f.viewer->probe());
  }

  void doubleClickResetsTheViewAndClearsTheProbe() {
    Fixture f(fieldResult());
    f.wheel(QPointF(200, 200), 3);
    QVERIFY(f.view().viewport().scale() > 1.5);
    f.click(f.centreOf(394));
    QVERIFY(f.viewer->probe());
    QTest::mouseDClick(&f.view(), Qt::LeftButton, {}, QPoint(300, 200));
    QVERIFY(f.view().viewport().isIdentity());
    QVERIFY(!f.viewer->probe());
  }

  void wheelStaysWithinItsLimits() {
    Fixture f(fieldResult());
    for (int i = 0; i < 40; ++i) f.wheel(QPointF(100, 120), 1);
    QCOMPARE(f.view().viewport().scale(), 8.0);
    for (int i = 0; i < 80; ++i) f.wheel(QPointF(100, 120), -1);
    QCOMPARE(f.view().viewport().scale(), 0.8);
  }

  // While a gesture lasts the kept pictures move; the mesh is rasterised
  // again, sharp, once the wheel pauses.
  void gesturesDoNotRasteriseTheMesh() {
    Fixture f(fieldResult());
    QApplication::processEvents();
    f.view().repaint();
    const int before = f.view().renders();
    for (int i = 0; i < 5; ++i) {
      f.wheel(QPointF(300, 200), 1);
      f.view().repaint();
    }
    QVERIFY(f.view().gestureActive());
    QCOMPARE(f.view().renders(), before);  // the identity picture was already kept
    QTRY_VERIFY(!f.view().gestureActive());
    f.view().repaint();
    QCOMPARE(f.view().renders(), before + 1);
    // The same inputs again rebuild nothing and repaint from the kept picture.
    f.viewer->setProps(f.props);
    f.view().repaint();
    QCOMPARE(f.view().renders(), before + 1);
  }

  void probeReadOutFollowsTheZoom() {
    Fixture f(fieldResult());
    const QPointF at = f.centreOf(394).toPoint();  // where the click lands
    f.click(at);
    const double w = f.view().probeRect().width(), h = f.view().probeRect().height();
    QCOMPARE(f.view().probeRect().topLeft(),
             QPointF(std::min(at.x(), f.view().width() - w), std::max(0.0, at.y() - 30)));
    f.view().viewport().setScaleAbout(QPointF(100, 100), 3);
    const QPointF shown = f.view().viewport().toView(at);
    const QRectF box = f.view().probeRect();
    QCOMPARE(box.left(), std::clamp(shown.x(), 0.0, f.view().width() - w));
    QCOMPARE(box.top(), std::clamp(shown.y() - 30, 0.0, f.view().height() - h));
    // The whole read-out stays inside the view, also at its right edge.
    f.view().resetView();
    f.click(QPointF(f.view().width() - 2, at.y()));
    if (f.viewer->probe()) QVERIFY(QRectF(f.view().rect()).contains(f.view().probeRect()));
  }

  void sliderAsksForTheNearestFrame() {
    Fixture f(fieldResult());  // 8 frames, 45 degrees apart
    QSlider* s = f.viewer->slider();
    s->setSliderDown(true);
    s->setSliderPosition(1800);
    s->setSliderDown(false);
    QVERIFY(!f.frameRequests.empty());
    QCOMPARE(f.frameRequests.back(), 4);
    s->setSliderDown(true);
    s->setSliderPosition(3590);  // 359 degrees: frame 0 across the wrap
    QCOMPARE(f.frameRequests.back(), 0);
    // The viewer never moves the frame itself.
    QCOMPARE(f.viewer->shownFrameIndex(), 0);
    f.setFrame(4);
    QCOMPARE(f.viewer->frameText(), QStringLiteral("180.0\u00B0 elec \u00B7 5/8"));
    QCOMPARE(f.viewer->sliderLabel(), QStringLiteral("180\u00B0 elec"));
  }

  void frameIndexIsClampedWhenShown() {
    Fixture f(fieldResult());
    f.setFrame(99);
    QCOMPARE(f.viewer->shownFrameIndex(), 7);
    QCOMPARE(f.view().painter()->frame.get(), &f.props.result->fieldFrames[7]);
    f.setFrame(-3);
    QCOMPARE(f.viewer->shownFrameIndex(), 0);
    QCOMPARE(f.view().painter()->frame.get(), &f.props.result->fieldFrames[0]);
  }

  void sectorsChooseTheirFrameLists() {
    {
      Fixture none(fieldResult());
      QVERIFY(!none.viewer->hasSectorDropdown());
      QVERIFY(none.viewer->sectorDropdown()->isHidden() || !none.viewer->sectorDropdown()->isVisible());
    }
    FieldResultOptions o;
    o.sectors = 3;
    Fixture f(fieldResult(o));
    QVERIFY(f.viewer->sectorDropdown()->isVisible());
    QCOMPARE(f.viewer->sectorDropdown()->entries().size(), std::size_t(3));
    QCOMPARE(f.viewer->sectorDropdown()->shownText(), QStringLiteral("Sector 1"));
    f.viewer->sectorDropdown()->setFocus();
    QTest::keyClick(f.viewer->sectorDropdown(), Qt::Key_Down);
    QCOMPARE(f.sectorRequests, std::vector<int>{1});
    f.props.sectorIndex = 1;
    f.viewer->setProps(f.props);
    QCOMPARE(&f.viewer->frames(), &(*f.props.result->sectorFieldFrames)[1]);
    // Out of range: the per-step frames, the dropdown shows the clamped sector.
    f.props.sectorIndex = 7;
    f.viewer->setProps(f.props);
    QCOMPARE(&f.viewer->frames(), &f.props.result->fieldFrames);
    QCOMPARE(f.viewer->sectorDropdown()->shownText(), QStringLiteral("Sector 3"));
    // One sector only: no dropdown.
    auto one = std::make_shared<SimulationResult>(*fieldResult());
    one->sectorFieldFrames = std::vector<std::vector<FieldFrame>>{one->fieldFrames};
    Fixture single(one);
    QVERIFY(!single.viewer->hasSectorDropdown());
  }

  void eddyEstimateWithFewFramesIsZero() {
    FieldResultOptions o;
    o.frames = 2;
    Fixture f(fieldResult(o));
    f.viewer->chooseQuantity(FieldQuantity::eddyJ);
    const auto& v = *f.viewer->shownValues();
    QVERIFY(std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; }));
    QCOMPARE(f.view().colourBarTop(), QStringLiteral("0.00 A/m\u00B2"));
    QCOMPARE(f.view().colourBarBottom(), QStringLiteral("0 A/m\u00B2"));
    // Lines stay switched on but are not drawn; non-magnets are grey.
    QVERIFY(f.viewer->showLines());
    QVERIFY(!f.view().painter()->showLines);
    QVERIFY(f.view().painter()->options.greyNonMagnet);
    f.viewer->chooseQuantity(FieldQuantity::b);
    QVERIFY(f.view().painter()->showLines);
  }

  void colourScaleHoldsOverEveryFrame() {
    Fixture f(fieldResult());
    double m = 0;
    for (const FieldFrame& fr : f.props.result->fieldFrames)
      for (float b : fr.bmagT) m = std::max(m, static_cast<double>(std::abs(b)));
    QCOMPARE(f.viewer->colourScaleMax(), m);
    QCOMPARE(f.view().colourBarTop(), fixedText(m, 2) + QStringLiteral(" T"));
    f.setFrame(5);
    QCOMPARE(f.viewer->colourScaleMax(), m);
    // Solver eddy lists with large values: 0 decimals, and the box grows to fit.
    FieldResultOptions o;
    o.eddy = true;
    Fixture e(fieldResult(o));
    e.viewer->chooseQuantity(FieldQuantity::eddyJ);
    QVERIFY(e.viewer->colourScaleMax() > 100);
    QCOMPARE(e.view().colourBarTop(), fixedText(e.viewer->colourScaleMax(), 0) + QStringLiteral(" A/m\u00B2"));
    e.view().setColourBar(QStringLiteral("1234567 A/m\u00B2"), QStringLiteral("0 A/m\u00B2"));
    QVERIFY(e.view().colourBarRect().width() > 56);
    QCOMPARE(e.view().colourBarRect().right(), e.view().width() - 8.0);
  }

  void resultsWithoutFramesOrWithBrokenMeshes() {
    auto empty = std::make_shared<SimulationResult>(*fieldResult());
    empty->fieldFrames.clear();
    Fixture f(empty);
    QVERIFY(f.viewer->noFramesLabel()->isVisible());
    QCOMPARE(f.viewer->noFramesLabel()->text(), QStringLiteral("No field frames"));
    QVERIFY(!f.view().isVisible());
    QCOMPARE(f.viewer->shownFrameIndex(), -1);
    f.viewer->slider()->setValue(900);
    QVERIFY(f.frameRequests.empty());

    // One element, degenerate elements, short lists: shown without reading past an end.
    auto broken = std::make_shared<SimulationResult>();
    broken->mesh = MeshData{4, 3, {0, 0, 1, 0, 1, 1, 2, 2}, {0, 1, 2, 0, 2, 3, 1, 3, 9}, {2, 4, 4}};
    FieldFrame fr;
    fr.bmagT = {0.5f};
    fr.az = {0.1f};
    broken->fieldFrames = {fr, fr, fr};
    Fixture b(broken);
    for (FieldQuantity q : kFieldQuantities) {
      b.viewer->chooseQuantity(q);
      b.viewer->chooseComponent(BFieldComponent::radial);
      b.view().repaint();
      b.click(QPointF(b.view().width() / 2.0, b.view().height() / 2.0));
    }
  }

  // Without the grades the field was solved with, the quantities read
  // through them say so; |B| and the solver's own eddy currents still show.
  void quantitiesThatNeedTheGradesWithoutThem() {
    Fixture f(fieldResult());
    f.props.materialsKnown = false;
    f.viewer->setProps(f.props);
    const struct {
      FieldQuantity quantity;
      bool shown;
    } cases[] = {{FieldQuantity::b, true},
                 {FieldQuantity::h, false},
                 {FieldQuantity::mur, false},
                 {FieldQuantity::eddyJ, false}};
    for (const auto& c : cases) {
      f.viewer->chooseQuantity(c.quantity);
      QCOMPARE(f.view().isVisible(), c.shown);
      QCOMPARE(f.viewer->noFramesLabel()->isVisible(), !c.shown);
      if (!c.shown) QVERIFY(f.viewer->noFramesLabel()->text().startsWith(QStringLiteral("No run input")));
    }
    auto solved = std::make_shared<SimulationResult>(*fieldResult());
    for (FieldFrame& frame : solved->fieldFrames) frame.jeddyAM2 = std::vector<float>(frame.bmagT.size(), 1.0f);
    f.props.result = solved;
    f.viewer->setProps(f.props);
    QVERIFY(f.view().isVisible());  // eddyJ still chosen, from the frames themselves
    f.props.materialsKnown = true;
    f.props.result = fieldResult();
    f.viewer->setProps(f.props);
    f.viewer->chooseQuantity(FieldQuantity::mur);
    QVERIFY(f.view().isVisible());
  }

  // Another result object rebuilds the outlines; the same one keeps them.
  void newResultRebuildsOutlines() {
    Fixture f(fieldResult());
    const auto contours = f.view().painter()->options.contours;
    f.viewer->setProps(f.props);
    QCOMPARE(f.view().painter()->options.contours, contours);
    f.props.result = fieldResult();
    f.viewer->setProps(f.props);
    QVERIFY(f.view().painter()->options.contours != contours);
  }

  void screenshots() {
    for (const bool dark : {true, false}) {
      AppColors::setPalette(dark ? AppPalette::dark() : AppPalette::light());
      for (const QSize size : {QSize(1000, 700), QSize(420, 700), QSize(1280, 800), QSize(700, 800)}) {
        Fixture f(fieldResult());
        f.viewer->setAutoFillBackground(true);
        QPalette pal = f.viewer->palette();
        pal.setColor(QPalette::Window, AppColors::bg());
        f.viewer->setPalette(pal);
        f.viewer->chooseComponent(BFieldComponent::radial);
        f.viewer->chip(QStringLiteral("Lines"))->setFocus(Qt::TabFocusReason);
        f.viewer->resize(size);
        QApplication::processEvents();
        f.click(f.centreOf(394));  // the probe's read-out
        QApplication::processEvents();
        QVERIFY(testing::saveScreenshot(*f.viewer, QStringLiteral("field_viewer_%1x%2_%3.png")
                                                       .arg(size.width())
                                                       .arg(size.height())
                                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
      }
    }
    AppColors::setPalette(AppPalette::dark());
  }
};

CORVANE_TEST_CLASS(FeaFieldViewerTest)

}  // namespace
}  // namespace fea_field_viewer_test
#include "fea_field_viewer_test.moc"
