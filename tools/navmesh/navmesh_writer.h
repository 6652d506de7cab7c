#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNavMeshRECAST;

// Builds navigation meshes with Recast from triangle geometry, solid boxes
// and walls, and writes them in the stored form the navigation mesh reads:
// an unused 32-bit word, the tile's byte count, and the tile in Detour's
// version 6 layout. The walkable surface keeps the agent's clearance: it is
// shrunk by the agent radius from every wall and edge, and needs the agent's
// height of free space above it.

// A flat rectangle of floor at height y.
struct NavFloorRect {
  float x0 = 0.0f;
  float z0 = 0.0f;
  float x1 = 0.0f;
  float z1 = 0.0f;
  float y = 0.0f;
  uint8_t area = 1;  // 1-63; Recast treats 0 as no floor
};

// A solid prism: a convex quadrilateral footprint (x, z corners in order)
// filled from y0 to y1. Its top is floor of `topArea`, or none when 0.
struct NavSolid {
  float corners[4][2] = {};
  float y0 = 0.0f;
  float y1 = 0.0f;
  uint8_t topArea = 0;
};

// Gives the floor inside a prism (same shape as NavSolid) the area `area`,
// and the polygons of that area that reach into its footprint the extra
// flags `flags` (a closed door's 8, say).
struct NavAreaMark {
  float corners[4][2] = {};
  float y0 = 0.0f;
  float y1 = 0.0f;
  uint8_t area = 1;
  uint16_t flags = 0;
};

// The smallest axis-aligned rectangle (x, z) round a footprint's corners.
void FootprintBounds(const float (&corners)[4][2], float (&low)[2], float (&high)[2]);

struct NavLinkSource {
  float start[3] = {};
  float end[3] = {};
  float radius = 1.0f;
  bool bidirectional = true;
  uint32_t userId = 0;
  uint8_t area = 1;
  uint16_t flags = 1;
};

// The agent every mesh is built for by default: the crowd's agent (radius
// 3, height 18), which climbs steps of up to 1.
inline constexpr float kNavAgentRadius = 3.0f;
inline constexpr float kNavAgentHeight = 18.0f;
inline constexpr float kNavAgentClimb = 1.0f;

struct NavMeshSource {
  // Triangle geometry: x, y, z per vertex; three vertex indices and one area
  // per triangle. Triangles whose slope exceeds maxSlope are not floor.
  std::vector<float> verts;
  std::vector<int32_t> tris;
  std::vector<uint8_t> triAreas;
  std::vector<NavFloorRect> floors;
  std::vector<NavSolid> solids;
  std::vector<NavAreaMark> marks;
  std::vector<NavLinkSource> links;
  float cellSize = 1.0f;
  float cellHeight = 0.5f;
  float agentRadius = kNavAgentRadius;
  float agentHeight = kNavAgentHeight;
  float agentClimb = kNavAgentClimb;
  float maxSlope = 45.0f;  // degrees
  uint16_t polyFlags = 1;  // written on every ground polygon

  // Shapes in terms of the members above.
  void AddTriangle(const float* a, const float* b, const float* c, uint8_t area);
  // An axis-aligned solid box.
  void AddBox(float x0, float y0, float z0, float x1, float y1, float z1, uint8_t topArea);
  // A wall of the given thickness centred on the segment (x0, z0)-(x1, z1).
  void AddWall(float x0, float z0, float x1, float z1, float thickness, float y0, float y1);
  // A sloped strip of floor of the given width from the centre of its low
  // end to the centre of its high end.
  void AddRamp(const float* low, const float* high, float width, uint8_t area);
};

// The tile in the stored (version 6) layout; false with a reason in `error`
// for a source that cannot be built (nothing walkable, too large a grid, a
// failing step).
bool BuildNavTile(const NavMeshSource& source, std::vector<uint8_t>& tile, std::string& error);
// The whole navigation data block around a stored tile.
std::vector<uint8_t> MakeNavMeshBlock(const std::vector<uint8_t>& tile, uint32_t leadingWord = 0);
// A fresh mesh loaded from a navigation data block; null when it is refused.
std::unique_ptr<CNavMeshRECAST> LoadNavBlock(const std::vector<uint8_t>& block);

// The shared query fixture: a 100 x 100 floor at y 0 (area 1) around a
// 20 x 60 block at x 40-60, z 20-80; its strip x 60-100, z 20-80 is area 3;
// an island x 120-140, z 0-20; a platform x 0-20, z 110-130 at y 10 reached
// only by a ladder link (user id kNavFixtureLadderId) from (10, 0, 97) to
// (10, 10, 113). Built without an agent radius, so its edges lie exactly
// where they are drawn.
inline constexpr uint32_t kNavFixtureLadderId = 77;
NavMeshSource NavFixtureSource();
