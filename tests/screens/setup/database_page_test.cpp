// The Setup screen's material library: the magnet, core and conductor tabs,
// and how their charts read.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "support/setup_fixture.h"
#include "support/test_class.h"

namespace database_page_test {
namespace {

using namespace corvane;
using namespace corvane::setup_test;

class DatabasePageTest : public QObject {
  Q_OBJECT

  // Inspects steel grade `index` of the Core tab's list, as a click does.
  static void pickSteel(Fixture& f, int index) {
    DropdownButton* pick = f.find<DropdownFieldBase>("steelGrade")->button();
    pick->openMenu();
    pick->menu()->actions()[index]->trigger();
    f.settle();
  }

 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void magnetTab() {
    Fixture f;
    f.page(SetupPage::database);
    auto* chart = f.find<InteractiveLineChart>("magnetChart");
    const auto& s = chart->config().series;
    QCOMPARE(int(s.size()), 14);
    // Every temperature its own colour (B and J of one temperature share it).
    for (int i = 0; i < 14; i += 2) {
      QCOMPARE(s[i + 1].color, s[i].color);
      for (int k = 0; k < i; k += 2) QVERIFY2(s[k].color != s[i].color, qPrintable(s[i].label + " / " + s[k].label));
    }
    QVERIFY(s[1].dashed && !s[0].dashed);
    // A grade limited to 80 degC: three temperatures.
    for (const MagnetGrade& g : magnetGrades()) {
      if (g.maxOperatingTempC == 80) {
        f.state.design.machineMaterialsProvider.set(
            f.state.design.machineMaterialsProvider.value().copyWith({.magnetKey = g.key}));
        f.settle();
        QCOMPARE(int(f.find<InteractiveLineChart>("magnetChart")->config().series.size()), 6);
        break;
      }
    }
  }

  void coreTabInspectsOnly() {
    Fixture f;
    f.page(SetupPage::database);
    clickSegment(f.find<QWidget>("matKind"), 1);
    const MachineMaterials before = f.state.design.machineMaterialsProvider.value();
    const auto bhBefore = f.find<InteractiveLineChart>("steelBhChart")->config().series;
    int other = 0;
    while (steelGrades()[other].key == before.statorSteelKey) ++other;
    pickSteel(f, other);
    QCOMPARE(f.state.design.machineMaterialsProvider.value(), before);  // nothing written
    QVERIFY(f.find<InteractiveLineChart>("steelBhChart")->config().series != bhBefore);
    QCOMPARE(f.find<ReadoutField>("statorAssigned")->value(),
             QString::fromStdString(steelByKey(before.statorSteelKey).label));
    QVERIFY(f.find<InteractiveLineChart>("steelMuChart")->config().yLog10);
    // A steel without loss tables shows two charts.
    for (const SteelGrade& g : steelGrades()) {
      if (!g.lossCurves.empty()) continue;
      const int index = int(&g - steelGrades().data());
      pickSteel(f, index);
      QVERIFY(!f.find<InteractiveLineChart>("steelLossChart")->isVisibleTo(&f.setup()));
      break;
    }
  }

  // Under the loss chart, the table column the loss law leaves out and why;
  // nothing for a grade whose every column is used.
  void steelLossNoteNamesTheUnusedColumn() {
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      for (QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        Fixture f(size);
        f.state.session.themeModeProvider.set(mode);
        f.settle();
        f.home().setTabIndex(3);  // a brightness flip rebuilt the window
        f.settle();
        f.page(SetupPage::database);
        clickSegment(f.find<QWidget>("matKind"), 1);
        struct Case {
          const char* grade;
          bool note;
        };
        for (const Case c : {Case{"M19_29G", false}, Case{"M800_50A", true}}) {
          const int index = int(&steelByKey(c.grade) - steelGrades().data());
          pickSteel(f, index);
          auto* note = f.find<QLabel>("steelLossNote");
          QVERIFY(note);
          QCOMPARE(note->isVisibleTo(&f.setup()), c.note);
          if (!c.note) continue;
          QCOMPARE(note->text(), QStringLiteral("400 Hz column not used by the loss law: over 64 × the 50 Hz values, "
                                                "more than eddy-current loss (∝ f²) can grow."));
          QWidget* detail = f.find<QWidget>("steelDetail");
          const QString name = QStringLiteral("setup_steel_loss_note_%1x%2_%3.png")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(mode == ThemeMode::dark ? "dark" : "light");
          QVERIFY(detail->grab().save(QDir(artefactDir()).filePath(name)));
        }
      }
    }
  }

  void conductorTab() {
    Fixture f;
    f.page(SetupPage::database);
    clickSegment(f.find<QWidget>("matKind"), 2);
    auto* chart = f.find<InteractiveLineChart>("resistivityChart");
    const LineSeries& rho = chart->config().series.front();
    QCOMPARE(int(rho.xs.size()), 9);
    QVERIFY(std::fabs(conductorByKey("copper").resistivity20OhmM * 1e9 - 17.2) < 0.05);
    chart->resize(600, chart->height());
    f.settle();
    // Tap the point at 25 degC.
    const LineChartBounds b = line_chart::bounds(chart->config());
    const QRectF plot = line_chart::plotRect(QSizeF(chart->plot()->width(), chart->config().height));
    const QPointF at(plot.left() + line_chart::xFrac(b, false, 25) * plot.width(),
                     plot.bottom() - line_chart::yFrac(b, false, rho.ys[1]) * plot.height());
    QTest::mouseClick(chart->plot(), Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(chart->chipText(),
             QStringLiteral("ρ(T): H=25, ρ=") + QString::number(rho.ys[1], 'f', 1) + QStringLiteral(" nΩ·m"));
  }

  // Every chart of the three tabs, in both widths and both themes: a linear
  // axis on eight round steps (1, 2, 2.5, 3, 4 or 5 times a power of ten,
  // its ends on multiples of the step), and the legend below the plot and
  // its axis titles, overlapping none of them.
  void chartsOnRoundTicksWithTheLegendClear() {
    const auto round = [](double lo, double hi) {
      const double step = (hi - lo) / 8;
      if (!(step > 0)) return false;
      const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
      constexpr double kMantissas[] = {1.0, 2.0, 2.5, 3.0, 4.0, 5.0};
      const bool roundStep = std::any_of(std::begin(kMantissas), std::end(kMantissas),
                                         [&](double m) { return std::fabs(mantissa - m) < 1e-9; });
      return roundStep && std::fabs(lo / step - std::round(lo / step)) < 1e-6;
    };
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      for (QSize size : {QSize(1280, 800), QSize(780, 700)}) {
        Fixture f(size);
        f.state.session.themeModeProvider.set(mode);
        f.settle();
        f.home().setTabIndex(3);  // a brightness flip rebuilt the window
        f.settle();
        f.page(SetupPage::database);
        int charts = 0;
        for (int tab = 0; tab < 3; ++tab) {
          clickSegment(f.find<QWidget>("matKind"), tab);
          f.settle();
          for (InteractiveLineChart* chart : f.setup().findChildren<InteractiveLineChart*>()) {
            if (!chart->isVisibleTo(&f.setup())) continue;
            ++charts;
            const LineChartConfig& c = chart->config();
            const QString name = chart->objectName() + QStringLiteral(" at %1 px").arg(size.width());
            const LineChartBounds b = line_chart::bounds(c);
            if (!c.xLog10) QVERIFY2(round(b.minX, b.maxX), qPrintable(name + QStringLiteral(": x")));
            if (!c.yLog10) QVERIFY2(round(b.minY, b.maxY), qPrintable(name + QStringLiteral(": y")));
            auto* legend = chart->findChild<QWidget*>(QStringLiteral("lineChartLegend"));
            QVERIFY(legend);
            if (!legend->isVisibleTo(chart)) continue;
            const QRect legendRect = legend->geometry();
            const QRect plot = chart->plot()->geometry();
            const QRect xTitle =
                line_chart::xTitleRect(c, QSizeF(chart->plot()->size())).toAlignedRect().translated(plot.topLeft());
            const QRect yTitle = chart->findChild<QWidget*>(QStringLiteral("lineChartTitle"))->geometry();
            QVERIFY2(!legendRect.intersects(plot), qPrintable(name + QStringLiteral(": legend over the plot")));
            QVERIFY2(!legendRect.intersects(xTitle), qPrintable(name + QStringLiteral(": legend over the x title")));
            QVERIFY2(!legendRect.intersects(yTitle), qPrintable(name + QStringLiteral(": legend over the y title")));
            // All of its lines inside the chart, none over what follows it.
            QVERIFY2(chart->rect().contains(legend->childrenRect().translated(legendRect.topLeft())),
                     qPrintable(name + QStringLiteral(": legend outside the chart")));
          }
          if (tab == 0) {
            const QString shot = QStringLiteral("setup_materials_magnet_%1x%2_%3.png")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(mode == ThemeMode::dark ? "dark" : "light");
            QVERIFY(f.app.grab().save(QDir(artefactDir()).filePath(shot)));
          }
        }
        QVERIFY(charts >= 5);  // magnet; steel B, µr and loss; conductor
      }
    }
  }
};

CORVANE_TEST_CLASS(DatabasePageTest)

}  // namespace
}  // namespace database_page_test
#include "database_page_test.moc"
