#include "logic/field_loss_reading.h"

#include <algorithm>

#include "models/numeric.h"

namespace corvane::field_loss_parts {

namespace {

// Semi-axes of the ellipse traced by Re[(X, Y) e^{i w t}].
void ellipseAxes(Complex x, Complex y, double& major, double& minor) {
  const double m = std::norm(x) + std::norm(y);
  // |x^2 + y^2| without hypot's overflow care: the phasors are a few tesla.
  const Complex q = x * x + y * y;
  const double d = std::sqrt(std::norm(q));
  major = std::sqrt(std::max((m + d) / 2.0, 0.0));
  minor = std::sqrt(std::max((m - d) / 2.0, 0.0));
}

// Below this semi-axis a harmonic's loss is negligible against the rest.
constexpr double kNegligibleT = 1e-6;

}  // namespace

RegionFlux FluxTally::result() {
  double total = 0;
  for (const auto& p : peaks) total += p.second;
  double peak = 0;
  if (!peaks.empty()) {
    // Highest first; the peak is the value at which the elements above it
    // first cover the share. Ties in |B| are broken by area so the order
    // does not depend on the sort.
    std::sort(peaks.begin(), peaks.end(), [](const auto& x, const auto& y) { return x > y; });
    const double share = kPeakAreaShare * total;
    double covered = 0;
    peak = peaks.back().first;
    for (const auto& p : peaks) {
      covered += p.second;
      if (covered >= share) {
        peak = p.first;
        break;
      }
    }
  }
  return {peak, area > 0 ? sum / area : 0.0};
}

void seriesPhasors(const Dft& dft, const double* x, bool halfWave, double* work) {
  const std::size_t w = dft.width();
  if (halfWave)
    dft.halfWavePhasors(x, work, work + w);
  else
    dft.phasors(x, work, work + w);
}

void addEllipseTerms(const Dft& dft, const double* bx, const double* by, double area, std::vector<EllipseTerm>& out,
                     std::vector<double>& work) {
  const std::size_t w = dft.width();
  work.resize(4 * w);
  const bool halfWave = dft.halfWave(bx) && dft.halfWave(by);
  double* x = work.data();
  double* y = x + 2 * w;
  seriesPhasors(dft, bx, halfWave, x);
  seriesPhasors(dft, by, halfWave, y);
  for (std::size_t h = 0; h < static_cast<std::size_t>(dft.orders()); ++h) {
    double major = 0, minor = 0;
    ellipseAxes({x[h], x[w + h]}, {y[h], y[w + h]}, major, minor);
    if (major < kNegligibleT) continue;
    out.push_back({area, static_cast<int>(h + 1), major, minor});
  }
}

bool consistent(const SolvedField& f) {
  if (f.nSteps < 1 || f.nElems < 1 || f.nNodes < 3 || f.sectors.empty() || f.symmetry < 1) return false;
  const auto ne = static_cast<std::size_t>(f.nElems), nn = static_cast<std::size_t>(f.nNodes),
             ns = static_cast<std::size_t>(f.nSteps);
  if (f.nodesXyM.size() != 2 * nn || f.tris.size() != 3 * ne || f.regions.size() != ne || f.magnetPole.size() != ne)
    return false;
  for (std::int32_t t : f.tris)
    if (t < 0 || static_cast<std::size_t>(t) >= nn) return false;
  for (const SolvedSkewSector& s : f.sectors)
    if (s.bx.size() != ns * ne || s.by.size() != ns * ne || s.az.size() != ns * nn || !std::isfinite(s.rotorOffsetRad))
      return false;
  return true;
}

static double triangleArea(const SolvedField& f, std::size_t e) {
  const Corners p = cornersOf(f, e);
  return 0.5 * std::fabs((p.x[1] - p.x[0]) * (p.y[2] - p.y[0]) - (p.x[2] - p.x[0]) * (p.y[1] - p.y[0]));
}

LossReading::LossReading(const SolvedField& field)
    : f(field),
      ne(static_cast<std::size_t>(field.nElems)),
      S(field.nSteps),
      nSkew(static_cast<double>(field.sectors.size())),
      g(static_cast<double>(field.symmetry)),
      area(ne),
      nR(rotorFieldPeriods(field.polePairs, field.symmetry, field.antiPeriodic)),
      n(nR * S),
      dft(n),
      sectorAngle(2.0 * kPi / g),
      stepAngle(2.0 * kPi / static_cast<double>(std::max(field.polePairs, 1)) / static_cast<double>(S)),
      locator(field) {
  for (std::size_t e = 0; e < ne; ++e) area[e] = triangleArea(f, e);
}

}  // namespace corvane::field_loss_parts
