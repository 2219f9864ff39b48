// Conversion of a request payload into the solver's flat input.
#include <QTest>

#include "logic/design_calculations.h"
#include "logic/request_payload.h"
#include "logic/winding_logic.h"
#include "services/fea_input_data.h"

using namespace corvane;

namespace {

// Builds a payload the way the application does, from default-constructed settings, so a test
// states only what differs from the default design. Each call returns a fresh Json that the caller
// may edit or erase keys from.
Json defaultPayload(const OperatingPoint& op = {}, const WindingConfig& w = {}) {
  return buildRequestPayload(Geometry{}, w, CoilConfig{}, MachineMaterials{}, op, MeshOptions{}, EmSolveSettings{},
                             LossesSettings{});
}

// True only when the conversion throws JsonTypeError for exactly this key. The key is the bare
// field name, such as "slots", without its section. An exception of another type escapes and fails
// the calling test.
bool failsNaming(const Json& payload, const std::string& key) {
  try {
    FeaInputData::fromPayload(payload);
  } catch (const JsonTypeError& e) {
    return e.key() == key;
  }
  // The payload was accepted, which the callers count as a failure.
  return false;
}

}  // namespace

class FeaInputDataTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void defaultDesignInMetres() {
    const FeaInputData d = FeaInputData::fromPayload(defaultPayload());
    // QCOMPARE compares doubles with a relative tolerance, so the scaling from millimetres need
    // not be exact to the last bit.
    QCOMPARE(d.statorOuterDm, 0.1);
    QCOMPARE(d.statorInnerDm, 0.055);
    QCOMPARE(d.slotOpeningM, 0.0022);
    QCOMPARE(d.slots, 24);
    QCOMPARE(d.polePairs, 2);
    QCOMPARE(d.magnetType, 1);  // radial
    QCOMPARE(d.outerRotor, 0);
    QCOMPARE(d.iqA, 20.0);
    QCOMPARE(d.currentA, 20.0);
    QCOMPARE(d.rotorSteps, 40);
    QCOMPARE(d.airgapRadialLayers, 6);
    QCOMPARE(d.skewSectors, 1);
    QCOMPARE(d.stackingFactor, 0.97);
  }

  // Current is the magnitude of (id, iq) and never negative: -3 and 4 give 5. With an advance of
  // 30 degrees, 20 A splits into 20 sin 30 = 10 and 20 cos 30 = 17.32; an amplitude of -20 flips
  // both signs but leaves the current at 20. Open circuit zeroes all three, whatever id and iq
  // were given.
  void currents() {
    struct Case {
      const char* name;
      OperatingPoint op;
      double id, iq, current;
    };
    // The direct row sets no currentMode, so it relies on the default mode taking id and iq as
    // given.
    const OperatingPoint base;
    const Case cases[] = {
        // Positive advance weakens the field: id = +A sin(beta).
        {.name = "advance 30",
         .op = base.copyWith({.currentMode = CurrentMode::phaseAdvance, .iqA = 20.0, .phaseAdvanceDeg = 30.0}),
         .id = 9.999999999999998,
         .iq = 17.320508075688775,
         .current = 20.0},
        {.name = "negative amplitude",
         .op = base.copyWith({.currentMode = CurrentMode::phaseAdvance, .iqA = -20.0, .phaseAdvanceDeg = 30.0}),
         .id = -9.999999999999998,
         .iq = -17.320508075688775,
         .current = 20.0},
        {.name = "direct", .op = base.copyWith({.idA = -3.0, .iqA = 4.0}), .id = -3.0, .iq = 4.0, .current = 5.0},
        {.name = "open circuit",
         .op = base.copyWith({.studyType = StudyType::openCircuit, .idA = -3.0, .iqA = 4.0}),
         .id = 0.0,
         .iq = 0.0,
         .current = 0.0},
    };
    for (const auto& c : cases) {
      const FeaInputData d = FeaInputData::fromPayload(defaultPayload(c.op));
      // qFuzzyCompare is relative and cannot match a computed near-zero against 0, so both sides
      // are shifted by 1 for the open-circuit row.
      QVERIFY2(qFuzzyCompare(1.0 + d.idA, 1.0 + c.id), c.name);
      QVERIFY2(qFuzzyCompare(1.0 + d.iqA, 1.0 + c.iq), c.name);
      QVERIFY2(qFuzzyCompare(1.0 + d.currentA, 1.0 + c.current), c.name);
    }
  }

  void coilPitchAndCounts() {
    Json p = defaultPayload();
    // A pitch of 0 asks for one derived from slots, poles and layers.
    p["winding"]["coil_pitch"] = 0;
    p["winding"]["layers"] = 1;
    // The 4 is the pole count, twice the default 2 pole pairs.
    QCOMPARE(FeaInputData::fromPayload(p).coilPitch, singleLayerPitch(24, 4));
    p["winding"]["layers"] = 2;
    QCOMPARE(FeaInputData::fromPayload(p).coilPitch, fullPitchSlots(24, 4));
    // The default is the design state's own: no double-layer coil longer
    // than half the slots (round(9 / 2) = 5 is the 4-slot coil reversed),
    // and no pole count that overflows.
    Json odd = p;
    odd["geometry"]["slots"] = 9;
    odd["geometry"]["pole_pairs"] = 1;
    QCOMPARE(FeaInputData::fromPayload(odd).coilPitch, derivedCoilPitch(9, 1, WindingLayers::double_));
    QCOMPARE(FeaInputData::fromPayload(odd).coilPitch, 4);
    // The largest 32-bit int: doubling it to count poles would overflow. The pitch must still come
    // out as 1.
    odd["geometry"]["pole_pairs"] = 2147483647;
    QCOMPARE(FeaInputData::fromPayload(odd).coilPitch, 1);
    // A pitch above 0 is kept as given, not derived.
    p["winding"]["coil_pitch"] = 1;
    QCOMPARE(FeaInputData::fromPayload(p).coilPitch, 1);
    p["winding"]["parallel_paths"] = 0;
    QCOMPARE(FeaInputData::fromPayload(p).parallelPaths, 1);
    p["winding"]["turns_per_coil"] = 24.9;  // reals truncate toward zero
    QCOMPARE(FeaInputData::fromPayload(p).turnsPerCoil, 24);
    p["geometry"]["magnet_type"] = "ipm";
    QCOMPARE(FeaInputData::fromPayload(p).magnetType, 0);
    p["geometry"]["magnet_type"] = "flat";
    QCOMPARE(FeaInputData::fromPayload(p).magnetType, 2);
  }

  // A missing field either falls back to a default or is refused by name, depending on the field
  // and on whether its section is there.
  void defaultsAndFailures() {
    Json p = defaultPayload();
    // Without the whole section the stacking factor falls back to 0.97; an em_solve that is
    // present but empty is refused below.
    p.erase("em_solve");
    p["geometry"].erase("rotor_inner_d_mm");
    p["geometry"].erase("skew_sectors");
    p["mesh"].erase("airgap_radial_layers");
    const FeaInputData d = FeaInputData::fromPayload(p);
    QCOMPARE(d.stackingFactor, 0.97);
    QCOMPARE(d.rotorInnerDm, 0.016);
    QCOMPARE(d.skewSectors, 1);
    // The fallback of 12 differs from the 6 that a default payload carries, so this shows the key
    // was really absent.
    QCOMPARE(d.airgapRadialLayers, 12);

    Json noSlots = defaultPayload();
    noSlots["geometry"].erase("slots");
    QVERIFY(failsNaming(noSlots, "slots"));
    Json emptyEm = defaultPayload();
    emptyEm["em_solve"] = Json::object();
    QVERIFY(failsNaming(emptyEm, "stacking_factor"));
    Json noMesh = defaultPayload();
    noMesh.erase("mesh");
    QVERIFY(failsNaming(noMesh, "mesh"));
    Json text = defaultPayload();
    // Text is refused even when it spells a number.
    text["geometry"]["airgap_mm"] = "0.8";
    QVERIFY(failsNaming(text, "airgap_mm"));
    Json huge = defaultPayload();
    huge["mesh"]["rotor_steps"] = 1e300;  // no int holds it: refused, never cast
    QVERIFY(failsNaming(huge, "rotor_steps"));
    Json nan = defaultPayload();
    nan["materials"] = Json::object({{"steel", Json::object()}, {"magnet", Json::object()}});
    QVERIFY(failsNaming(nan, "mu_r"));
  }
};

QTEST_GUILESS_MAIN(FeaInputDataTest)
#include "fea_input_data_test.moc"
