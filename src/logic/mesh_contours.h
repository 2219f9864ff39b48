#pragma once
// The triangle edges that outline the regions of a mesh: material boundaries
// and the border of the meshed sector. Built once per result; the field
// painter draws each edge as a segment between its two nodes.
#include <cstdint>
#include <vector>

#include "models/simulation_result.h"

namespace corvane {

struct MeshContours {
  std::vector<std::int32_t> nodeA;  // smaller node index of each edge
  std::vector<std::int32_t> nodeB;  // larger node index of each edge
  int count = 0;                    // number of edges; both arrays have this length

  friend bool operator==(const MeshContours&, const MeshContours&) = default;

  // The outline edges of `mesh` in the order they are first met, element by
  // element and edge by edge. An edge is an outline edge when elements of
  // different region codes share it or when only one element has it.
  // Elements that the arrays do not fully describe (triangles or regions
  // shorter than nElems asks for, a node index outside 0 .. nNodes-1) are left
  // out rather than read past the end or confused with another edge.
  static MeshContours from(const MeshData& mesh);
};

}  // namespace corvane
