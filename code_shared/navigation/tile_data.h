#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stored navigation tiles are Detour data of version 6; the Detour we link
// reads version 7, whose header only adds a 32-bit layer after x and y.
inline constexpr uint32_t kNavTileMagic = 0x444E4156;  // 'DNAV'
inline constexpr int32_t kNavStoredTileVersion = 6;
inline constexpr uint32_t kNavStoredHeaderSize = 96;

// Checks a stored tile completely (header, section sizes, every index and
// count the Detour queries follow) and converts it into a buffer allocated
// with dtAlloc that dtNavMesh::init may own. Null, with `error` set, when the
// data are not a sound single tile.
unsigned char* NavTileFromStored(const uint8_t* data, uint32_t size, int32_t& outSize, std::string& error);

// The stored form of a tile in Detour's current layout (the writer's side).
bool NavTileToStored(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out);
