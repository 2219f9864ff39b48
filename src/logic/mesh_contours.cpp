/*
 * Tallies for each undirected edge how many elements use it and whether their region codes agree,
 * then turns the keys of the edges to keep back into node pairs.
 */
#include "logic/mesh_contours.h"

#include <algorithm>
#include <unordered_map>

namespace corvane {

MeshContours MeshContours::from(const MeshData& mesh) {
  MeshContours out;
  if (mesh.nNodes <= 0 || mesh.nElems <= 0) return out;
  const std::int64_t n = mesh.nNodes;
  const std::size_t elems =
      std::min({static_cast<std::size_t>(mesh.nElems), mesh.triangles.size() / 3, mesh.regions.size()});

  struct EdgeUse {
    int uses = 0;
    std::int32_t owner = 0;  // region code, or -1 where regions meet
  };
  std::unordered_map<std::int64_t, EdgeUse> edges;
  std::vector<std::int64_t> order;  // keys in the order they first appeared
  edges.reserve(elems * 2);
  order.reserve(elems * 2);

  for (std::size_t e = 0; e < elems; ++e) {
    const std::int32_t* tri = &mesh.triangles[3 * e];
    if (std::any_of(tri, tri + 3, [&](std::int32_t v) { return v < 0 || v >= mesh.nNodes; })) continue;
    const std::int32_t region = mesh.regions[e];
    for (int j = 0; j < 3; ++j) {
      const std::int64_t a = tri[j];
      const std::int64_t b = tri[(j + 1) % 3];
      // The smaller node leads, so both directions of an edge share one key: with n = 100, 7-3 and
      // 3-7 both give 307, which / and % later split into 3 and 7.
      const std::int64_t key = n * std::min(a, b) + std::max(a, b);
      auto [it, inserted] = edges.try_emplace(key, EdgeUse{0, region});
      if (inserted) order.push_back(key);
      EdgeUse& use = it->second;
      ++use.uses;
      // Once set, -1 stays, since a later element can only write -1 again.
      if (use.owner != region) use.owner = -1;
    }
  }

  // The map's iteration order is unspecified; walking the key list keeps the result repeatable.
  for (const std::int64_t key : order) {
    const EdgeUse& use = edges.at(key);
    if (use.owner == -1 || use.uses == 1) {
      out.nodeA.push_back(static_cast<std::int32_t>(key / n));
      out.nodeB.push_back(static_cast<std::int32_t>(key % n));
    }
  }
  out.count = static_cast<int>(out.nodeA.size());
  return out;
}

}  // namespace corvane
