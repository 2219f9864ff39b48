/*
 * Hands the result_checks functions small records and compares the key they refuse, if any, with
 * the expected one. In the waveform, mesh and frame tables a row holds an edit that runs on a
 * freshly built consistent record, so a refusal can come only from that edit. refusedKey turns the
 * outcome of a check into an optional key, which lets passing and failing rows share one
 * comparison. The prefix handed to a check comes back at the front of the key.
 */
#include "models/result_checks.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/json.h"
#include "models/simulation_result.h"

namespace corvane {
namespace {

// The key a check names when it refuses, or nothing when it passes.
std::optional<std::string> refusedKey(const std::function<void()>& check) {
  // Only JsonTypeError becomes a key; another exception passes through and GoogleTest reports it
  // as a failure of the test.
  try {
    check();
  } catch (const JsonTypeError& e) {
    return e.key();
  }
  return std::nullopt;
}

// Gives ten lists the same length through pointers to the members, so that an edit has to change
// just one of them to break the agreement.
Waveforms threeSteps() {
  Waveforms w;
  for (std::vector<double>* list : {&w.angleElecRad, &w.timeS, &w.torqueNm, &w.mechTorqueNm, &w.fluxAWb, &w.fluxBWb,
                                    &w.fluxCWb, &w.emfAV, &w.emfBV, &w.emfCV}) {
    *list = {0.0, 1.0, 2.0};
  }
  return w;
}

TEST(ResultChecks, WaveformsHaveOneValuePerStep) {
  struct Case {
    const char* name;
    std::function<void(Waveforms&)> edit;
    std::optional<std::string> key;
  };
  // An empty shaft torque passes while one with two of three values is refused, so for that list
  // emptiness counts as absence; an empty torqueNm is refused by name.
  const Case cases[] = {
      {"every list as long", [](Waveforms&) {}, std::nullopt},
      {"no shaft torque", [](Waveforms& w) { w.mechTorqueNm.clear(); }, std::nullopt},
      {"no steps at all", [](Waveforms& w) { w = Waveforms{}; }, std::nullopt},
      {"short shaft torque", [](Waveforms& w) { w.mechTorqueNm.pop_back(); }, "waveforms.mech_torque_nm"},
      {"long time axis", [](Waveforms& w) { w.timeS.push_back(3.0); }, "waveforms.time_s"},
      {"short last EMF", [](Waveforms& w) { w.emfCV.pop_back(); }, "waveforms.emf_c_v"},
      {"empty torque", [](Waveforms& w) { w.torqueNm.clear(); }, "waveforms.torque_nm"},
  };
  for (const Case& c : cases) {
    Waveforms w = threeSteps();
    c.edit(w);
    EXPECT_EQ(refusedKey([&] { result_checks::waveformLengths(w, "waveforms."); }), c.key) << c.name;
  }
}

// Two triangles on four nodes.
MeshData square() {
  MeshData m;
  m.nNodes = 4;
  m.nElems = 2;
  // Coordinates lie as x, y pairs, so four nodes take eight numbers; the two triangles take three
  // indices and one region each.
  m.nodesXyMm = {0, 0, 1, 0, 1, 1, 0, 1};
  m.triangles = {0, 1, 2, 0, 2, 3};
  m.regions = {1, 1};
  return m;
}

TEST(ResultChecks, MeshListsFitTheCountsAndIndexTheNodes) {
  struct Case {
    const char* name;
    std::function<void(MeshData&)> edit;
    std::optional<std::string> key;
  };
  // Four nodes allow the indices 0 to 3: the row that writes 4 is refused and the row that writes
  // 3 passes. A wrong length and a bad index in triangles give the same key.
  const Case cases[] = {
      {"consistent", [](MeshData&) {}, std::nullopt},
      {"empty", [](MeshData& m) { m = MeshData{}; }, std::nullopt},
      {"a coordinate short", [](MeshData& m) { m.nodesXyMm.pop_back(); }, "mesh.nodes_xy_mm"},
      {"a triangle short", [](MeshData& m) { m.triangles.pop_back(); }, "mesh.triangles"},
      {"a region too many", [](MeshData& m) { m.regions.push_back(2); }, "mesh.regions"},
      {"index of the node past the last", [](MeshData& m) { m.triangles[4] = 4; }, "mesh.triangles"},
      {"negative index", [](MeshData& m) { m.triangles[0] = -1; }, "mesh.triangles"},
      {"last node", [](MeshData& m) { m.triangles[5] = 3; }, std::nullopt},
  };
  for (const Case& c : cases) {
    MeshData m = square();
    c.edit(m);
    EXPECT_EQ(refusedKey([&] { result_checks::meshShape(m, "mesh."); }), c.key) << c.name;
  }
}

TEST(ResultChecks, OneFramePerStep) {
  EXPECT_EQ(refusedKey([] { result_checks::frameCount(3, "field_frames", 3); }), std::nullopt);
  EXPECT_EQ(refusedKey([] { result_checks::frameCount(0, "field_frames", 0); }), std::nullopt);
  EXPECT_EQ(refusedKey([] { result_checks::frameCount(2, "field_frames", 3); }), "field_frames");
  EXPECT_EQ(refusedKey([] { result_checks::frameCount(4, "sector_field_frames[1]", 3); }), "sector_field_frames[1]");
}

TEST(ResultChecks, FrameFitsTheMeshAndTheSteps) {
  struct Case {
    const char* name;
    std::function<void(FieldFrame&)> edit;
    std::optional<std::string> key;
  };
  // Three steps allow the step indices 0 to 2. bmagT and jeddyAM2 hold one value per element, here
  // two, and az one per node, here four, which is why four eddy current values are refused.
  const Case cases[] = {
      {"fits", [](FieldFrame&) {}, std::nullopt},
      {"last step", [](FieldFrame& f) { f.step = 2; }, std::nullopt},
      {"with eddy currents",
       [](FieldFrame& f) {
         f.jeddyAM2 = std::vector<float>{0, 0};
       },
       std::nullopt},
      {"negative step", [](FieldFrame& f) { f.step = -1; }, "field_frames[1].step"},
      {"step past the last", [](FieldFrame& f) { f.step = 3; }, "field_frames[1].step"},
      {"a flux density short", [](FieldFrame& f) { f.bmagT.pop_back(); }, "field_frames[1].bmag_t"},
      {"a potential too many", [](FieldFrame& f) { f.az.push_back(0); }, "field_frames[1].az"},
      {"eddy currents per node", [](FieldFrame& f) { f.jeddyAM2 = std::vector<float>(4); },
       "field_frames[1].jeddy_a_m2"},
  };
  const MeshData mesh = square();
  for (const Case& c : cases) {
    FieldFrame f;
    f.step = 1;
    f.bmagT = {0.5f, 0.7f};
    f.az = {0, 0, 0, 0};
    c.edit(f);
    EXPECT_EQ(refusedKey([&] { result_checks::frameFits(f, "field_frames[1]", mesh, 3); }), c.key) << c.name;
  }
}

TEST(ResultChecks, AirgapListsComeTogether) {
  using List = std::optional<std::vector<double>>;
  const List two = std::vector<double>{0.0, 1.0};
  const List three = std::vector<double>{0.0, 1.0, 2.0};
  struct Case {
    const char* name;
    List angle, br, bt;
    std::optional<std::string> key;
  };
  // An incomplete or uneven set is blamed on the radial or the tangential list: even when the
  // angles are the missing part, the key is airgap_br_t.
  const Case cases[] = {
      {.name = "none", .angle = {}, .br = {}, .bt = {}, .key = std::nullopt},
      {.name = "all three", .angle = two, .br = two, .bt = two, .key = std::nullopt},
      {.name = "angles alone", .angle = two, .br = {}, .bt = {}, .key = "airgap_br_t"},
      {.name = "no tangential", .angle = two, .br = two, .bt = {}, .key = "airgap_bt_t"},
      {.name = "no angles", .angle = {}, .br = two, .bt = two, .key = "airgap_br_t"},
      {.name = "a radial value too many", .angle = two, .br = three, .bt = two, .key = "airgap_br_t"},
      {.name = "a tangential value too many", .angle = two, .br = two, .bt = three, .key = "airgap_bt_t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusedKey([&] { result_checks::airgapLists(c.angle, c.br, c.bt); }), c.key) << c.name;
  }
}

}  // namespace
}  // namespace corvane
