// The airgap flux density of a solved design, through the real solver: one
// sample per angle on a regular grid, and a curve that holds still when the
// mesh is refined four times over, radially and around.
#include <algorithm>
#include <cmath>

#include <QTest>

#include "logic/run_input.h"
#include "services/run_native.h"
#include "support/test_class.h"

namespace airgap_field_test {
namespace {

using namespace corvane;

struct Curve {
  std::vector<double> angle, br, bt;
};

// The default design at its first rotor step only: the airgap curve is taken
// there, so the other steps would only cost time.
Curve airgapCurve(const MeshOptions& mesh) {
  RunDesign d;
  d.mesh = mesh;
  const SimulationResult r = runNative(AnalysisRequest::of(RunInput::of(d)), {});
  if (!r.airgapAngleDeg || !r.airgapBrT || !r.airgapBtT) return {};
  return {*r.airgapAngleDeg, *r.airgapBrT, *r.airgapBtT};
}

double rmsOf(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return v.empty() ? 0.0 : std::sqrt(s / static_cast<double>(v.size()));
}

class AirgapFieldTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void curveConvergesWithTheMesh() {
    const MeshOptions base = MeshOptions{}.copyWith({.rotorSteps = 1});
    const MeshOptions fine = base.copyWith({.radialLayers = 4 * base.radialLayers,
                                            .airgapRadialLayers = 4 * base.airgapRadialLayers,
                                            .angularDivisions = 4 * base.angularDivisions});
    const Curve a = airgapCurve(base);
    const Curve b = airgapCurve(fine);
    // One sample per half electrical degree, whatever the mesh: no pairs of
    // near-equal angles, and the same angles at both meshes.
    for (const Curve* c : {&a, &b}) {
      QCOMPARE(c->angle.size(), std::size_t{720});
      QCOMPARE(c->br.size(), std::size_t{720});
      QCOMPARE(c->bt.size(), std::size_t{720});
      for (std::size_t k = 0; k < c->angle.size(); ++k) QCOMPARE(c->angle[k], 0.5 * static_cast<double>(k));
    }
    // The field itself: the coarse curve stays close to the fine one at every
    // angle, and neither jumps between neighbouring samples (element values
    // taken at several radii jumped by up to 1 T at the slot openings).
    double maxDiff = 0, sumSq = 0, maxJump = 0;
    for (std::size_t k = 0; k < a.angle.size(); ++k) {
      for (const auto& [x, y] : {std::pair{a.br[k], b.br[k]}, std::pair{a.bt[k], b.bt[k]}}) {
        maxDiff = std::max(maxDiff, std::fabs(x - y));
        sumSq += (x - y) * (x - y);
      }
      if (k > 0) {
        for (const Curve* c : {&a, &b})
          maxJump = std::max({maxJump, std::fabs(c->br[k] - c->br[k - 1]), std::fabs(c->bt[k] - c->bt[k - 1])});
      }
    }
    const double rmsDiff = std::sqrt(sumSq / (2.0 * static_cast<double>(a.angle.size())));
    const QByteArray figures = QByteArray("max ") + QByteArray::number(maxDiff) + " rms " +
                               QByteArray::number(rmsDiff) + " jump " + QByteArray::number(maxJump);
    QVERIFY2(rmsOf(b.br) > 0.5, figures);  // a magnet field of the default design's size
    QVERIFY2(maxDiff < 0.15, figures);
    QVERIFY2(rmsDiff < 0.04, figures);
    QVERIFY2(maxJump < 0.25, figures);
  }
};

CORVANE_GUILESS_TEST_CLASS(AirgapFieldTest)

}  // namespace
}  // namespace airgap_field_test
#include "airgap_field_test.moc"
