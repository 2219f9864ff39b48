// One slot outline, every reader: the Coil page's packing region and slot
// area, the slot-leakage region, the Weight page's stator iron and the DXF's
// copper all read the outline the drawing shows, on machines of both
// topologies. The iron and slot areas are also counted apart from the code,
// point by point on a polar grid against the drawn polygons.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/coil_logic.h"
#include "logic/geometry_dxf_logic.h"
#include "logic/inductance_logic.h"
#include "logic/slot_outline.h"
#include "logic/weights_logic.h"
#include "models/material_db.h"
#include "models/numeric.h"
#include "support/machine_geometries.h"

namespace corvane {
namespace {

struct ReaderDesign {
  const char* name;
  Geometry g;
  WindingConfig w;
};

std::vector<ReaderDesign> readerDesigns() {
  WindingConfig concentrated;
  concentrated.coilPitch = 1;
  WindingConfig single;
  single.layers = WindingLayers::single;
  single.coilPitch = 6;
  return {{"default inner rotor", Geometry{}, WindingConfig{}},
          {"default outer rotor", corvane::testing::outerRotor(), WindingConfig{}},
          {"18-slot 20-pole hub", corvane::testing::hub18Slot20Pole(), concentrated},
          {"24-slot 22-pole hub", corvane::testing::hub24Slot22Pole(), concentrated},
          {"48-slot 8-pole traction", corvane::testing::traction48Slot8Pole(), single}};
}

// Even-odd test of a point against a closed polygon.
bool insidePolygon(const std::vector<Pt>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Pt& a = poly[i];
    const Pt& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The hole and the conductor area of slot 0 counted on a polar grid over its
// pitch and the band from the bore to 1 mm past the slot bottom (mm^2): the
// drawn bottom is a chord, which an outer rotor's slot takes past the circle.
struct GridCount {
  double hole = 0;
  double conductor = 0;
};
GridCount countSlotOnGrid(const Geometry& g) {
  const SlotOutline o = slotOutline(g);
  const double theta = SlotOutline::centreAngle(0, g.slots);
  const std::vector<Pt> hole = o.holePolygon(theta);
  const std::vector<Pt> copper = o.conductorPolygon(theta);
  const bool outer = o.rYoke < o.rBore;
  const double r0 = outer ? o.rYoke - 1 : o.rBore, r1 = outer ? o.rBore : o.rYoke + 1;
  const double pitch = 2 * kPi / g.slots;
  constexpr int kRadial = 900, kAngular = 900;
  GridCount c;
  for (int i = 0; i < kRadial; ++i) {
    const double r = r0 + (i + 0.5) * (r1 - r0) / kRadial;
    const double cell = (r1 - r0) / kRadial * r * pitch / kAngular;
    for (int j = 0; j < kAngular; ++j) {
      const double a = theta - pitch / 2 + (j + 0.5) * pitch / kAngular;
      const double x = r * std::cos(a), y = r * std::sin(a);
      if (insidePolygon(hole, x, y)) c.hole += cell;
      if (insidePolygon(copper, x, y)) c.conductor += cell;
    }
  }
  return c;
}

// The first COPPER polyline of a DXF text.
std::vector<Pt> firstCopperPolygon(const std::string& dxf) {
  std::istringstream in(dxf);
  std::string code, value;
  std::vector<Pt> pts;
  bool copper = false, seen = false;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (code == "0" && value == "POLYLINE") copper = false;
    if (code == "8" && value == "COPPER" && !seen) copper = true;
    if (code == "0" && value == "SEQEND" && copper && !pts.empty()) return pts;
    if (!copper) continue;
    if (code == "0" && value == "VERTEX") pts.push_back({});
    if (code == "10" && !pts.empty()) pts.back().x = std::stod(value);
    if (code == "20" && !pts.empty()) pts.back().y = std::stod(value);
  }
  return pts;
}

TEST(SlotReaders, EveryReaderTakesTheDrawnSlot) {
  for (const ReaderDesign& d : readerDesigns()) {
    SCOPED_TRACE(d.name);
    const Geometry& g = d.g;
    ASSERT_FALSE(g.validationError().has_value()) << *g.validationError();
    const SlotOutline o = slotOutline(g);
    const double slotArea = o.conductorAreaMm2();

    // Counted apart: the outline's areas, and the stator iron they leave.
    const GridCount counted = countSlotOnGrid(g);
    EXPECT_NEAR(counted.conductor, slotArea, 2e-3 * slotArea);
    EXPECT_NEAR(counted.hole, o.holeAreaMm2(), 2e-3 * o.holeAreaMm2());

    // The Coil page packs and fills the drawn slot.
    const CoilResult coil = computeCoil(CoilConfig{}, conductorByKey("copper"), g, d.w, 1.0, 25.0);
    EXPECT_NEAR(coil.slotAreaMm2, slotArea, 1e-9);
    ASSERT_EQ(coil.regions.size(), 1u);
    EXPECT_NEAR(coil.regions[0].area(), slotArea, 1e-9);
    EXPECT_NEAR(polygonAreaMm2(coil.outline), o.holeAreaMm2(), 0.05);  // its chord at the bore
    // The slot-leakage region is the same slot.
    EXPECT_NEAR(slotCuboidAreaM2(g) * 1e6, slotArea, 1e-9);

    // The Weight page weighs the ring less the drawn holes.
    const bool outer = g.isOuterRotor();
    const double rIn = outer ? g.rStatorIronIn() : g.rBore();
    const double rOut = outer ? g.rBore() : g.effectiveStatorOuterDmm() / 2;
    const double iron = kPi * (rOut * rOut - rIn * rIn) - g.slots * counted.hole;
    const MachineMaterials m;
    const WeightResult w = computeWeights(coil, g, m, d.w, CoilConfig{}.bareDiaMm(), 0.95);
    const double perArea = g.stackLengthMm * 1e-9 * 0.95 * steelByKey(m.statorSteelKey).densityKgM3;
    EXPECT_NEAR(w.components[0].massKg / perArea, iron, 2e-3 * g.slots * counted.hole);

    // The DXF's copper is the same polygon.
    const std::vector<Pt> dxfSlot = firstCopperPolygon(exportGeometryDxf(g, 0));
    EXPECT_EQ(dxfSlot.size(), o.conductorPolygon(0).size());
    EXPECT_NEAR(polygonAreaMm2(dxfSlot), slotArea, 1e-4);
  }
}

}  // namespace
}  // namespace corvane
