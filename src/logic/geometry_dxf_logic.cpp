#include "logic/geometry_dxf_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "logic/slot_outline.h"
#include "models/number_text.h"
#include "models/numeric.h"

namespace corvane {
namespace {

// Layer order of the table; the colour numbers are the drawing's palette.
struct Layer {
  std::string name;
  int colour;
};

// The magnets' layer of polarity `north` in skew sector `sector` (counted
// from 1 in the file) of a rotor of `sectors` sectors: an unskewed rotor's
// magnets lie on MAGNET_N and MAGNET_S.
std::string magnetLayer(bool north, int sector, int sectors) {
  std::string name = north ? "MAGNET_N" : "MAGNET_S";
  if (sectors > 1) name += "_SECTOR_" + std::to_string(sector + 1);
  return name;
}

std::vector<Layer> layersOf(const Geometry& g) {
  std::vector<Layer> out = {{"STATOR", 8}, {"COPPER", 34}, {"ROTOR", 9}};
  const int sectors = std::max(g.skewSectors, 1);
  for (int k = 0; k < sectors; ++k) {
    out.push_back({magnetLayer(true, k, sectors), 1});
    out.push_back({magnetLayer(false, k, sectors), 5});
  }
  out.push_back({"SHAFT", 7});
  return out;
}

// Appends DXF group pairs (code line, value line) to one growing text.
class DxfWriter {
 public:
  void header() {
    section("HEADER");
    pair(9, "$ACADVER");
    pair(1, "AC1009");
    pair(9, "$INSUNITS");
    pair(70, 4);
    endsec();
  }

  void tables(const std::vector<Layer>& layers) {
    section("TABLES");
    pair(0, "TABLE");
    pair(2, "LAYER");
    pair(70, static_cast<int>(layers.size()));
    for (const Layer& l : layers) {
      pair(0, "LAYER");
      pair(2, std::string_view(l.name));
      pair(70, 0);
      pair(62, l.colour);
      pair(6, "CONTINUOUS");
    }
    pair(0, "ENDTAB");
    endsec();
  }

  void entitiesStart() { section("ENTITIES"); }

  // A closed polyline; fewer than two points draw nothing. `bulges[i]`, where
  // given and not 0, makes the piece from point i to the next a circular arc
  // (tan of a quarter of its angle, positive counter-clockwise).
  void polyline(std::string_view layer, const std::vector<Pt>& points, const std::vector<double>& bulges = {}) {
    if (points.size() < 2) return;
    pair(0, "POLYLINE");
    pair(8, layer);
    pair(66, 1);
    pair(70, 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
      pair(0, "VERTEX");
      pair(8, layer);
      pair(10, points[i].x);
      pair(20, points[i].y);
      if (i < bulges.size() && bulges[i] != 0.0) pair(42, bulges[i]);
    }
    pair(0, "SEQEND");
    pair(8, layer);
  }

  void circle(std::string_view layer, Pt centre, double radius) {
    pair(0, "CIRCLE");
    pair(8, layer);
    pair(10, centre.x);
    pair(20, centre.y);
    pair(40, radius);
  }

  std::string finish() {
    endsec();
    pair(0, "EOF");
    return std::move(text_);
  }

 private:
  void pair(int code, std::string_view value) {
    text_ += std::to_string(code);
    text_ += '\n';
    text_ += value;
    text_ += '\n';
  }
  void pair(int code, int value) { pair(code, std::to_string(value)); }
  // Reals always with six decimals, halves away from zero.
  void pair(int code, double value) { pair(code, formatFixed(value, 6)); }
  void pair(int code, const char* value) { pair(code, std::string_view(value)); }

  void section(const char* name) {
    pair(0, "SECTION");
    pair(2, name);
  }
  void endsec() { pair(0, "ENDSEC"); }

  std::string text_;
};

Pt polar(double r, double a) { return {r * std::cos(a), r * std::sin(a)}; }

Pt rotated(Pt p, double phi) {
  const double c = std::cos(phi);
  const double s = std::sin(phi);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// The stator's surface at the airgap as one closed outline: each slot's hole
// (opening, tips, chamfer, fillets, body) joined to the next by an arc of the
// bore, so that the openings are open and no iron bridges them.
void statorBoreOutline(const Geometry& g, std::vector<Pt>& points, std::vector<double>& bulges) {
  const SlotOutline slot = slotOutline(g);
  const double pitch = 2 * kPi / g.slots;
  const double toothArc = pitch - 2 * slot.halfOpening / slot.rBore;
  for (int i = 0; i < g.slots; ++i) {
    const std::vector<Pt> hole = slot.holePolygon(SlotOutline::centreAngle(i, g.slots));
    points.insert(points.end(), hole.begin(), hole.end());
    bulges.resize(points.size(), 0.0);
    bulges.back() = std::tan(toothArc / 4);
  }
}

// Magnets around the rotor, 2p, counted without int overflow.
std::int64_t magnetCount(const Geometry& g) { return 2 * static_cast<std::int64_t>(g.polePairs); }

std::vector<Pt> rotorOutline(const Geometry& g) {
  const double pitch = 2 * kPi / static_cast<double>(magnetCount(g));
  std::vector<Pt> out;
  out.reserve(361);
  for (int j = 0; j <= 360; ++j) {
    const double a = j * 2 * kPi / 360 - kPi / 2;
    double u = std::fmod(a + kPi / 2 - g.magnetDAxisOffsetRad(), pitch);
    if (u < 0) u += pitch;
    if (u > pitch / 2) u -= pitch;
    out.push_back(polar(g.rotorSurfaceAt(u), a));
  }
  return out;
}

void writeRadialSection(DxfWriter& w, const Geometry& g, int sector) {
  const int last = std::max(g.skewSectors - 1, 0);
  sector = std::clamp(sector, 0, last);
  const double phi = g.skewSectors < 2 ? 0.0 : g.skewAngleMechRad(sector);
  auto turn = [phi](std::vector<Pt> pts) {
    if (phi != 0.0) {
      for (Pt& p : pts) p = rotated(p, phi);
    }
    return pts;
  };
  const Pt centre = phi != 0.0 ? rotated(Pt{}, phi) : Pt{};

  // The stator never turns: the iron as its bore outline and its other
  // circle (an inner rotor's outer edge, an outer rotor's shaft seat), the
  // copper as the slots' conductor regions.
  std::vector<Pt> bore;
  std::vector<double> bulges;
  statorBoreOutline(g, bore, bulges);
  const SlotOutline slot = slotOutline(g);
  if (g.isOuterRotor()) {
    w.polyline("STATOR", bore, bulges);
    w.circle("STATOR", Pt{}, g.rStatorIronIn());
  } else {
    w.circle("STATOR", Pt{}, g.effectiveStatorOuterDmm() / 2);
    w.polyline("STATOR", bore, bulges);
  }
  for (int i = 0; i < g.slots; ++i) w.polyline("COPPER", slot.conductorPolygon(SlotOutline::centreAngle(i, g.slots)));
  w.polyline("ROTOR", turn(rotorOutline(g)));
  w.circle("ROTOR", centre, g.rRotorIronIn());

  // Every skew sector's magnets, each sector on layers of its own, turned by
  // its own angle; an unskewed rotor's once.
  const int sectors = std::max(g.skewSectors, 1);
  const double pitch = 2 * kPi / static_cast<double>(magnetCount(g));
  const std::vector<Pt> magnet = g.magnetSection();
  for (int k = 0; k < sectors; ++k) {
    const double turnK = sectors < 2 ? 0.0 : g.skewAngleMechRad(k);
    for (std::int64_t j = 0; j < magnetCount(g); ++j) {
      const double angle = static_cast<double>(j) * pitch - kPi / 2 + g.magnetDAxisOffsetRad() + turnK;
      std::vector<Pt> pts;
      pts.reserve(magnet.size());
      for (const Pt& p : magnet) pts.push_back(rotated(p, angle));
      w.polyline(magnetLayer(j % 2 == 0, k, sectors), pts);
    }
  }
  w.circle("SHAFT", centre, g.rShaft());
}

// A drawing of more slots and magnets than this would run to gigabytes of
// text; the validation lets such counts through (it never bounds them).
constexpr std::int64_t kMaxDrawnOutlines = 100000;

}  // namespace

std::string exportGeometryDxf(const Geometry& geometry, int sector) {
  if (const auto error = geometry.validationError()) throw GeometryDxfException(*error);
  const double outlines = static_cast<double>(geometry.slots) +
                          static_cast<double>(magnetCount(geometry)) * std::max(geometry.skewSectors, 1);
  if (outlines > static_cast<double>(kMaxDrawnOutlines)) {
    throw GeometryDxfException("Too many slots or poles to draw");
  }
  DxfWriter w;
  w.header();
  w.tables(layersOf(geometry));
  w.entitiesStart();
  writeRadialSection(w, geometry, sector);
  return w.finish();
}

}  // namespace corvane
