/*
 * Checks that contour extraction keeps the edges on the mesh border or between two regions, and
 * that array lengths which disagree with the stated counts shorten the result. Both tests work on
 * a two-triangle unit square: one compares the exact edge order, the other edge counts and node
 * bounds.
 */
#include "logic/mesh_contours.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Two triangles (0,1,2) and (0,2,3) of a unit square sharing the edge 0-2.
MeshData square(std::int32_t regionA, std::int32_t regionB) {
  // Coordinates are x, y pairs per node, followed by three node indices and one region per
  // triangle.
  return MeshData{4, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}, {regionA, regionB}};
}

std::vector<std::pair<int, int>> edges(const MeshContours& c) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < c.count; ++i)
    out.emplace_back(c.nodeA[static_cast<std::size_t>(i)], c.nodeB[static_cast<std::size_t>(i)]);
  return out;
}

TEST(MeshContours, OutlineEdgesInOrderFirstMet) {
  using E = std::vector<std::pair<int, int>>;
  // One region: the shared diagonal is inside, the four sides are the border.
  EXPECT_EQ(edges(MeshContours::from(square(1, 1))), (E{{0, 1}, {1, 2}, {2, 3}, {0, 3}}));
  // Different regions: the diagonal becomes a material boundary.
  const MeshContours mixed = MeshContours::from(square(1, 3));
  // The first triangle yields 0-1, 1-2 and 0-2; the second adds 2-3 and 0-3, its 0-2 being already
  // listed. The closing side 3-0 appears as 0-3, smaller index first.
  EXPECT_EQ(edges(mixed), (E{{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}}));
  EXPECT_EQ(mixed.count, 5);
  EXPECT_EQ(mixed.nodeA.size(), 5u);
}

TEST(MeshContours, ArraysThatDoNotMatchTheCountsAreNeverReadPastTheEnd) {
  struct Case {
    const char* name;
    MeshData mesh;
    int count;
  };
  // A count of 4 means both triangles were used; 3 means one was left out, so the diagonal of the
  // other becomes border.
  const Case cases[] = {
      {"empty", MeshData{}, 0},
      {"no nodes", MeshData{0, 2, {}, {0, 1, 2, 0, 2, 3}, {1, 1}}, 0},
      {"triangles shorter than n_elems", MeshData{4, 5, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}, {1, 1, 1, 1, 1}},
       4},
      {"regions shorter than n_elems", MeshData{4, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3}, {1}}, 3},
      {"node index out of range skips that element",
       MeshData{4, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 9}, {1, 1}}, 3},
      {"negative node index", MeshData{4, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0, -1, 2, 0, 2, 3}, {1, 1}}, 3},
      {"negative counts", MeshData{-4, -2, {}, {}, {}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshContours m = MeshContours::from(c.mesh);
    EXPECT_EQ(m.count, c.count);
    for (int i = 0; i < m.count; ++i) {
      // With nodeA below nodeB, the upper bound on nodeB covers both ends, and no edge joins a
      // node to itself.
      EXPECT_LT(m.nodeA[static_cast<std::size_t>(i)], m.nodeB[static_cast<std::size_t>(i)]);
      EXPECT_LT(m.nodeB[static_cast<std::size_t>(i)], c.mesh.nNodes);
    }
  }
}

}  // namespace
}  // namespace corvane
