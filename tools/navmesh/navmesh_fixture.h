#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNavMeshRECAST;

// The shared tactical test ground, built from its text source
// (tests/fixtures/navigation/tactical.navsrc) for the crowd's agent (radius
// 3, height 18, climb 1):
// - a 200 x 200 ground at y 0, area 1, every ground polygon with flag 1;
// - rough ground of area 3 at x 140-190, z 20-60;
// - a building walled 30 high, inside x 61-119, z 61-119, entered only by a
//   doorway 12 wide at x 84-96 in its south wall (z 59-61), whose footprint
//   (z 55-65) is area 4;
// - an island: a plateau x 160-185, z 160-185, 25 high, that no path reaches;
// - a tower x 20-40, z 150-170, 30 high, whose top is reached only by the
//   ladder link kNavTacticalLadderId from (30, 0, 145) to (30, 30, 155).
inline constexpr uint32_t kNavTacticalLadderId = 41;

// The source file's path in the source tree.
std::string NavTacticalFixturePath();
// The navigation data block (the layout of a level's mesh block), built once;
// empty when the build fails.
const std::vector<uint8_t>& NavTacticalFixtureBlock();
// A fresh mesh loaded from a navigation data block; null when it is refused.
std::unique_ptr<CNavMeshRECAST> LoadNavBlock(const std::vector<uint8_t>& block);
// A fresh mesh of the tactical test ground; null when it cannot be built.
std::unique_ptr<CNavMeshRECAST> LoadNavTacticalFixture();
