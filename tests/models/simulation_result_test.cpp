/*
 * Checks how a JSON answer becomes a SimulationResult: which keys have defaults or fallbacks, how
 * numbers narrow to 32-bit floats, and which key an error names. Most tests take the shared valid
 * fixture, change a part of it and read it again, either through SimulationResult::fromJson or
 * through the reader of one nested record. A table of spoiled answers pins the key for each fault,
 * and a seeded fuzz test asserts that whatever parses has arrays in step with its counts. The
 * differential inductances are computed from summary fields set by hand, without JSON.
 */
#include "models/simulation_result.h"

#include "../support/result_fixture.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SimulationResultJson, ValidResultReadsWithDefaultsAndFallbacks) {
  const SimulationResult r = SimulationResult::fromJson(testing::validResultJson());
  EXPECT_EQ(r.summary.avgTorqueNm, 2.5);
  EXPECT_EQ(r.summary.ldH, 0.01);
  // Without time_s / mech_torque_nm the lists are copies of angle / airgap torque.
  EXPECT_EQ(r.waveforms.timeS, r.waveforms.angleElecRad);
  EXPECT_EQ(r.waveforms.mechTorqueNm, r.waveforms.torqueNm);
  EXPECT_EQ(r.mesh.nNodes, 4);
  EXPECT_EQ(r.mesh.triangles, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(r.fieldFrames.size(), 2u);
  EXPECT_EQ(r.fieldFrames[1].step, 1);
  EXPECT_FALSE(r.fieldFrames[1].jeddyAM2.has_value());
  EXPECT_FALSE(r.sectorFieldFrames.has_value());
  EXPECT_FALSE(r.airgapAngleDeg.has_value());
  EXPECT_EQ(r.parkGammaRad, 0.0);

  // The value moves into a shared read-only handle without copying its arrays.
  SimulationResult copy = r;
  // Moving a vector hands over its buffer, so the address stays the same. A copy would have to
  // allocate another buffer while this one is still alive, and the pointers would differ.
  const float* data = copy.mesh.nodesXyMm.data();
  auto shared = std::make_shared<const SimulationResult>(std::move(copy));
  EXPECT_EQ(shared->mesh.nodesXyMm.data(), data);
  EXPECT_EQ(*shared, r);
}

TEST(SimulationResultJson, OptionalPartsAreKept) {
  Json j = testing::validResultJson();
  j["sector_field_frames"] = Json::array();
  j["sector_avg_torque_nm"] = {1.0, 2};
  j["airgap_angle_deg"] = {0, 90.5};
  j["airgap_br_t"] = {0.8, -0.8};
  j["airgap_bt_t"] = {0.1, -0.1};
  j["park_gamma_rad"] = 0.25;
  // 1e40 lies above the largest float, about 3.4e38, so it is read as infinity instead of being
  // refused; 0.1 becomes the nearest float.
  j["field_frames"][0]["jeddy_a_m2"] = {1e40, 0.1};
  const SimulationResult r = SimulationResult::fromJson(j);
  ASSERT_TRUE(r.sectorFieldFrames.has_value());  // an empty list is not "absent"
  EXPECT_TRUE(r.sectorFieldFrames->empty());
  EXPECT_EQ(*r.airgapAngleDeg, (std::vector<double>{0.0, 90.5}));
  EXPECT_EQ(r.parkGammaRad, 0.25);
  ASSERT_TRUE(r.fieldFrames[0].jeddyAM2.has_value());
  EXPECT_EQ((*r.fieldFrames[0].jeddyAM2)[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ((*r.fieldFrames[0].jeddyAM2)[1], 0.1f);

  // Three sectors with two frames each: [2][1] below is the second frame of the third sector,
  // which shows that the order of both levels is kept.
  j["sector_field_frames"] = Json::array({j["field_frames"], j["field_frames"], j["field_frames"]});
  const SimulationResult skewed = SimulationResult::fromJson(j);
  ASSERT_EQ(skewed.sectorFieldFrames->size(), 3u);
  EXPECT_EQ((*skewed.sectorFieldFrames)[2][1].bmagT, (std::vector<float>{0.6f, 1.4f}));
}

TEST(SimulationSummaryJson, FallbackChainsAndDefaults) {
  EXPECT_EQ(SimulationSummary::fromJson(Json::object()), SimulationSummary{});

  struct Case {
    const char* name;
    Json input;
    std::function<double(const SimulationSummary&)> field;
    double expected;
  };
  // The d-axis chain runs from ld_h through ld_load_h to ld_no_load_h, and null counts as absent.
  // Each row looks at a single field through its accessor. The row on dropped keys makes sure that
  // peak_b_t does not slip into the similarly named bPeakAirgapT.
  const Case cases[] = {
      {.name = "ld_h null falls back to ld_load_h",
       .input = {{"ld_h", nullptr}, {"ld_load_h", 0.002}},
       .field = [](const auto& s) { return s.ldH; },
       .expected = 0.002},
      {.name = "ld_no_load_h is the last fallback",
       .input = {{"ld_no_load_h", 0.003}},
       .field = [](const auto& s) { return s.ldH; },
       .expected = 0.003},
      {.name = "ld_h wins over its fallbacks",
       .input = {{"ld_h", 0.001}, {"ld_load_h", 0.002}},
       .field = [](const auto& s) { return s.ldH; },
       .expected = 0.001},
      {.name = "no d-axis key gives 0",
       .input = {{"lq_h", 0.5}},
       .field = [](const auto& s) { return s.ldH; },
       .expected = 0.0},
      {.name = "lq_load_h",
       .input = {{"lq_load_h", 0.004}},
       .field = [](const auto& s) { return s.lqH; },
       .expected = 0.004},
      {.name = "peak_torque_vw_nm fallback",
       .input = {{"peak_torque_vw_nm", 5}},
       .field = [](const auto& s) { return s.peakTorqueNm; },
       .expected = 5.0},
      {.name = "integer accepted as real",
       .input = {{"efficiency_pct", 95}},
       .field = [](const auto& s) { return s.efficiencyPct; },
       .expected = 95.0},
      {.name = "dropped keys are read but not kept",
       .input = {{"peak_b_t", 1.9}, {"thd_terminal_pct", 3}},
       .field = [](const auto& s) { return s.bPeakAirgapT; },
       .expected = 0.0},
      {.name = "last field",
       .input = {{"peak_fund_terminal_line_v", 48.0}},
       .field = [](const auto& s) { return s.peakFundTerminalLineV; },
       .expected = 48.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact comparison is right here because the value is handed through without arithmetic.
    EXPECT_EQ(c.field(SimulationSummary::fromJson(c.input)), c.expected);
  }
}

TEST(WaveformsJson, IntegersInARealListAndFallbacks) {
  Json w = testing::validResultJson()["waveforms"];
  w["angle_elec_rad"] = {0, 1.5};
  w["time_s"] = nullptr;
  w["mech_torque_nm"] = nullptr;
  // The rows have different lengths, and Waveforms::fromJson accepts them: being a list of lists
  // of numbers is enough here.
  w["sector_torque_nm"] = {{1, 2}, {3.5}};
  const Waveforms r = Waveforms::fromJson(w);
  EXPECT_EQ(r.angleElecRad, (std::vector<double>{0.0, 1.5}));
  EXPECT_EQ(r.timeS, r.angleElecRad);
  EXPECT_EQ(r.mechTorqueNm, r.torqueNm);
  // An explicitly empty shaft-torque list is allowed: readers use torqueNm then.
  w["mech_torque_nm"] = Json::array();
  EXPECT_TRUE(Waveforms::fromJson(w).mechTorqueNm.empty());
}

TEST(MeshDataJson, ValuesBecome32BitFloats) {
  Json m = testing::validResultJson()["mesh"];
  // Eight numbers are needed to match the four nodes of the fixture, so that only the conversion
  // is under test and the length check passes.
  m["nodes_xy_mm"] = {1e40, -1e40, 0.1, 2, 0, 0, 0, 0};
  const MeshData mesh = MeshData::fromJson(m);
  EXPECT_EQ(mesh.nodesXyMm[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(mesh.nodesXyMm[1], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(mesh.nodesXyMm[2], 0.1f);
  EXPECT_EQ(mesh.nodesXyMm[3], 2.0f);
}

TEST(Float32Conversion, RoundsToNearestAndOverflowsToInfinity) {
  // The largest float is 2^128 - 2^104 and the next step up would be 2^128, so the halfway point
  // is 2^128 - 2^103. The sums below span fewer than 53 bits and are therefore exact as doubles,
  // so the test meets the boundary itself and not a rounded neighbour.
  const double maxFloat = std::numeric_limits<float>::max();
  EXPECT_EQ(toFloat32(maxFloat), std::numeric_limits<float>::max());
  // Just below the halfway point to 2^128 still rounds down to the largest float.
  EXPECT_EQ(toFloat32(std::ldexp(1.0, 128) - std::ldexp(1.0, 103) - std::ldexp(1.0, 80)),
            std::numeric_limits<float>::max());
  // Exactly halfway, the tie goes to the even neighbour, which is 2^128 and thus infinity for a
  // float.
  EXPECT_EQ(toFloat32(std::ldexp(1.0, 128) - std::ldexp(1.0, 103)), std::numeric_limits<float>::infinity());
  EXPECT_EQ(toFloat32(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(toFloat32(std::nan(""))));
  // The smallest positive float is about 1.4e-45, so 1e-50 rounds to zero and is no error.
  EXPECT_EQ(toFloat32(1e-50), 0.0f);
}

// Every malformed answer fails with a type error naming the offending key; a
// wrong key name in the message would send the user to the wrong place.
TEST(SimulationResultJson, MalformedAnswersNameTheKey) {
  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
    std::string key;
  };
  // The expected key is the full path from the root of the result, with list indices in brackets.
  // When a count and a list disagree, the list is named and not the count: n_elems of 3 with six
  // indices gives mesh.triangles, and n_nodes of 5 with eight coordinates gives mesh.nodes_xy_mm.
  const Case cases[] = {
      {"not an object", [](Json& j) { j = Json::array(); }, "simulation result"},
      {"summary missing", [](Json& j) { j.erase("summary"); }, "summary"},
      {"summary not an object", [](Json& j) { j["summary"] = 3; }, "summary"},
      {"summary text value", [](Json& j) { j["summary"]["avg_torque_nm"] = "x"; }, "summary.avg_torque_nm"},
      {"dropped key must be a number", [](Json& j) { j["summary"]["thd_terminal_pct"] = "n/a"; },
       "summary.thd_terminal_pct"},
      {"fallback read only when earlier key absent",
       [](Json& j) {
         // The null in ld_h is what makes the reader go on to ld_load_h; with a number in ld_h the
         // text here would not be looked at.
         j["summary"]["ld_load_h"] = "x";
         j["summary"]["ld_h"] = nullptr;
       },
       "summary.ld_load_h"},
      {"waveforms missing", [](Json& j) { j.erase("waveforms"); }, "waveforms"},
      {"torque missing", [](Json& j) { j["waveforms"].erase("torque_nm"); }, "waveforms.torque_nm"},
      {"emf null", [](Json& j) { j["waveforms"]["emf_c_v"] = nullptr; }, "waveforms.emf_c_v"},
      {"list holds text",
       [](Json& j) {
         j["waveforms"]["flux_b_wb"] = {0.1, "x"};
       },
       "waveforms.flux_b_wb"},
      {"list is a number", [](Json& j) { j["waveforms"]["emf_a_v"] = 1.0; }, "waveforms.emf_a_v"},
      {"short waveform", [](Json& j) { j["waveforms"]["emf_b_v"] = {1.0}; }, "waveforms.emf_b_v"},
      {"short time axis", [](Json& j) { j["waveforms"]["time_s"] = {1.0}; }, "waveforms.time_s"},
      {"long shaft torque",
       [](Json& j) {
         // Three values for two steps are refused, although an empty list is allowed for this key.
         j["waveforms"]["mech_torque_nm"] = {1, 2, 3};
       },
       "waveforms.mech_torque_nm"},
      {"sector torque not nested",
       [](Json& j) {
         j["waveforms"]["sector_torque_nm"] = {1, 2};
       },
       "waveforms.sector_torque_nm"},
      {"mesh missing", [](Json& j) { j.erase("mesh"); }, "mesh"},
      {"n_nodes real", [](Json& j) { j["mesh"]["n_nodes"] = 12.0; }, "mesh.n_nodes"},
      {"n_elems missing", [](Json& j) { j["mesh"].erase("n_elems"); }, "mesh.n_elems"},
      {"n_elems negative", [](Json& j) { j["mesh"]["n_elems"] = -1; }, "mesh.n_elems"},
      {"n_nodes beyond 32 bits", [](Json& j) { j["mesh"]["n_nodes"] = 5000000000LL; }, "mesh.n_nodes"},
      {"triangle index real", [](Json& j) { j["mesh"]["triangles"][2] = 3.0; }, "mesh.triangles"},
      {"triangle index out of range", [](Json& j) { j["mesh"]["triangles"][5] = 4; }, "mesh.triangles"},
      {"triangle index negative", [](Json& j) { j["mesh"]["triangles"][0] = -1; }, "mesh.triangles"},
      {"triangles short", [](Json& j) { j["mesh"]["triangles"].erase(5); }, "mesh.triangles"},
      {"n_elems disagrees", [](Json& j) { j["mesh"]["n_elems"] = 3; }, "mesh.triangles"},
      {"n_nodes disagrees", [](Json& j) { j["mesh"]["n_nodes"] = 5; }, "mesh.nodes_xy_mm"},
      {"regions short", [](Json& j) { j["mesh"]["regions"] = {1}; }, "mesh.regions"},
      {"region real",
       [](Json& j) {
         // A real is refused in an integer list even when its value is whole, so 3.0 is not taken
         // as 3.
         j["mesh"]["regions"] = {1, 3.0};
       },
       "mesh.regions"},
      {"node coordinate text", [](Json& j) { j["mesh"]["nodes_xy_mm"][0] = "0"; }, "mesh.nodes_xy_mm"},
      {"field frames missing", [](Json& j) { j.erase("field_frames"); }, "field_frames"},
      {"field frames object", [](Json& j) { j["field_frames"] = Json::object(); }, "field_frames"},
      {"one frame too few", [](Json& j) { j["field_frames"].erase(1); }, "field_frames"},
      {"frame not an object", [](Json& j) { j["field_frames"][1] = 5; }, "field_frames[1]"},
      {"frame step real", [](Json& j) { j["field_frames"][1]["step"] = 1.0; }, "field_frames[1].step"},
      {"frame step out of range", [](Json& j) { j["field_frames"][1]["step"] = 2; }, "field_frames[1].step"},
      {"frame step negative", [](Json& j) { j["field_frames"][0]["step"] = -1; }, "field_frames[0].step"},
      {"frame angle null", [](Json& j) { j["field_frames"][0]["angle_elec_rad"] = nullptr; },
       "field_frames[0].angle_elec_rad"},
      {"frame bmag short", [](Json& j) { j["field_frames"][1]["bmag_t"] = {1.0}; }, "field_frames[1].bmag_t"},
      {"frame az long", [](Json& j) { j["field_frames"][0]["az"].push_back(1.0); }, "field_frames[0].az"},
      {"frame eddy short", [](Json& j) { j["field_frames"][0]["jeddy_a_m2"] = {1.0}; }, "field_frames[0].jeddy_a_m2"},
      {"sector frames not a list", [](Json& j) { j["sector_field_frames"] = 1; }, "sector_field_frames"},
      {"sector entry not a list",
       [](Json& j) {
         // The first entry is valid, so the index 1 in the key shows that the reader counts
         // entries and does not just name the list.
         j["sector_field_frames"] = {j["field_frames"], 7};
       },
       "sector_field_frames[1]"},
      {"sector frame short az",
       [](Json& j) {
         j["sector_field_frames"] = {j["field_frames"]};
         j["sector_field_frames"][0][1]["az"] = {1.0};
       },
       "sector_field_frames[0][1].az"},
      {"sector average torque text", [](Json& j) { j["sector_avg_torque_nm"] = {"x"}; }, "sector_avg_torque_nm"},
      {"airgap list not a list", [](Json& j) { j["airgap_br_t"] = 1.0; }, "airgap_br_t"},
      {"airgap lists of different lengths",
       [](Json& j) {
         j["airgap_angle_deg"] = {0, 1};
         // Angles and radial values agree in length, which leaves the tangential list as the one
         // to name.
         j["airgap_br_t"] = {0, 1};
         j["airgap_bt_t"] = {0};
       },
       "airgap_bt_t"},
      {"airgap radial without angles", [](Json& j) { j["airgap_br_t"] = {0.1}; }, "airgap_br_t"},
      {"park angle text", [](Json& j) { j["park_gamma_rad"] = "0"; }, "park_gamma_rad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json j = testing::validResultJson();
    c.spoil(j);
    // ADD_FAILURE records the failure and carries on, so one row that parses does not hide the
    // rows after it. An exception of another type is not caught and fails the whole test.
    try {
      SimulationResult::fromJson(j);
      ADD_FAILURE() << "parsed without error";
    } catch (const JsonTypeError& e) {
      EXPECT_EQ(e.key(), c.key) << e.what();
    }
  }
}

TEST(SimulationResultInductance, DifferentialInductances) {
  struct Case {
    double incremental, total, endWinding, slot, expected;
  };
  // The expected values follow one rule: take the incremental value if it is positive, else the
  // total less the end winding, then subtract one and a half times the slot value and clamp at
  // zero. The first row gives 0.010 - 0.001 - 0.003 = 0.006. The second gives 0.004 - 0.003 =
  // 0.001, with no end winding taken off. A NaN total ends at 0 as well.
  const Case cases[] = {
      // incremental missing: total less end winding
      {.incremental = 0.0, .total = 0.010, .endWinding = 0.001, .slot = 0.002, .expected = 0.006},
      // incremental wins when positive
      {.incremental = 0.004, .total = 0.010, .endWinding = 0.001, .slot = 0.002, .expected = 0.001},
      // negative incremental ignored
      {.incremental = -0.1, .total = 0.010, .endWinding = 0.001, .slot = 0.002, .expected = 0.006},
      {.incremental = std::nan(""), .total = 0.010, .endWinding = 0.001, .slot = 0.002, .expected = 0.006},
      // below zero clamps to zero
      {.incremental = 0.0, .total = 0.002, .endWinding = 0.001, .slot = 0.002, .expected = 0.0},
      {.incremental = 0.0, .total = std::nan(""), .endWinding = 0.0, .slot = 0.0, .expected = 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.incremental);
    SimulationResult r;
    // Both axes get the same inputs, so ldDiffH and lqDiffH must give the same value, and a mix-up
    // with the other axis is not what this table looks for.
    r.summary.ldIncrementalH = c.incremental;
    r.summary.ldH = c.total;
    r.summary.lqIncrementalH = c.incremental;
    r.summary.lqH = c.total;
    r.summary.endWindingLeakageH = c.endWinding;
    r.summary.slotLeakageH = c.slot;
    // The subtractions round in the last bits, so a small tolerance is used instead of equality.
    EXPECT_NEAR(r.ldDiffH(), c.expected, 1e-15);
    EXPECT_NEAR(r.lqDiffH(), c.expected, 1e-15);
  }
}

// Random mutations of a valid answer: every parse either succeeds with arrays
// that agree with their counts, or fails with JsonTypeError. Nothing else may
// happen, also under the sanitizer build.
TEST(SimulationResultJson, FuzzedAnswersNeverBreakTheParser) {
  // A fixed seed makes the sequence of mutations the same on each run; only the time limit below
  // decides how far along it a run gets.
  std::mt19937 rng(2024);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Builds a value of a random kind, and lists and objects only while depth is above 0, so the
  // recursion ends. Small integers from -2 to 6 can pass as counts or indices or just miss, and
  // the large shifted ones test the 32-bit limit. The object carries the key "step", which makes
  // it resemble the start of a field frame.
  std::function<Json(int)> randomValue = [&](int depth) -> Json {
    switch (pick(depth > 0 ? 9 : 7)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 0;
      case 2:
        return pick(9) - 2;
      case 3:
        return static_cast<double>(pick(5));
      case 4:
        return "x";
      case 5:
        return 1e300;
      case 6:
        return static_cast<std::int64_t>(rng()) << 24;
      case 7: {
        Json a = Json::array();
        for (int i = 0, n = pick(5); i < n; ++i) a.push_back(randomValue(depth - 1));
        return a;
      }
      default:
        return Json::object({{"step", randomValue(depth - 1)}});
    }
  };
  // Every node of the tree, so that a mutation can reach any depth.
  std::function<void(Json&, std::vector<Json*>&)> collect = [&](Json& j, std::vector<Json*>& out) {
    // A parent is listed before its children, and the pointers lead into the tree itself, so
    // writing through one changes the answer.
    out.push_back(&j);
    if (j.is_structured()) {
      for (auto& child : j) collect(child, out);
    }
  };

  const auto start = std::chrono::steady_clock::now();
  int parsed = 0;
  for (int iteration = 0; iteration < 20000; ++iteration) {
    // The loop stops after two seconds even if iterations remain, which keeps slow builds short;
    // the number of answers tried therefore depends on the machine.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) break;
    Json j = testing::validResultJson();
    // About half of the answers also carry sector frames, so that mutations can reach the nested
    // lists of frames too.
    if (pick(2) == 0) j["sector_field_frames"] = {j["field_frames"]};
    for (int m = 0, n = 1 + pick(3); m < n; ++m) {
      // Must be rebuilt for each mutation: the one before may have removed or moved nodes that
      // older pointers refer to.
      std::vector<Json*> nodes;
      collect(j, nodes);
      Json& target = *nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))];
      // The size is tested before pick is called, because pick divides by its argument. An empty
      // array can still gain an element or be replaced, and an empty object can only be replaced.
      if (target.is_array() && !target.empty() && pick(3) == 0) {
        target.erase(static_cast<std::size_t>(pick(static_cast<int>(target.size()))));
      } else if (target.is_array() && pick(3) == 0) {
        target.push_back(randomValue(1));
      } else if (target.is_object() && !target.empty() && pick(3) == 0) {
        target.erase(target.begin());
      } else {
        target = randomValue(2);
      }
    }
    try {
      // Not every mutation spoils the answer: dropping an optional key or changing one number for
      // another can still parse, and the checks below are for those cases.
      const SimulationResult r = SimulationResult::fromJson(j);
      ++parsed;
      ASSERT_EQ(r.mesh.nodesXyMm.size(), 2 * static_cast<std::size_t>(r.mesh.nNodes));
      ASSERT_EQ(r.mesh.triangles.size(), 3 * static_cast<std::size_t>(r.mesh.nElems));
      // Code that uses a parsed mesh can index the nodes directly only if this holds for each
      // entry, so both ends of the range are checked.
      for (const std::int32_t node : r.mesh.triangles) ASSERT_TRUE(node >= 0 && node < r.mesh.nNodes);
      for (const FieldFrame& f : r.fieldFrames) {
        ASSERT_EQ(f.bmagT.size(), static_cast<std::size_t>(r.mesh.nElems));
        // The cast turns a negative step into a huge number, so this single comparison covers both
        // ends of the range.
        ASSERT_LT(static_cast<std::size_t>(f.step), r.waveforms.angleElecRad.size());
      }
    } catch (const JsonTypeError&) {
    }
  }
  EXPECT_GT(parsed, 0);  // the mutations do not all break the answer
}

}  // namespace
}  // namespace corvane
