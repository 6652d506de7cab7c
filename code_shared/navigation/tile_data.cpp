/*
 * Converts navigation tiles between their stored form and Detour's current layout, which differ by
 * four layer bytes after the tile position and by the version number. On the way in, the header is
 * checked, the bytes are spliced into a dtAlloc buffer, and the result is validated before the
 * caller gets it. Validation goes from counts to section offsets to contents, since each stage
 * reads memory that the one before has shown to lie inside the buffer. The way out only removes
 * the layer and restores the version.
 */
#include "code_shared/navigation/tile_data.h"

#include <cmath>
#include <cstring>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>

namespace nav_tile_data {

constexpr uint32_t kLayerOffset = 16;  // after magic, version, x, y

// Tiles are read by casting raw bytes to these structs, so their sizes are part of the data
// format. A Detour built with 64-bit polygon references, for instance, has a larger dtLink and
// stops here at compile time.
static_assert(sizeof(dtMeshHeader) == kNavStoredHeaderSize + 4);
static_assert(sizeof(dtPoly) == 32 && sizeof(dtLink) == 12 && sizeof(dtPolyDetail) == 12);
static_assert(sizeof(dtBVNode) == 16 && sizeof(dtOffMeshConnection) == 36);

// Byte offsets from the start of the tile; total is the end of the last section and so the exact
// size the tile must have.
struct Layout {
  uint64_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvNodes, offMeshCons, total;
};

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
uint64_t Align4(uint64_t v) { return (v + 3) & ~uint64_t(3); }

// Section offsets as dtNavMesh::addTile computes them.
Layout LayoutOf(const dtMeshHeader& h) {
  // The order of the sections is fixed by Detour. The header takes 100 bytes, so vertices start at
  // 100, and four of them (48 bytes) put the polygons at 148. The sums are 64-bit, so counts that
  // pass the range check cannot wrap them.
  Layout l{};
  uint64_t at = Align4(sizeof(dtMeshHeader));
  l.verts = at;
  at += Align4(uint64_t(h.vertCount) * 3 * sizeof(float));
  l.polys = at;
  at += Align4(uint64_t(h.polyCount) * sizeof(dtPoly));
  l.links = at;
  at += Align4(uint64_t(h.maxLinkCount) * sizeof(dtLink));
  l.detailMeshes = at;
  at += Align4(uint64_t(h.detailMeshCount) * sizeof(dtPolyDetail));
  l.detailVerts = at;
  at += Align4(uint64_t(h.detailVertCount) * 3 * sizeof(float));
  l.detailTris = at;
  at += Align4(uint64_t(h.detailTriCount) * 4);
  l.bvNodes = at;
  at += Align4(uint64_t(h.bvNodeCount) * sizeof(dtBVNode));
  l.offMeshCons = at;
  at += Align4(uint64_t(h.offMeshConCount) * sizeof(dtOffMeshConnection));
  l.total = at;
  return l;
}

// Coordinates beyond this make Detour's squared distances overflow to
// infinity, after which its closest-edge searches find no edge at all.
constexpr float kMaxCoordinate = 1.0e7f;

// Takes the number of floats, not of vertices, and accepts an empty range. The separate isfinite
// test is needed because a NaN compares false with the limit.
bool Finite(const float* v, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxCoordinate) {
      return false;
    }
  }
  return true;
}

// Validates a tile in the current layout; `buffer` is 4-aligned (dtAlloc).
bool Validate(const unsigned char* buffer, uint64_t size, std::string& error) {
  const auto* h = reinterpret_cast<const dtMeshHeader*>(buffer);
  // The base index of the off-mesh polygons is checked along with the counts. The cap of 16777216
  // also keeps the later int sums, such as offMeshBase + offMeshConCount, from overflowing.
  const int32_t counts[] = {h->polyCount,       h->vertCount,       h->maxLinkCount,
                            h->detailMeshCount, h->detailVertCount, h->detailTriCount,
                            h->bvNodeCount,     h->offMeshConCount, h->offMeshBase};
  for (int32_t c : counts) {
    if (c < 0 || c > (1 << 24)) {
      error = "navigation tile: count out of range";
      return false;
    }
  }
  if (h->polyCount < 1 || h->vertCount < 1) {
    error = "navigation tile: no polygons";
    return false;
  }
  // Detour threads its link free list through these slots unchecked: with
  // none it writes before the section and follows a next index read from
  // whatever lies behind it.
  if (h->maxLinkCount < 1) {
    error = "navigation tile: no link slots";
    return false;
  }
  // Must come before any section is touched: only an exact match of the size proves that the
  // pointers formed below stay within the buffer.
  const Layout l = LayoutOf(*h);
  if (l.total != size) {
    error = "navigation tile: size does not match its counts";
    return false;
  }
  // The tile needs a real extent in x and z, but may be flat in y.
  if (!Finite(h->bmin, 3) || !Finite(h->bmax, 3) || !std::isfinite(h->bvQuantFactor) ||
      !std::isfinite(h->walkableHeight) || !std::isfinite(h->walkableRadius) || !std::isfinite(h->walkableClimb) ||
      !(h->bmax[0] > h->bmin[0]) || !(h->bmax[2] > h->bmin[2]) || !(h->bmax[1] >= h->bmin[1])) {
    error = "navigation tile: bad bounds";
    return false;
  }
  // Single-tile meshes are addressed as tile (0, 0); another position could
  // never be found by the queries.
  if (h->x != 0 || h->y != 0 || h->layer != 0) {
    error = "navigation tile: not the single tile";
    return false;
  }
  const auto* verts = reinterpret_cast<const float*>(buffer + l.verts);
  const auto* polys = reinterpret_cast<const dtPoly*>(buffer + l.polys);
  const auto* details = reinterpret_cast<const dtPolyDetail*>(buffer + l.detailMeshes);
  const auto* detailVerts = reinterpret_cast<const float*>(buffer + l.detailVerts);
  const auto* detailTris = buffer + l.detailTris;
  const auto* nodes = reinterpret_cast<const dtBVNode*>(buffer + l.bvNodes);
  const auto* cons = reinterpret_cast<const dtOffMeshConnection*>(buffer + l.offMeshCons);
  if (!Finite(verts, uint64_t(h->vertCount) * 3) || !Finite(detailVerts, uint64_t(h->detailVertCount) * 3)) {
    error = "navigation tile: bad vertex";
    return false;
  }
  // Ground polygons first, then one polygon per off-mesh connection; the
  // detail meshes are indexed by ground polygon.
  if (h->offMeshBase + h->offMeshConCount != h->polyCount || h->detailMeshCount != h->offMeshBase) {
    error = "navigation tile: polygon sections disagree";
    return false;
  }
  for (int32_t i = 0; i < h->polyCount; ++i) {
    const dtPoly& p = polys[i];
    const bool offMesh = i >= h->offMeshBase;
    // Ground polygons have three to DT_VERTS_PER_POLYGON vertices, connections exactly two.
    if (p.getType() != (offMesh ? DT_POLYTYPE_OFFMESH_CONNECTION : DT_POLYTYPE_GROUND) ||
        p.vertCount > DT_VERTS_PER_POLYGON || p.vertCount < (offMesh ? 2 : 3) || (offMesh && p.vertCount != 2)) {
      error = "navigation tile: bad polygon";
      return false;
    }
    for (int32_t j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h->vertCount) {
        error = "navigation tile: polygon vertex out of range";
        return false;
      }
      const uint16_t nei = p.neis[j];
      // Neighbours are stored as index plus one, with 0 for none, so a value equal to polyCount
      // still names the last polygon. With DT_EXT_LINK set the value describes a tile border, not
      // a polygon.
      if (nei != 0 && !(nei & DT_EXT_LINK) && nei > h->polyCount) {
        error = "navigation tile: polygon neighbour out of range";
        return false;
      }
    }
    if (offMesh) {
      continue;
    }
    const dtPolyDetail& d = details[i];
    // Widened to 64 bits, as a huge base plus a small count could wrap in 32 bits and pass.
    if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h->detailVertCount) ||
        uint64_t(d.triBase) + d.triCount > uint64_t(h->detailTriCount)) {
      error = "navigation tile: detail mesh out of range";
      return false;
    }
    // Detour's closest-point search expects every ground polygon to have
    // detail triangles with at least one edge on the polygon's boundary.
    bool boundary = false;
    for (int32_t t = 0; t < d.triCount; ++t) {
      const unsigned char* tri = detailTris + (uint64_t(d.triBase) + t) * 4;
      for (int32_t k = 0; k < 3; ++k) {
        // Indices below the polygon's vertex count name its own corners, the rest its detail
        // vertices: 4 corners and 2 detail vertices allow 0 to 5.
        if (tri[k] >= p.vertCount + d.vertCount) {
          error = "navigation tile: detail triangle out of range";
          return false;
        }
        // The fourth byte holds two flag bits per edge. A value of 4 shifted right by 2 gives 1,
        // which marks the second edge as boundary.
        boundary = boundary || ((tri[3] >> (k * 2)) & DT_DETAIL_EDGE_BOUNDARY) != 0;
      }
    }
    // Also catches a polygon with no detail triangles, since the loop then never sets the flag.
    if (!boundary) {
      error = "navigation tile: polygon without a detail surface";
      return false;
    }
  }
  for (int32_t i = 0; i < h->bvNodeCount; ++i) {
    // A value of zero or more is a leaf's polygon index; a negative one tells the traversal how
    // many nodes to skip. With 3 polygons and 5 nodes, -5 to 2 is accepted.
    if (nodes[i].i >= h->polyCount || nodes[i].i < -h->bvNodeCount || nodes[i].i == INT32_MIN) {
      error = "navigation tile: bounding tree out of range";
      return false;
    }
  }
  for (int32_t i = 0; i < h->offMeshConCount; ++i) {
    const dtOffMeshConnection& c = cons[i];
    // Connection i must belong to polygon offMeshBase + i; pos holds both end points, hence six
    // floats.
    if (c.poly != h->offMeshBase + i || !Finite(c.pos, 6) || !std::isfinite(c.rad)) {
      error = "navigation tile: bad off-mesh connection";
      return false;
    }
  }
  return true;
}

}  // namespace nav_tile_data

unsigned char* NavTileFromStored(const uint8_t* data, uint32_t size, int32_t& outSize, std::string& error) {
  using namespace nav_tile_data;
  if (size < kNavStoredHeaderSize) {
    error = "navigation tile: truncated header";
    return nullptr;
  }
  // Copied out rather than cast, because the input need not be aligned.
  uint32_t magic = 0;
  int32_t version = 0;
  std::memcpy(&magic, data, 4);
  std::memcpy(&version, data + 4, 4);
  if (magic != kNavTileMagic) {
    error = "navigation tile: not navigation data";
    return nullptr;
  }
  if (version != kNavStoredTileVersion) {
    error = "navigation tile: unsupported version";
    return nullptr;
  }
  // Keeps size + 4 within the int32_t of outSize.
  if (size > uint32_t(INT32_MAX) - 4) {
    error = "navigation tile: too large";
    return nullptr;
  }
  const uint32_t converted = size + 4;
  auto* buffer = static_cast<unsigned char*>(dtAlloc(converted, DT_ALLOC_PERM));
  if (buffer == nullptr) {
    error = "navigation tile: out of memory";
    return nullptr;
  }
  // The first 16 bytes stay in place, a zero layer fills bytes 16 to 19, and everything from 16 on
  // moves up by four. A 96-byte header thus becomes 100 bytes.
  std::memcpy(buffer, data, kLayerOffset);
  std::memset(buffer + kLayerOffset, 0, 4);
  std::memcpy(buffer + kLayerOffset + 4, data + kLayerOffset, size - kLayerOffset);
  const int32_t current = DT_NAVMESH_VERSION;
  std::memcpy(buffer + 4, &current, 4);
  // Until this succeeds the buffer belongs to this function, which frees it on failure; outSize is
  // written only on success.
  if (!Validate(buffer, converted, error)) {
    dtFree(buffer);
    return nullptr;
  }
  outSize = int32_t(converted);
  return buffer;
}

// Replaces the contents of out, into which data must not point. On false, out is left as it was.
bool NavTileToStored(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out) {
  using namespace nav_tile_data;
  if (size < sizeof(dtMeshHeader)) {
    return false;
  }
  int32_t version = 0;
  std::memcpy(&version, data + 4, 4);
  if (version != DT_NAVMESH_VERSION) {
    return false;
  }
  out.assign(data, data + kLayerOffset);
  out.insert(out.end(), data + kLayerOffset + 4, data + size);
  const int32_t stored = kNavStoredTileVersion;
  std::memcpy(out.data() + 4, &stored, 4);
  return true;
}
