// The parameter slider: its chip shows the true value, also outside the
// slider's range, placing the thumb reports nothing, and the keys do.
#include <cmath>
#include <vector>

#include <QSlider>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/param_slider.h"

namespace param_slider_test {
namespace {

using namespace corvane;

// Builds sliders over the range 0 to 1 whose callback appends to a vector, so a comparison covers
// both the reported values and their number. A table checks the state straight after construction,
// then one more slider is driven by a key press.
class ParamSliderTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void sliderChipShowsTheTrueValue() {
    struct Case {
      double value;
      const char* unit;
      const char* chip;
      int position;
    };
    // 0.25 of the range puts the thumb at 2500, while 1.5 and -3 pin it to the ends, kSteps and 0;
    // NaN also rests at 0. An empty unit still leaves the space after the number.
    const Case cases[] = {
        {.value = 0.25, .unit = "", .chip = "0.25 ", .position = 2500},
        {.value = 1.5, .unit = "", .chip = "1.50 ", .position = ParamSlider::kSteps},
        {.value = -3, .unit = "mm", .chip = "-3.00 mm", .position = 0},
        {.value = std::nan(""), .unit = "", .chip = "NaN ", .position = 0},
    };
    for (const Case& c : cases) {
      std::vector<double> got;
      ParamSlider s(
          QStringLiteral("Magnet reduction curve"), QString::fromLatin1(c.unit), c.value, 0, 1,
          [&](double v) { got.push_back(v); }, 2);
      QCOMPARE(s.chipText(), QString::fromLatin1(c.chip));
      QCOMPARE(s.slider()->value(), c.position);
      QVERIFY(got.empty());  // placing the thumb reports nothing
    }
    std::vector<double> got;
    ParamSlider s(
        QStringLiteral("x"), QString(), 0.5, 0, 1, [&](double v) { got.push_back(v); }, 2);
    // End jumps from the middle to the maximum, which must arrive as one report of exactly 1.0.
    QTest::keyClick(s.slider(), Qt::Key_End);
    QCOMPARE(got, std::vector<double>{1.0});
  }
};

CORVANE_TEST_CLASS(ParamSliderTest)

}  // namespace
}  // namespace param_slider_test
#include "param_slider_test.moc"
