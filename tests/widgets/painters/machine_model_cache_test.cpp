// The 3-D view's model cache: the faces are built once for a geometry and
// handed out again while the geometry stays equal by value; any other
// geometry, or one holding a NaN (never equal to itself), is built afresh.
#include <limits>
#include <memory>

#include <QTest>

#include "support/test_class.h"
#include "widgets/painters/machine_model_cache.h"

namespace machine_model_cache_test {
namespace {

using namespace corvane;

class MachineModelCacheTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void rebuildsOnlyForAnotherGeometry() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
      const char* name;
      Geometry first, second;
      bool rebuilt;
    };
    const Case cases[] = {
        {"equal by value", Geometry{}, Geometry{}, false},
        {"slots changed", Geometry{}, Geometry{}.copyWith({.slots = 36}), true},
        {"stack changed", Geometry{}, Geometry{}.copyWith({.stackLengthMm = 80}), true},
        {"topology changed", Geometry{}, Geometry{}.copyWith({.topology = MotorTopology::outerRotor}), true},
        {"NaN against itself", Geometry{}.copyWith({.airgapMm = nan}), Geometry{}.copyWith({.airgapMm = nan}), true},
    };
    for (const Case& c : cases) {
      MachineModelCache cache;
      const auto a = cache.modelFor(c.first);
      QVERIFY2(a, c.name);
      const auto b = cache.modelFor(c.second);
      QVERIFY2(b, c.name);
      QVERIFY2((a != b) == c.rebuilt, c.name);
    }
  }
};

CORVANE_TEST_CLASS(MachineModelCacheTest)

}  // namespace
}  // namespace machine_model_cache_test
#include "machine_model_cache_test.moc"
