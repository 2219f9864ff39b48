// Random JSON against every record reader: a read either succeeds or fails with
// JsonTypeError; nothing else may happen (no crash, no other exception, no UB
// under the sanitizer build). A successful read must survive a write/read trip.
#include <chrono>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "models/design_config.h"
#include "models/geometry.h"
#include "models/json.h"

namespace corvane {
namespace {

class RandomJson {
 public:
  explicit RandomJson(unsigned seed) : rng_(seed) {}

  Json value(int depth) {
    switch (pick(depth > 0 ? 10 : 8)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 0;
      case 2:
        return static_cast<int>(rng_()) >> pick(31);
      case 3:
        return special();
      case 4:
        return std::uniform_real_distribution<double>(-1e3, 1e3)(rng_);
      case 5:
        return text();
      case 6:
        return static_cast<std::int64_t>(rng_()) << 20;
      case 7:
        return static_cast<double>(pick(100));  // whole reals, e.g. 24.0
      case 8: {
        Json a = Json::array();
        for (int i = 0, n = pick(5); i < n; ++i) a.push_back(value(depth - 1));
        return a;
      }
      default:
        return object(depth - 1, {});
    }
  }

  // An object over the record's own keys (so the readers see their keys with
  // every kind of value) plus a few strangers.
  Json object(int depth, const std::vector<std::string>& keys) {
    Json o = Json::object();
    for (const auto& k : keys) {
      if (pick(4) != 0) o[k] = value(depth);
    }
    for (int i = 0, n = pick(3); i < n; ++i) o[text()] = value(depth);
    return o;
  }

  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

 private:
  double special() {
    const double table[] = {0.0, -0.0, 1e308, -1e308, 5e-324, 1e21, 1e-7, 0.5, 2.5, -1.0};
    return table[pick(10)];
  }
  std::string text() {
    const char* table[] = {"",           "single", "delta",          "metric",  "open_circuit", "phase_advance",
                           "outerRotor", "flat",   "tapered_roller", "x\u00D8", "none"};
    return table[pick(11)];
  }
  std::mt19937 rng_;
};

template <typename R>
void exercise(const Json& j) {
  try {
    const R r = R::fromJson(j);
    const Json written = r.toJson();
    const R again = R::fromJson(Json::parse(writeJson(written)));
    EXPECT_EQ(writeJson(again.toJson()), writeJson(written));
  } catch (const JsonTypeError&) {
  }
}

TEST(RecordsFuzz, RandomJsonNeverBreaksAReader) {
  std::vector<std::string> geometryKeys;
  const Json g = Geometry{}.toJson();
  for (auto it = g.begin(); it != g.end(); ++it) geometryKeys.push_back(it.key());
  geometryKeys.push_back("skew_angles_deg");

  auto keysOf = [](const Json& j) {
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
    return k;
  };
  const auto windingKeys = keysOf(WindingConfig{}.toJson());
  const auto coilKeys = keysOf(CoilConfig{}.toJson());
  const auto materialKeys = keysOf(MachineMaterials{}.toJson());
  const auto opKeys = keysOf(OperatingPoint{}.toJson());
  const auto meshKeys = keysOf(MeshOptions{}.toJson());
  const auto emKeys = keysOf(EmSolveSettings{}.toJson());
  const auto lossKeys = keysOf(LossesSettings{}.toJson());

  RandomJson gen(12345);
  const auto start = std::chrono::steady_clock::now();
  int iterations = 0;
  for (; iterations < 20000; ++iterations) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) break;
    // Geometry reads need the required keys to get far: start from a valid map
    // most of the time and overwrite some keys with random values.
    Json geo = gen.pick(3) == 0 ? gen.object(2, geometryKeys) : g;
    for (int i = 0, n = gen.pick(4); i < n; ++i) {
      geo[geometryKeys[static_cast<std::size_t>(gen.pick(static_cast<int>(geometryKeys.size())))]] = gen.value(2);
    }
    exercise<Geometry>(geo);
    try {
      Geometry::interSectorAngleFromJson(geo);
    } catch (const JsonTypeError&) {
    }
    exercise<WindingConfig>(gen.object(2, windingKeys));
    exercise<CoilConfig>(gen.object(2, coilKeys));
    exercise<MachineMaterials>(gen.object(2, materialKeys));
    exercise<OperatingPoint>(gen.object(2, opKeys));
    exercise<MeshOptions>(gen.object(2, meshKeys));
    exercise<EmSolveSettings>(gen.object(2, emKeys));
    exercise<LossesSettings>(gen.object(2, lossKeys));
    exercise<Geometry>(gen.value(2));  // not even an object
    if (HasFailure()) break;
  }
  EXPECT_GT(iterations, 100);
}

}  // namespace
}  // namespace corvane
