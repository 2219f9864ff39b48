#include "sector_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "cdt.h"
#include "sector_geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDefaultChamfer = 0.4886921905584123;  // 28 degrees

// Thrown inside a build to abandon it; caught at build_sector_mesh.
struct MeshFail {};

// trunc(v) as an int for a count; fails the build when v is not finite or
// too large to be a sensible count (the size estimate has run before).
int count_of(double v)
{
    if (!(v < 1.0e9)) throw MeshFail{};
    if (!(v > -1.0e9)) throw MeshFail{};
    return static_cast<int>(v);
}

// Open-addressing hash map from a 64-bit key to an int (-1 = absent).
class KeyMap {
public:
    int find(long long key) const
    {
        if (slots_.empty()) return -1;
        for (size_t i = hash(key) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i].value < 0) return -1;
            if (slots_[i].key == key) return slots_[i].value;
        }
    }
    void put(long long key, int value)
    {
        if (2 * (used_ + 1) > slots_.size()) grow();
        size_t i = hash(key) & mask_;
        while (slots_[i].value >= 0 && slots_[i].key != key) i = (i + 1) & mask_;
        if (slots_[i].value < 0) ++used_;
        slots_[i] = {key, value};
    }

private:
    struct Slot { long long key; int value; };
    static size_t hash(long long k)
    {
        unsigned long long z = static_cast<unsigned long long>(k) + 0x9e3779b97f4a7c15ULL;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<size_t>(z ^ (z >> 31));
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        const size_t cap = old.empty() ? 1024 : 2 * old.size();
        slots_.assign(cap, Slot{0, -1});
        mask_ = cap - 1;
        used_ = 0;
        for (const Slot& s : old)
            if (s.value >= 0) put(s.key, s.value);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t used_ = 0;
};

// Points of one build. Adding a point returns the first earlier point within
// the merge tolerance (squared distance <= tol^2), else appends it. A hash
// grid of cells 4 tol wide finds candidates in the 3 x 3 cells around the
// point, so the result equals that of a scan over all points in order.
struct PointList {
    std::vector<double> x, y;
    std::vector<int> next;  // chain of points in the same cell
    KeyMap head;
    double tol = 0;
    double cell = 0;

    // Cells that share a key merely share a chain: the distance test decides.
    static long long cell_key(long long ix, long long iy)
    {
        const unsigned long long k = static_cast<unsigned long long>(ix) * 0x9E3779B97F4A7C15ULL ^
                                     static_cast<unsigned long long>(iy);
        return static_cast<long long>(k);
    }

    int add(double px, double py)
    {
        if (!std::isfinite(px) || !std::isfinite(py)) throw MeshFail{};
        const double fx = std::floor(px / cell), fy = std::floor(py / cell);
        if (!(std::fabs(fx) < 1e15 && std::fabs(fy) < 1e15)) throw MeshFail{};
        const long long ix = static_cast<long long>(fx), iy = static_cast<long long>(fy);
        int best = -1;
        const double t2 = tol * tol;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (int k = head.find(cell_key(ix + dx, iy + dy)); k >= 0; k = next[k]) {
                    const double ex = x[k] - px, ey = y[k] - py;
                    if (ex * ex + ey * ey <= t2 && (best < 0 || k < best)) best = k;
                }
        if (best >= 0) return best;
        const int idx = static_cast<int>(x.size());
        x.push_back(px);
        y.push_back(py);
        const long long key = cell_key(ix, iy);
        next.push_back(head.find(key));
        head.put(key, idx);
        return idx;
    }
};

// Undirected constraint edges, de-duplicated, in order of first addition.
struct EdgeList {
    std::vector<int32_t> pairs;
    KeyMap seen;
    void add(int a, int b)
    {
        if (a == b) return;
        const long long lo = std::min(a, b), hi = std::max(a, b);
        const long long key = (lo << 32) | hi;
        if (seen.find(key) >= 0) return;
        seen.put(key, 1);
        pairs.push_back(static_cast<int32_t>(lo));
        pairs.push_back(static_cast<int32_t>(hi));
    }
};

// Distinct radii: a value within 1e-11 of one present is ignored.
struct RadiusList {
    std::set<double> values;
    void add(double r)
    {
        if (!std::isfinite(r)) return;
        auto it = values.lower_bound(r - 1e-11);
        if (it != values.end() && *it <= r + 1e-11) return;
        values.insert(r);
    }
};

// Everything one build works on.
struct Builder {
    const MachineGeometry& g;
    MachineRadii r;
    PointList pts;
    EdgeList edges;
    RadiusList radii;
    double theta = 0;  // sector angle
    double h = 0;      // mesh size

    explicit Builder(const MachineGeometry& geom) : g(geom) {}

    // Adds a point, first pulled onto the annulus r_min..r_max when an
    // outline of an odd design would reach beyond it: the mesh never leaves
    // the modelled cross-section.
    int add_point(double px, double py)
    {
        const double rad = std::sqrt(px * px + py * py);
        if (rad > r.r_max || rad < r.r_min) {
            const double target = rad > r.r_max ? r.r_max : r.r_min;
            const double ang = std::atan2(py, px);
            px = target * std::cos(ang);
            py = target * std::sin(ang);
        }
        return pts.add(px, py);
    }

    int point_polar(double rad, double ang) { return add_point(rad * std::cos(ang), rad * std::sin(ang)); }

    // Polyline of n + 1 points from (r0, a0) to (r1, a1), radius and angle
    // linear in t = i / n, joined by n constraint edges (n < 1 taken as 1).
    // Both end radii go to the radius list, so that every circle has its
    // own pair of side nodes where it meets the two sides.
    void add_arc(double r0, double a0, double r1, double a1, int n)
    {
        n = std::max(n, 1);
        radii.add(r0);
        radii.add(r1);
        int prev = -1;
        for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            const int k = point_polar(r0 + (r1 - r0) * t, a0 + (a1 - a0) * t);
            if (prev >= 0) edges.add(prev, k);
            prev = k;
        }
    }

    // Chord count of an arc of radius rad and angle phi at mesh size hh:
    // max(1, trunc(|phi| rad / hh + 0.5)), 1 when hh <= 1e-12.
    static int arc_segments(double rad, double phi, double hh)
    {
        if (hh <= 1e-12) return 1;
        return std::max(1, count_of(std::fabs(phi) * rad / hh + 0.5));
    }

    // Closed polygon of points (rad_i, ang_i) with every radius recorded.
    void add_polygon(const double* rad, const double* ang, int m)
    {
        int first = -1, prev = -1;
        for (int i = 0; i < m; ++i) {
            radii.add(rad[i]);
            const int k = point_polar(rad[i], ang[i]);
            if (prev >= 0) edges.add(prev, k);
            if (first < 0) first = k;
            prev = k;
        }
        if (m >= 3) edges.add(prev, first);
    }

    // Slot s: the six-point slot polygon with its chamfered tip and the
    // opening quadrilateral between the tooth tips. Inner-rotor slots open
    // inwards (+), outer-rotor slots outwards (-).
    void add_slot_outline(int s)
    {
        const double q = static_cast<double>(g.slots);
        const double c = (s + 0.5) * r.slot_pitch;
        auto width = [&](double rho) { return std::max(kTwoPi * rho / q - g.tooth_width, 0.0002); };
        const double sign = r.outer_rotor ? -1.0 : 1.0;
        const double rt = r.gap_stator_radius + sign * g.tooth_tip_depth;
        const double rb = r.slot_bottom_radius;
        const double wt = width(rt) / 2.0;
        const double a = std::min(g.slot_opening / 2.0, wt);
        const double beta = g.tip_chamfer_angle > 1e-9 ? g.tip_chamfer_angle : kDefaultChamfer;
        const double hc = std::tan(beta) * (wt - a);
        const double rc = rt + sign * std::min(0.6 * std::fabs(rb - rt), hc);
        const double at = a / std::max(rt, 1e-9);
        const double ac = width(rc) / 2.0 / std::max(rc, 1e-9);
        const double ab = width(rb) / 2.0 / std::max(rb, 1e-9);
        const double rad[6] = {rt, rc, rb, rb, rc, rt};
        const double ang[6] = {c - at, c - ac, c - ab, c + ab, c + ac, c + at};
        add_polygon(rad, ang, 6);
        const double gap = r.gap_stator_radius;
        const double o = (g.slot_opening / 2.0) / std::max(gap, 1e-6);
        const double qrad[4] = {gap, gap, rt, rt};
        const double qang[4] = {c - o, c + o, c + a / rt, c - a / rt};
        add_polygon(qrad, qang, 4);
    }

    // Magnet of pole k with n segments along its top.
    void add_magnet_outline(int k, int n)
    {
        const int size = magnet_outline_size(g, r, n);
        std::vector<double> mx(size), my(size);  // sized for the outline: nothing truncated
        int count = 0;
        magnet_outline(g, r, pole_centre(g, r, k), mx.data(), my.data(), &count, n);
        int first = -1, prev = -1;
        for (int i = 0; i < count; ++i) {
            radii.add(std::sqrt(mx[i] * mx[i] + my[i] * my[i]));
            const int p = add_point(mx[i], my[i]);
            if (prev >= 0) edges.add(prev, p);
            if (first < 0) first = p;
            prev = p;
        }
        if (count >= 3) edges.add(prev, first);
    }

    // Staggered rings of points in the five radial bands (rotor, magnets,
    // airgap, slots and teeth, yoke; outer rotor: the same bands outwards).
    void add_interior_points(int airgap_layers)
    {
        const double hg = (airgap_layers > 1 && g.airgap > 1e-9)
                              ? std::min(h, g.airgap / static_cast<double>(airgap_layers))
                              : h;
        double band[6];
        if (!r.outer_rotor) {
            const double b[6] = {r.inner_radius, r.rotor_surface_radius, r.magnet_outer_radius,
                                 r.gap_stator_radius, r.slot_bottom_radius, r.stator_back_radius};
            std::copy(b, b + 6, band);
        } else {
            const double b[6] = {r.inner_radius, r.slot_bottom_radius, r.gap_stator_radius,
                                 r.gap_stator_radius + g.airgap, r.magnet_outer_radius,
                                 r.rotor_surface_radius};
            std::copy(b, b + 6, band);
        }
        for (int bi = 0; bi < 5; ++bi) {
            const double lo = band[bi], hi = band[bi + 1];
            if (lo + 1e-12 >= hi) continue;
            const bool gap_band =
                !r.outer_rotor
                    ? (lo >= r.magnet_outer_radius - 1e-9 && hi <= r.gap_stator_radius + 1e-9)
                    : (lo >= r.gap_stator_radius - 1e-9 && hi <= r.magnet_outer_radius + 1e-9);
            const double step = gap_band ? hg : h;
            const int n = count_of((hi - lo) / step + 0.5);
            if (n <= 1) continue;
            for (int j = 1; j < n; ++j) {
                const double rho = lo + j * (hi - lo) / n;
                radii.add(rho);
                const int m = step <= 1e-12 ? 1 : std::max(1, count_of(std::fabs(theta) * rho / step + 0.5));
                const double offset = (j % 2 == 1) ? 0.5 : 0.0;
                const double margin = 0.4 * step / rho;
                for (int i = 0; i <= m; ++i) {
                    const double phi = (i + offset) * theta / m;
                    if (phi < margin || phi > theta - margin) continue;
                    const int code = classify_region(g, r, phi, rho, 0.0);
                    if (code == REGION_NONE || code == REGION_VOID) continue;
                    point_polar(rho, phi);
                }
            }
        }
    }
};

// Rough point count of a build, evaluated in floating point before any
// count is formed, so that absurd settings are rejected instead of
// exhausting memory or overflowing an int.
double estimate_points(const MachineGeometry& g, const MachineRadii& r, double theta, double h,
                       double hg, double slots_ps, double poles_ps, double n_m)
{
    const double span = std::fabs(r.r_max - r.r_min) + std::fabs(r.r_max) + std::fabs(r.r_min);
    const double area = std::fabs(theta) * span * span;  // generous bound of the sector's area
    double est = area / (h * h) + 8.0 * std::fabs(theta) * span / h;
    est += std::fabs(theta) * span * std::fabs(g.airgap) / (hg * hg) + std::fabs(g.airgap) / hg;
    est += 12.0 * slots_ps + (poles_ps + 1.0) * (2.0 * n_m + 4.0);
    return est;
}

}  // namespace

long long mesh_gcd(long long a, long long b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const long long t = a % b;
        a = b;
        b = t;
    }
    return a < 1 ? 1 : a;
}

void free_sector_mesh(SectorMesh* m)
{
    if (!m) return;
    std::free(m->x); std::free(m->y); std::free(m->tris); std::free(m->region);
    std::free(m->on_outer_boundary); std::free(m->area); std::free(m->centroid_r);
    std::free(m->centroid_angle); std::free(m->phase); std::free(m->turns_density);
    std::free(m->mag_x); std::free(m->mag_y); std::free(m->dof); std::free(m->dof_sign);
    std::free(m->is_slave);
    *m = SectorMesh{};
}

int build_sector_mesh(const MachineGeometry& geom, int radial_layers, int angular_divisions,
                      int airgap_layers, SectorMesh& mesh, MeshBuildInfo* info)
{
    int32_t* cdt_tris = nullptr;
    try {
        // 1-2. Counts and radii.
        if (geom.slots < 1 || geom.pole_pairs < 1) return 1;
        Builder b(geom);
        if (compute_radii(geom, b.r) != 0) return 1;
        const MachineRadii& r = b.r;
        const double lengths[] = {r.inner_radius, r.gap_stator_radius, r.slot_bottom_radius,
                                  r.stator_back_radius, r.magnet_outer_radius,
                                  r.rotor_surface_radius, r.magnet_chord, r.magnet_half_arc,
                                  geom.airgap, geom.magnet_height, geom.tooth_width,
                                  geom.tooth_tip_depth, geom.slot_opening, geom.magnet_reduction,
                                  geom.tip_chamfer_angle};
        for (double v : lengths)
            if (!std::isfinite(v)) return 1;

        // 3. Periodicity and sizes.
        const long long two_p = 2LL * geom.pole_pairs;
        const long long gg = mesh_gcd(geom.slots, two_p);
        const double theta = kTwoPi / static_cast<double>(gg);
        const long long slots_ps = geom.slots / gg;
        const long long poles_ps = two_p / gg;
        const int anti = (poles_ps % 2 == 1) ? 1 : 0;
        const int layers = radial_layers > 8 ? radial_layers : 40;
        double h = (r.r_max - r.r_min) / layers;
        if (h <= 1e-12) h = 1e-6;
        const double hg = (airgap_layers > 1 && geom.airgap > 1e-9)
                              ? std::min(h, geom.airgap / static_cast<double>(airgap_layers))
                              : h;
        const double alpha = r.magnet_half_arc;
        const double r_ref = r.rotor_surface_radius > 1e-9 ? r.rotor_surface_radius : r.gap_stator_radius;
        const double n_m_real = std::fabs(2.0 * alpha) * r_ref / h + 0.5;
        const double est = estimate_points(geom, r, theta, h, hg, static_cast<double>(slots_ps),
                                           static_cast<double>(poles_ps), n_m_real);
        if (!(est <= MESH_MAX_POINTS)) return 1;
        const int n_m = std::max(6, count_of(n_m_real));
        b.theta = theta;
        b.h = h;
        b.pts.tol = r.stator_back_radius > 0.0 ? 1e-10 * r.stator_back_radius : 1e-11;
        b.pts.cell = 4.0 * b.pts.tol;

        // 4. Boundary polylines.
        const int n_outer = Builder::arc_segments(r.r_max, theta, h);
        const int n_inner = Builder::arc_segments(r.r_min, theta, h);
        b.add_arc(r.r_max, 0.0, r.r_max, theta, n_outer);
        b.add_arc(r.r_min, theta, r.r_min, 0.0, n_inner);
        b.add_arc(r.slot_bottom_radius, 0.0, r.slot_bottom_radius, theta,
                  Builder::arc_segments(r.slot_bottom_radius, theta, h));

        // 5-6. Slots and magnets. The sector holds poles 1 .. 2p/g - 1 whole
        // and parts of pole 0 (centred a quarter pitch before angle 0) and of
        // pole 2p/g (its periodic image, a quarter pitch before Theta); both
        // partial magnets need their outline, or the one near Theta would be
        // meshed without its edges.
        for (long long s = 0; s < slots_ps; ++s) b.add_slot_outline(static_cast<int>(s));
        const long long last_pole = gg > 1 ? poles_ps : poles_ps - 1;
        for (long long k = 0; k <= last_pole; ++k) b.add_magnet_outline(static_cast<int>(k), n_m);

        // 7. Rotor-side circles.
        if (!r.outer_rotor) {
            const int n = Builder::arc_segments(r.rotor_surface_radius, theta, h);
            int prev = -1;
            for (int i = 0; i <= n; ++i) {
                const double phi = theta * i / n;
                double x = 0.0;
                pole_index(geom, r, phi, &x);
                const double rad = magnet_bottom_radius(geom, r, x);
                b.radii.add(rad);
                const int k = b.point_polar(rad, phi);
                if (prev >= 0) b.edges.add(prev, k);
                prev = k;
            }
            b.add_arc(r.magnet_outer_radius, 0.0, r.magnet_outer_radius, theta,
                      Builder::arc_segments(r.magnet_outer_radius, theta, h));
            b.add_arc(r.gap_stator_radius, 0.0, r.gap_stator_radius, theta,
                      Builder::arc_segments(r.gap_stator_radius, theta, h));
        } else {
            const double rg = r.gap_stator_radius + geom.airgap;
            b.add_arc(rg, 0.0, rg, theta, Builder::arc_segments(rg, theta, h));
            b.add_arc(r.magnet_outer_radius, 0.0, r.magnet_outer_radius, theta,
                      Builder::arc_segments(r.magnet_outer_radius, theta, h));
            b.add_arc(r.gap_stator_radius, 0.0, r.gap_stator_radius, theta,
                      Builder::arc_segments(r.gap_stator_radius, theta, h));
        }

        // 8. Interior points.
        b.add_interior_points(airgap_layers);

        // 9. Side nodes: one pair per distinct radius inside the annulus.
        b.radii.add(r.r_min);
        b.radii.add(r.r_max);
        std::vector<int> side0, side1;
        {
            double kept = 0.0;
            bool have = false;
            int prev0 = -1, prev1 = -1;
            const double ct = std::cos(theta), st = std::sin(theta);
            for (double rad : b.radii.values) {
                if (have && rad - kept <= 1e-11) continue;
                kept = rad;
                have = true;
                if (rad < r.r_min - 1e-9 || rad > r.r_max + 1e-9) continue;
                const int i0 = b.pts.add(rad, 0.0);
                const int i1 = b.pts.add(rad * ct, rad * st);
                if (prev0 >= 0) b.edges.add(prev0, i0);
                if (prev1 >= 0) b.edges.add(prev1, i1);
                prev0 = i0;
                prev1 = i1;
                side0.push_back(i0);
                side1.push_back(i1);
            }
        }
        if (side0.empty()) return 1;

        // 10. Triangulation.
        const int n_pts = static_cast<int>(b.pts.x.size());
        const int n_con = static_cast<int>(b.edges.pairs.size() / 2);
        int n_tri = 0, unrecovered = 0;
        if (cdt_triangulate(b.pts.x.data(), b.pts.y.data(), n_pts, b.edges.pairs.data(), n_con,
                            &cdt_tris, &n_tri, &unrecovered) != CDT_OK)
            return 1;

        // 11. Keep the triangles of the sector annulus.
        const double* px = b.pts.x.data();
        const double* py = b.pts.y.data();
        const double min_area = 1e-6 * h * h;
        std::vector<int> kept;
        kept.reserve(n_tri);
        for (int t = 0; t < n_tri; ++t) {
            const int a = cdt_tris[3 * t], bb = cdt_tris[3 * t + 1], c = cdt_tris[3 * t + 2];
            const double ar = std::fabs((px[bb] - px[a]) * (py[c] - py[a]) -
                                        (px[c] - px[a]) * (py[bb] - py[a])) / 2.0;
            if (!(ar >= min_area)) continue;
            const double cx = (px[a] + px[bb] + px[c]) / 3.0, cy = (py[a] + py[bb] + py[c]) / 3.0;
            const double rc = std::sqrt(cx * cx + cy * cy);
            if (rc < r.r_min - 1e-9 || rc > r.r_max + 1e-9) continue;
            double ac = std::atan2(cy, cx);
            if (ac < 0.0) ac += kTwoPi;
            if (ac > theta + 1e-9) continue;
            if (classify_region(geom, r, ac, rc, 0.0) == REGION_VOID) continue;
            kept.push_back(t);
        }
        if (kept.empty()) {
            std::free(cdt_tris);
            return 1;
        }

        // 12. Renumber the used points in point-list order.
        std::vector<int> newnum(n_pts, -1);
        for (int t : kept)
            for (int k = 0; k < 3; ++k) newnum[cdt_tris[3 * t + k]] = 0;
        int nn = 0;
        for (int i = 0; i < n_pts; ++i)
            if (newnum[i] == 0) newnum[i] = nn++;
        const int ne = static_cast<int>(kept.size());

        // 13. Partners: node on side Theta -> node on side 0.
        std::vector<int> partner(nn, -1);
        int pairs = 0;
        for (size_t i = 0; i < side0.size(); ++i) {
            const int m0 = newnum[side0[i]], m1 = newnum[side1[i]];
            if (m0 < 0 || m1 < 0 || m0 == m1) continue;
            if (partner[m1] < 0 && partner[m0] < 0) partner[m1] = m0;
            ++pairs;
        }

        // 14. Record arrays.
        SectorMesh m{};
        m.n_nodes = nn;
        m.n_elems = ne;
        const size_t sn = static_cast<size_t>(nn), se = static_cast<size_t>(ne);
        m.x = static_cast<double*>(std::malloc(sn * sizeof(double)));
        m.y = static_cast<double*>(std::malloc(sn * sizeof(double)));
        m.tris = static_cast<int32_t*>(std::malloc(3 * se * sizeof(int32_t)));
        m.region = static_cast<int32_t*>(std::malloc(se * sizeof(int32_t)));
        m.on_outer_boundary = static_cast<int32_t*>(std::calloc(sn, sizeof(int32_t)));
        m.area = static_cast<double*>(std::malloc(se * sizeof(double)));
        m.centroid_r = static_cast<double*>(std::malloc(se * sizeof(double)));
        m.centroid_angle = static_cast<double*>(std::malloc(se * sizeof(double)));
        m.phase = static_cast<int32_t*>(std::malloc(se * sizeof(int32_t)));
        m.turns_density = static_cast<double*>(std::calloc(se, sizeof(double)));
        m.mag_x = static_cast<double*>(std::calloc(se, sizeof(double)));
        m.mag_y = static_cast<double*>(std::calloc(se, sizeof(double)));
        m.dof = static_cast<int32_t*>(std::malloc(sn * sizeof(int32_t)));
        m.dof_sign = static_cast<double*>(std::malloc(sn * sizeof(double)));
        m.is_slave = static_cast<int32_t*>(std::calloc(sn, sizeof(int32_t)));
        if (!m.x || !m.y || !m.tris || !m.region || !m.on_outer_boundary || !m.area ||
            !m.centroid_r || !m.centroid_angle || !m.phase || !m.turns_density || !m.mag_x ||
            !m.mag_y || !m.dof || !m.dof_sign || !m.is_slave) {
            free_sector_mesh(&m);
            std::free(cdt_tris);
            return 1;
        }
        for (int j = 0; j < ne; ++j)
            for (int k = 0; k < 3; ++k) m.tris[3 * j + k] = newnum[cdt_tris[3 * kept[j] + k]];
        std::free(cdt_tris);
        cdt_tris = nullptr;

        // 15. Coordinates and the Dirichlet nodes of the outer circle.
        for (int i = 0; i < n_pts; ++i) {
            const int k = newnum[i];
            if (k < 0) continue;
            m.x[k] = px[i];
            m.y[k] = py[i];
            m.on_outer_boundary[k] = std::sqrt(px[i] * px[i] + py[i] * py[i]) >= r.r_max - 1e-9 ? 1 : 0;
        }

        // 16. Degrees of freedom.
        int nd = 0;
        for (int i = 0; i < nn; ++i) {
            if (partner[i] >= 0) continue;
            m.dof[i] = nd++;
            m.dof_sign[i] = 1.0;
        }
        for (int i = 0; i < nn; ++i) {
            if (partner[i] < 0) continue;
            m.dof[i] = m.dof[partner[i]];
            m.is_slave[i] = 1;
            m.dof_sign[i] = anti ? -1.0 : 1.0;
        }

        // 17. Scalars.
        const int ang_setting = angular_divisions > 12 ? angular_divisions : 180;
        m.symmetry = static_cast<int32_t>(gg);
        m.radial_layers = layers;
        m.n_dof = nd;
        m.anti_periodic = anti;
        m.angular_divisions = std::max(1, count_of(theta / (kTwoPi / ang_setting) + 0.5));

        // 18. Element data at rotor angle 0.
        for (int j = 0; j < ne; ++j) {
            const int a = m.tris[3 * j], bb = m.tris[3 * j + 1], c = m.tris[3 * j + 2];
            m.area[j] = std::fabs((m.x[bb] - m.x[a]) * (m.y[c] - m.y[a]) -
                                  (m.x[c] - m.x[a]) * (m.y[bb] - m.y[a])) / 2.0;
            const double cx = (m.x[a] + m.x[bb] + m.x[c]) / 3.0;
            const double cy = (m.y[a] + m.y[bb] + m.y[c]) / 3.0;
            m.centroid_r[j] = std::sqrt(cx * cx + cy * cy);
            double ac = std::atan2(cy, cx);
            if (ac < 0.0) ac += kTwoPi;
            if (ac >= kTwoPi) ac -= kTwoPi;
            m.centroid_angle[j] = ac;
            m.region[j] = classify_region(geom, r, ac, m.centroid_r[j], 0.0);
            m.phase[j] = -1;
            if (m.region[j] == REGION_MAGNET) {
                const int k = pole_index(geom, r, wrap_pi(ac), nullptr);
                const double s = (k % 2 == 0) ? 1.0 : -1.0;
                const double psi = geom.magnet_type == 2 ? pole_centre(geom, r, k) : ac;
                m.mag_x[j] = s * std::cos(psi);
                m.mag_y[j] = s * std::sin(psi);
            }
        }

        if (info) {
            info->symmetry = static_cast<int32_t>(gg);
            info->sector_angle = theta;
            info->h = h;
            info->outer_segments = n_outer;
            info->inner_segments = n_inner;
            info->n_points = n_pts;
            info->n_constraints = n_con;
            info->unrecovered = unrecovered;
            info->n_side_pairs = pairs;
        }
        mesh = m;
        return 0;
    } catch (const MeshFail&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    std::free(cdt_tris);
    return 1;
}
