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
  const char* name;
  int colour;
};
constexpr Layer kLayers[] = {
    {"STATOR", 8}, {"COPPER", 34}, {"ROTOR", 9}, {"MAGNET_N", 1}, {"MAGNET_S", 5}, {"SHAFT", 7},
};

int layerColour(std::string_view name) {
  for (const Layer& l : kLayers) {
    if (name == l.name) return l.colour;
  }
  return 7;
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

  void tables() {
    section("TABLES");
    pair(0, "TABLE");
    pair(2, "LAYER");
    pair(70, static_cast<int>(std::size(kLayers)));
    for (const Layer& l : kLayers) {
      pair(0, "LAYER");
      pair(2, l.name);
      pair(70, 0);
      pair(62, layerColour(l.name));
      pair(6, "CONTINUOUS");
    }
    pair(0, "ENDTAB");
    endsec();
  }

  void entitiesStart() { section("ENTITIES"); }

  // A closed polyline; fewer than two points draw nothing.
  void polyline(const char* layer, const std::vector<Pt>& points) {
    if (points.size() < 2) return;
    pair(0, "POLYLINE");
    pair(8, layer);
    pair(66, 1);
    pair(70, 1);
    for (const Pt& p : points) {
      pair(0, "VERTEX");
      pair(8, layer);
      pair(10, p.x);
      pair(20, p.y);
    }
    pair(0, "SEQEND");
    pair(8, layer);
  }

  void circle(const char* layer, Pt centre, double radius) {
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

// Every corner with radius r > 0 becomes a quadratic Bezier arc of seven
// points from A (on the incoming edge) to B (on the outgoing edge); a corner
// with radius 0 stays a single point.
std::vector<Pt> roundedPoly(const std::vector<Pt>& points, const std::vector<double>& radii) {
  std::vector<Pt> out;
  for (const RoundedCorner& c : roundCorners(points, radii)) {
    const Pt a = c.from;
    const Pt p = c.corner;
    const Pt b = c.to;
    out.push_back(a);
    if (c.rounded) {
      for (int j = 1; j <= 6; ++j) {
        const double t = j / 6.0;
        const double u = 1 - t;
        out.push_back({u * u * a.x + 2 * u * t * p.x + t * t * b.x, u * u * a.y + 2 * u * t * p.y + t * t * b.y});
      }
    }
  }
  return out;
}

std::vector<Pt> slotPolygon(const Geometry& g, int i) {
  const SlotOutline slot = slotOutline(g);
  const double theta = SlotOutline::centreAngle(i, g.slots);
  std::vector<Pt> corners;
  for (const SlotCorner& c : slot.corners()) corners.push_back(polar(c.r, c.angle(theta)));
  const std::array<double, 6> radii = slot.cornerRadii();
  return roundedPoly(corners, std::vector<double>(radii.begin(), radii.end()));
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

  w.circle("STATOR", centre, g.effectiveStatorOuterDmm() / 2);
  w.circle("STATOR", centre, g.rStatorIronIn());
  for (int i = 0; i < g.slots; ++i) w.polyline("COPPER", turn(slotPolygon(g, i)));
  w.polyline("ROTOR", turn(rotorOutline(g)));
  w.circle("ROTOR", centre, g.rRotorIronIn());

  const double pitch = 2 * kPi / static_cast<double>(magnetCount(g));
  const std::vector<Pt> magnet = g.magnetSection();
  for (std::int64_t j = 0; j < magnetCount(g); ++j) {
    const double angle = static_cast<double>(j) * pitch - kPi / 2 + g.magnetDAxisOffsetRad();
    std::vector<Pt> pts;
    pts.reserve(magnet.size());
    for (const Pt& p : magnet) pts.push_back(rotated(p, angle));
    w.polyline(j % 2 == 0 ? "MAGNET_N" : "MAGNET_S", turn(std::move(pts)));
  }
  w.circle("SHAFT", centre, g.rShaft());
}

// A drawing of more slots and magnets than this would run to gigabytes of
// text; the validation lets such counts through (it never bounds them).
constexpr std::int64_t kMaxDrawnOutlines = 100000;

}  // namespace

std::string exportGeometryDxf(const Geometry& geometry, int sector) {
  if (const auto error = geometry.validationError()) throw GeometryDxfException(*error);
  if (static_cast<std::int64_t>(geometry.slots) + magnetCount(geometry) > kMaxDrawnOutlines) {
    throw GeometryDxfException("Too many slots or poles to draw");
  }
  DxfWriter w;
  w.header();
  w.tables();
  w.entitiesStart();
  writeRadialSection(w, geometry, sector);
  return w.finish();
}

}  // namespace corvane
