#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds small navigation meshes with Recast from flat rectangles of floor
// (what is not floor is wall) and writes them in the stored form the
// navigation mesh reads: an unused 32-bit word, the tile's byte count, and
// the tile in Detour's version 6 layout.

struct NavFloorRect {
  float x0 = 0.0f;
  float z0 = 0.0f;
  float x1 = 0.0f;
  float z1 = 0.0f;
  float y = 0.0f;
  uint8_t area = 1;  // 1-63; Recast treats 0 as no floor
};

struct NavLinkSource {
  float start[3] = {};
  float end[3] = {};
  float radius = 1.0f;
  bool bidirectional = true;
  uint32_t userId = 0;
  uint8_t area = 1;
  uint16_t flags = 1;
};

struct NavMeshSource {
  std::vector<NavFloorRect> floors;
  std::vector<NavLinkSource> links;
  float cellSize = 1.0f;
  float cellHeight = 0.5f;
  float agentHeight = 18.0f;
  float agentClimb = 1.0f;
  uint16_t polyFlags = 1;  // written on every ground polygon
};

// The tile in the stored (version 6) layout.
bool BuildNavTile(const NavMeshSource& source, std::vector<uint8_t>& tile, std::string& error);
// The whole navigation data block around a stored tile.
std::vector<uint8_t> MakeNavMeshBlock(const std::vector<uint8_t>& tile, uint32_t leadingWord = 0);

// The shared fixture: a 100 x 100 floor at y 0 (area 1) around a 20 x 60
// block at x 40-60, z 20-80; its strip x 60-100, z 20-80 is area 3; an island
// x 120-140, z 0-20; a platform x 0-20, z 110-130 at y 10 reached only by a
// ladder link (user id kNavFixtureLadderId) from (10, 0, 97) to (10, 10, 113).
inline constexpr uint32_t kNavFixtureLadderId = 77;
NavMeshSource NavFixtureSource();
