// Constrained Delaunay triangulation of a planar point set.
//
// cdt_triangulate builds the Delaunay triangulation by incremental
// (Bowyer-Watson) insertion in point-index order, forces every constraint
// segment into it, then runs Lawson flips that restore the Delaunay property
// everywhere except across constraints.
//
// Pre-conditions: coordinates finite; distinct points (an exact duplicate of
// an earlier point is left out of every triangle).
// Post-conditions on success: every triangle references points 0..n-1 only;
// the triangles tile the convex hull of the points used; every constraint
// whose segment meets no other point and crosses no later constraint is an
// edge of the result. A constraint that passes through another point is
// recovered as the chain of its pieces. Orientation of the output triangles
// is not fixed: consumers take absolute areas.
//
// Triangle numbering in diagrams below: vertices v0, v1, v2 counter-clockwise,
// neighbour i lies across the edge opposite vertex i.
//
//          v2
//         /  \  .
//     n1 /    \ n0
//       /      \  .
//     v0 ------ v1
//          n2
#pragma once

#include <cstdint>

// Result codes of the triangulation family.
enum CdtResult : int {
  CDT_OK = 0,
  CDT_FAIL = 1,       // fewer than 3 points, allocation failure, or no triangle
  CDT_CANCELLED = 2,  // the caller's poll asked to stop (nothing handed out)
};

// Units of work between two polls of CdtControl::poll.
constexpr int64_t CDT_POLL_WORK = 65536;

// Progress and effort of one triangulation: a poll through which the caller
// may end it, and the work done, counted in triangle visits (a step of a
// point-location or edge walk, an in-circle test of a cavity or of the
// exhaustive search, a step around a vertex, an apex test of a re-
// triangulated cavity, a flip candidate). Every loop of the triangulation
// counts its visits, so the count bounds its running time by the input's
// shape alone. Owned by the caller; the triangulation keeps no reference
// after it returns.
struct CdtControl {
  // Called with `user` each time the work passes another CDT_POLL_WORK
  // units; a non-zero answer ends the triangulation with CDT_CANCELLED.
  // Null: never called.
  int32_t (*poll)(void* user) = nullptr;
  void* user = nullptr;
  int64_t work = 0;       // out: triangle visits
  int32_t polls = 0;      // out: calls of poll
  int32_t cancelled = 0;  // out: 1 when a poll asked to stop
};

// 1 when (px, py) lies strictly inside the circumcircle of triangle a, b, c
// (either orientation): R^2 - R^2 * 1e-12 > d^2 with the circumcentre from
// the closed formula. A degenerate triangle (|D| < 1e-20) gives 0.
int cdt_in_circumcircle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py);

// Delaunay triangulation of n points by Bowyer-Watson insertion in index
// order, inside a super-triangle of size 20 x 3 x the largest point radius.
// Each insertion finds its cavity by walking to the point and growing across
// neighbours whose circumcircle contains it, so it costs O(cavity) instead
// of a scan of all triangles. On success *tris (3 x *count node indices, CCW,
// std::malloc'd, owned by the caller, release with std::free) holds every
// triangle free of super vertices. Returns CDT_OK or CDT_FAIL (nothing
// handed out).
CdtResult cdt_bowyer_watson(const double* x, const double* y, int n, int32_t** tris, int* count);

// Lawson flip passes over tris (3 x count, rewritten in place): up to 80
// passes; in each, every interior edge that is not a constraint, whose two
// triangles were not flipped yet in this pass, whose quadrilateral is
// strictly convex and whose opposite node b lies strictly inside the
// circumcircle of (p, a, q) is flipped. Ends after a pass without flips.
// Edge records with equal keys are ordered by their opposite node, so the
// outcome does not depend on the order of the triangles in the list.
// `control` (may be null) counts the candidates and is polled; a cancel
// leaves the triangles valid, with the flips made so far.
void cdt_flip_pass(int32_t* tris, int count, const double* x, const double* y, const int32_t* edges, int n_edges,
                   CdtControl* control = nullptr);

// Full constrained triangulation: insertion, recovery of each constraint
// pair (edges[2i], edges[2i+1]) in list order (pairs with an index outside
// [0, n) or equal ends are skipped), one flip pass. On success *tris
// (std::malloc'd, owned by the caller) and *count receive the triangles.
// *unrecovered (may be null) receives the number of constraints that are
// not edges of the result, whole or as their pieces: those that could not
// be forced in (degenerate input) and those cut by a later constraint that
// crosses them. Crossing constraints are not split: the later one wins.
// `control` (may be null) receives the work and is polled in every loop
// (insertion, constraint recovery, flips); CDT_CANCELLED when its poll
// asked to stop, with nothing handed out.
CdtResult cdt_triangulate(const double* x, const double* y, int n, const int32_t* edges, int n_edges, int32_t** tris,
                          int* count, int* unrecovered = nullptr, CdtControl* control = nullptr);
