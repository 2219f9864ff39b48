/*
 * Checks the DXF text that exportGeometryDxf writes for a motor's cross-section, from two sides. A
 * small reader in this file cuts the text into groups, builds entities from them and picks those
 * on one layer, so that tests can compare order, vertices and radii. Two further tests write the
 * text to a temporary file and let Python's ezdxf open and measure it. Expected figures come from
 * fixed numbers, from Geometry and slotOutline, and from the weight calculation, which ties the
 * drawing to the rest of the program.
 */
#include "logic/geometry_dxf_logic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "logic/slot_outline.h"
#include "logic/weights_logic.h"
#include "models/material_db.h"
#include "models/number_text.h"
#include "support/machine_geometries.h"

namespace corvane {
namespace {

// The entities of our own DXF text, read group by group.
struct Entity {
  std::string type;
  std::string layer;
  std::vector<Pt> vertices;  // POLYLINE
  double radius = 0.0;       // CIRCLE
};

// DXF text alternates a line with a group code and a line with its value. Both reads must succeed,
// so an unpaired last line is dropped.
std::vector<std::pair<std::string, std::string>> groups(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) out.emplace_back(code, value);
  return out;
}

// A single pass over the groups: code 0 starts an entity or a vertex, and the codes after it fill
// in whatever was started last. Bulges (code 42) are not read, so an arc in an outline appears
// here only as its end points.
std::vector<Entity> entities(const std::string& text) {
  std::vector<Entity> out;
  bool inEntities = false;
  bool inPolyline = false;
  for (const auto& [code, value] : groups(text)) {
    // The header and layer table reuse the same codes, so nothing counts before the ENTITIES name
    // has been seen.
    if (code == "2" && value == "ENTITIES") inEntities = true;
    if (!inEntities) continue;
    if (code == "0" && (value == "POLYLINE" || value == "CIRCLE")) {
      out.push_back({value, "", {}, 0.0});
      // A circle also has 10 and 20 groups, for its centre; with the flag false they are not taken
      // for a vertex.
      inPolyline = value == "POLYLINE";
    } else if (code == "0" && value == "VERTEX") {
      out.back().vertices.push_back({});
    } else if (code == "0" && value == "SEQEND") {
      inPolyline = false;
    } else if (code == "8" && !out.empty() && out.back().layer.empty()) {
      // Only the first layer after an entity's start is kept, so a layer code repeated on a VERTEX
      // or SEQEND changes nothing.
      out.back().layer = value;
    } else if (code == "10" && inPolyline) {
      // Relies on a VERTEX having come before the first coordinate of a polyline, because back()
      // on an empty vector is undefined.
      out.back().vertices.back().x = std::stod(value);
    } else if (code == "20" && inPolyline) {
      out.back().vertices.back().y = std::stod(value);
    } else if (code == "40") {
      out.back().radius = std::stod(value);
    }
  }
  return out;
}

// The pointers refer into the vector passed in, so they last only as long as it does and while it
// is not resized. The name must match in full: MAGNET_N does not pick up MAGNET_N_SECTOR_1.
std::vector<const Entity*> onLayer(const std::vector<Entity>& all, const std::string& layer) {
  std::vector<const Entity*> out;
  for (const Entity& e : all) {
    if (e.layer == layer) out.push_back(&e);
  }
  return out;
}

TEST(GeometryDxf, DefaultGeometryHasEveryPartOnItsLayer) {
  const std::string text = exportGeometryDxf(Geometry{}, 0);
  // Compared character by character, which fixes the section order, the layer colours and the
  // six-decimal coordinates. The 6 in the table's 70 group matches the six LAYER records after it
  // and has to change with them.
  const std::string head =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n6\n"
      "0\nLAYER\n2\nSTATOR\n70\n0\n62\n8\n6\nCONTINUOUS\n"
      "0\nLAYER\n2\nCOPPER\n70\n0\n62\n34\n6\nCONTINUOUS\n"
      "0\nLAYER\n2\nROTOR\n70\n0\n62\n9\n6\nCONTINUOUS\n"
      "0\nLAYER\n2\nMAGNET_N\n70\n0\n62\n1\n6\nCONTINUOUS\n"
      "0\nLAYER\n2\nMAGNET_S\n70\n0\n62\n5\n6\nCONTINUOUS\n"
      "0\nLAYER\n2\nSHAFT\n70\n0\n62\n7\n6\nCONTINUOUS\n"
      "0\nENDTAB\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nCIRCLE\n8\nSTATOR\n10\n0.000000\n20\n0.000000\n40\n50.000000\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  const std::string tail = "0\nCIRCLE\n8\nSHAFT\n10\n0.000000\n20\n0.000000\n40\n8.000000\n0\nENDSEC\n0\nEOF\n";
  // Without this check a text shorter than the tail would wrap the unsigned subtraction below and
  // make substr throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  const std::vector<Entity> all = entities(text);
  // Two stator outlines, 24 slots, the rotor's outline and circle, four magnets and the shaft: 33
  // entities. Later checks index by this order, with the slots at 2 to 25, the rotor outline at 26
  // and its circle at 27, so a wrong count has to stop the test here.
  ASSERT_EQ(all.size(), 2u + 24u + 1u + 1u + 4u + 1u);
  std::vector<std::string> order;
  for (const Entity& e : all) order.push_back(e.layer);
  std::vector<std::string> expected = {"STATOR", "STATOR"};
  expected.insert(expected.end(), 24, "COPPER");
  for (const char* l : {"ROTOR", "ROTOR", "MAGNET_N", "MAGNET_S", "MAGNET_N", "MAGNET_S", "SHAFT"})
    expected.push_back(l);
  EXPECT_EQ(order, expected);

  for (const Entity* slot : onLayer(all, "COPPER")) EXPECT_EQ(slot->vertices.size(), 18u);
  const Entity& rotor = all[26];
  ASSERT_EQ(rotor.type, "POLYLINE");
  // The first point is repeated at the end, so 361 vertices make 360 segments.
  ASSERT_EQ(rotor.vertices.size(), 361u);
  EXPECT_NEAR(rotor.vertices.front().x, rotor.vertices.back().x, 1e-6);
  EXPECT_NEAR(rotor.vertices.front().y, rotor.vertices.back().y, 1e-6);
  EXPECT_EQ(all[27].type, "CIRCLE");
  // The radius was parsed from text with six decimals, so the expected value is rounded the same
  // way before comparing.
  EXPECT_EQ(formatFixed(all[27].radius, 6), formatFixed(Geometry{}.rRotorIronIn(), 6));
  // The bore side of the stator is one closed outline through every slot's
  // hole: no iron bridges an opening.
  ASSERT_EQ(all[1].type, "POLYLINE");
  EXPECT_EQ(all[1].vertices.size(), 24 * slotOutline(Geometry{}).holePolygon(0).size());
}

TEST(GeometryDxf, SlotShapeEdgeCases) {
  const Geometry base;
  const double tipRadius = base.rBore() + base.toothTipDepthMm;
  // The entities are a temporary that lives until the end of the return statement; the vertices
  // are copied out before the pointer to them goes stale.
  auto firstSlot = [](const Geometry& g) {
    return onLayer(entities(exportGeometryDxf(g, 0)), "COPPER").front()->vertices;
  };

  EXPECT_EQ(firstSlot(base.copyWith({.slotFilletMm = 0.0})).size(), 6u);

  // No tooth-tip angle: no chamfer, so the second corner stays on the tip radius.
  const auto flat = firstSlot(base.copyWith({.toothAngleDeg = 0.0}));
  EXPECT_NEAR(std::hypot(flat[1].x, flat[1].y), tipRadius, 1e-5);
  // With the default angle the chamfer pushes the same corner more than 0.1 mm beyond the tip
  // radius, which shows that the flat case above is not passing by accident.
  EXPECT_GT(std::hypot(firstSlot(base)[1].x, firstSlot(base)[1].y), tipRadius + 0.1);

  // An opening as wide as the slot at the tip radius: no machine has one
  // (tooth and opening must fit the slot-pitch chord at the bore, shorter
  // than the pitch at the tip radius), and it is not drawn.
  const Geometry wide = base.copyWith({.slotOpeningMm = 9.0});
  EXPECT_THROW(exportGeometryDxf(wide, 0), GeometryDxfException);
  EXPECT_NE(firstSlot(base), firstSlot(base.copyWith({.slotOpeningMm = 2.0})));
}

// A skewed rotor's magnets: each sector's on layers of its own, turned by its
// own angle; the rotor iron turns to the sector asked for (clamped), the
// stator never.
TEST(GeometryDxf, SkewSectorsHaveLayersOfTheirOwn) {
  const Geometry one = Geometry{}.copyWith({.skewInterSectorAngleDeg = 10.0});
  EXPECT_EQ(exportGeometryDxf(one, 5), exportGeometryDxf(one, 0));  // one sector: never turned
  EXPECT_EQ(exportGeometryDxf(one, 0), exportGeometryDxf(Geometry{}, 0));

  const Geometry skewed = one.copyWith({.skewSectors = 3});
  // The sector index is clamped to 0..2 for three sectors: -4 acts as 0 and 9 as 2.
  EXPECT_EQ(exportGeometryDxf(skewed, -4), exportGeometryDxf(skewed, 0));
  EXPECT_EQ(exportGeometryDxf(skewed, 9), exportGeometryDxf(skewed, 2));
  const auto first = entities(exportGeometryDxf(skewed, 0));
  const auto plain = entities(exportGeometryDxf(Geometry{}, 0));
  // Sector 0 sits one step of 10 electrical degrees before the middle one:
  // -5 mechanical degrees with two pole pairs.
  const double step = 5.0 * 3.14159265358979323846 / 180;
  auto turned = [](Pt p, double phi) {
    return Pt{p.x * std::cos(phi) - p.y * std::sin(phi), p.x * std::sin(phi) + p.y * std::cos(phi)};
  };
  const Pt rotor = turned(plain[26].vertices[0], -step);
  // Both drawings are rounded to six decimals, up to 0.5e-6 off in each coordinate. Turning the
  // plain point can mix its two errors to about 0.7e-6, so the difference can reach about 1.2e-6,
  // still inside the tolerance.
  EXPECT_NEAR(first[26].vertices[0].x, rotor.x, 2e-6);
  EXPECT_NEAR(first[26].vertices[0].y, rotor.y, 2e-6);
  for (std::size_t k = 0; k < 26; ++k) EXPECT_EQ(first[k].vertices, plain[k].vertices) << "stator entity " << k;

  const std::vector<const Entity*> plainN = onLayer(plain, "MAGNET_N");
  EXPECT_TRUE(onLayer(first, "MAGNET_N").empty());
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::string n = "MAGNET_N_SECTOR_" + std::to_string(k + 1);
    const std::vector<const Entity*> north = onLayer(first, n);
    ASSERT_EQ(north.size(), 2u);
    EXPECT_EQ(onLayer(first, "MAGNET_S_SECTOR_" + std::to_string(k + 1)).size(), 2u);
    // The middle sector is the reference: k = 0, 1, 2 turn by -5, 0 and +5 degrees.
    const Pt p = turned(plainN[0]->vertices[0], (k - 1) * step);
    EXPECT_NEAR(north[0]->vertices[0].x, p.x, 2e-6);
    EXPECT_NEAR(north[0]->vertices[0].y, p.y, 2e-6);
  }
  EXPECT_NE(exportGeometryDxf(skewed, 0).find("2\nMAGNET_S_SECTOR_3\n70\n0\n62\n5\n"), std::string::npos);
}

// An outer rotor's stator runs from its slot bottoms down to the shaft: the
// stator's inner circle and the shaft are one circle, the shaft field's.
TEST(GeometryDxf, OuterRotorShaftIsTheStatorInnerCircle) {
  const Geometry outer = Geometry{}.copyWith({.topology = MotorTopology::outerRotor, .rotorInnerDmm = 20.0});
  // The message after << is evaluated only when the assertion fails, so the empty optional of a
  // valid geometry is not dereferenced.
  ASSERT_FALSE(outer.validationError().has_value()) << *outer.validationError();
  const auto all = entities(exportGeometryDxf(outer, 0));
  EXPECT_EQ(all[1].layer, "STATOR");
  EXPECT_DOUBLE_EQ(all[1].radius, 10.0);
  EXPECT_EQ(all.back().layer, "SHAFT");
  EXPECT_DOUBLE_EQ(all.back().radius, 10.0);
}

TEST(GeometryDxf, InvalidGeometryThrowsItsValidationMessage) {
  const Geometry bad = Geometry{}.copyWith({.airgapMm = 0.0});
  try {
    exportGeometryDxf(bad, 0);
    // Reached only if the export returns normally; without it a missing exception would let the
    // test pass.
    ADD_FAILURE() << "no exception";
  } catch (const GeometryDxfException& e) {
    EXPECT_EQ(e.message, *bad.validationError());
    EXPECT_STREQ(e.what(), bad.validationError()->c_str());
  }
  // Counts the validation does not bound would draw gigabytes: refused.
  const Geometry huge = Geometry{}.copyWith({.polePairs = 1000000000});
  // Validation has to accept this geometry, otherwise the throw below would prove only the
  // validation and not the exporter's own limit.
  ASSERT_FALSE(huge.validationError().has_value());
  EXPECT_THROW(exportGeometryDxf(huge, 0), GeometryDxfException);
}

// Runs Debian's python (not whichever python3 is first on PATH) with ezdxf on
// the written file, so that a real DXF reader has to accept our text.
std::string runEzdxf(const std::string& path, int& status) {
  // The script holds double quotes only, because the shell command wraps it in single quotes and
  // one inside would end the argument early.
  const char* script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "print(\"LAYERS\", \" \".join(sorted(l.dxf.name for l in doc.layers)))\n"
      "for e in doc.modelspace():\n"
      "    t = e.dxftype()\n"
      "    if t == \"CIRCLE\":\n"
      "        print(t, e.dxf.layer, \"%.6f\" % e.dxf.radius)\n"
      "    elif t == \"POLYLINE\":\n"
      "        print(t, e.dxf.layer, len(e.vertices), int(e.is_closed))\n"
      "    else:\n"
      "        print(t, e.dxf.layer)\n";
  const std::string command = "/usr/bin/python3 -c '" + std::string(script) + "' '" + path + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // A Python exception gives a non-zero exit status here, and since stderr was merged into the
  // pipe its traceback is already in the returned text.
  status = pclose(pipe);
  return out;
}

TEST(GeometryDxf, IndependentReaderOpensTheFile) {
  const int importStatus = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1");
  ASSERT_EQ(importStatus, 0) << "/usr/bin/python3 cannot import ezdxf: install the Debian package "
                                "python3-ezdxf (scripts/setup.sh does)";

  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("corvane_dxf_test_" + std::to_string(::getpid()) + ".dxf");
  {
    // The enclosing block closes the stream, and so flushes the file, before Python opens it.
    std::ofstream file(path, std::ios::binary);
    file << exportGeometryDxf(Geometry{}, 0);
  }
  int status = 0;
  const std::string out = runEzdxf(path.string(), status);
  // Removed before the status is asserted, so a failed read does not leave the file behind.
  std::filesystem::remove(path);
  ASSERT_EQ(status, 0) << out;

  std::map<std::string, int> counts;
  std::istringstream lines(out);
  std::string line;
  std::string layers;
  std::vector<std::string> shaft;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string type, layer, a, b;
    // For a polyline, a is the vertex count and b the closed flag; for a circle, a is the radius
    // and b stays empty.
    words >> type >> layer >> a >> b;
    if (type == "LAYERS") {
      layers = line;
      continue;
    }
    ++counts[type + " " + layer];
    if (type == "POLYLINE") {
      EXPECT_EQ(b, "1") << line;  // closed
      if (layer == "COPPER") {
        EXPECT_EQ(a, "18") << line;
      }
      if (layer == "ROTOR") {
        EXPECT_EQ(a, "361") << line;
      }
    }
    if (type == "CIRCLE" && layer == "SHAFT") shaft.push_back(a);
  }
  for (const char* name : {"STATOR", "COPPER", "ROTOR", "MAGNET_N", "MAGNET_S", "SHAFT"}) {
    EXPECT_NE(layers.find(std::string(" ") + name), std::string::npos) << name << " missing in: " << layers;
  }
  // The whole map is compared, so an entity of an unexpected type or on an unexpected layer fails
  // as well as a missing one.
  const std::map<std::string, int> expected = {
      {"CIRCLE STATOR", 1}, {"POLYLINE STATOR", 1},   {"POLYLINE COPPER", 24},  {"POLYLINE ROTOR", 1},
      {"CIRCLE ROTOR", 1},  {"POLYLINE MAGNET_N", 2}, {"POLYLINE MAGNET_S", 2}, {"CIRCLE SHAFT", 1},
  };
  EXPECT_EQ(counts, expected) << out;
  EXPECT_EQ(shaft, std::vector<std::string>{"8.000000"});
}

// The lamination as an independent reader measures it: ezdxf traces the
// stator's outlines (arcs from their bulges) and reports the outline's
// vertices, the width of each opening at the bore (from a slot's first to its
// last vertex on the bore) and the areas; the iron between the outline and
// the stator's circle is the iron the Weight page weighs. Both topologies.
constexpr const char* kMeasureScript = R"(import sys, math, ezdxf
from ezdxf import path
doc = ezdxf.readfile(sys.argv[1])
def area(pts):
    s = 0.0
    for i in range(len(pts)):
        a, b = pts[i], pts[(i + 1) % len(pts)]
        s += a[0] * b[1] - b[0] * a[1]
    return abs(s) / 2
print("UNITS", doc.header.get("$INSUNITS", 0))
for e in doc.modelspace():
    if e.dxf.layer != "STATOR":
        continue
    if e.dxftype() == "CIRCLE":
        print("CIRCLE %.9f" % (math.pi * e.dxf.radius ** 2))
        continue
    vs = [(v.dxf.location.x, v.dxf.location.y, v.dxf.bulge) for v in e.vertices]
    pts = [(p.x, p.y) for p in path.make_path(e).flattening(0.0002)]
    widths = []
    for i, v in enumerate(vs):
        if v[2] == 0:
            continue
        j = (i - 1) % len(vs)
        while vs[j][2] == 0:
            j = (j - 1) % len(vs)
        lead = vs[(j + 1) % len(vs)]
        widths.append(math.hypot(v[0] - lead[0], v[1] - lead[1]))
    print("OUTLINE %d %d %.9f %.9f %.9f" % (len(vs), int(e.is_closed), area(pts), min(widths), max(widths)))
)";

TEST(GeometryDxf, IndependentReaderMeasuresTheLamination) {
  ASSERT_EQ(std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1"), 0)
      << "/usr/bin/python3 cannot import ezdxf: install python3-ezdxf (scripts/setup.sh does)";
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string stem = "corvane_lamination_" + std::to_string(::getpid());
  const std::filesystem::path script = dir / (stem + ".py");
  // The unnamed stream is destroyed at the end of the statement, which closes the script file
  // before the first command runs it.
  std::ofstream(script) << kMeasureScript;
  const struct {
    const char* name;
    Geometry g;
  } cases[] = {{"default inner rotor", Geometry{}}, {"18-slot 20-pole hub", corvane::testing::hub18Slot20Pole()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Geometry& g = c.g;
    const std::filesystem::path file = dir / (stem + ".dxf");
    std::ofstream(file, std::ios::binary) << exportGeometryDxf(g, 0);
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0) << out;
    std::filesystem::remove(file);

    std::istringstream lines(out);
    std::string word;
    int units = 0, vertices = 0, closed = 0;
    double circle = 0, outline = 0, narrowest = 0, widest = 0;
    // Each label is followed by its numbers, which the inner reads consume, so the next word is a
    // label again.
    while (lines >> word) {
      if (word == "UNITS") lines >> units;
      if (word == "CIRCLE") lines >> circle;
      if (word == "OUTLINE") lines >> vertices >> closed >> outline >> narrowest >> widest;
    }
    EXPECT_EQ(units, 4) << out;  // millimetres
    const SlotOutline slot = slotOutline(g);
    EXPECT_EQ(vertices, g.slots * static_cast<int>(slot.holePolygon(0).size())) << out;
    EXPECT_EQ(closed, 1);
    // The opening at the bore: the chord of the drawn opening, nothing narrower.
    const double chord = 2 * g.rBore() * std::sin(slot.halfOpening / g.rBore());
    EXPECT_NEAR(narrowest, chord, 1e-5) << out;
    EXPECT_NEAR(widest, chord, 1e-5) << out;
    EXPECT_NEAR(chord, g.slotOpeningMm, 1e-3 * g.slotOpeningMm);
    // The iron against the Weight page's.
    const double iron = g.isOuterRotor() ? outline - circle : circle - outline;
    const CoilResult coil = computeCoil(CoilConfig{}, conductorByKey("copper"), g, WindingConfig{}, 1.0, 25.0);
    const MachineMaterials m;
    const double kg = computeWeights(coil, g, m, WindingConfig{}, CoilConfig{}.bareDiaMm(), 1.0).components[0].massKg;
    // Turns the mass back into an area in mm²; 1e-9 converts mm³ to m³. For example, 1000 mm² over
    // 50 mm at 7650 kg/m³ weighs 0.3825 kg, and 0.3825 / (50 * 1e-9 * 7650) is 1000 again.
    const double weighed = kg / (g.stackLengthMm * 1e-9 * steelByKey(m.statorSteelKey).densityKgM3);
    EXPECT_NEAR(iron, weighed, 1e-4 * weighed) << out;
  }
  // Both cases run the same script, so it can go only after the loop, while the DXF file is
  // rewritten and removed for each case.
  std::filesystem::remove(script);
}

}  // namespace
}  // namespace corvane
