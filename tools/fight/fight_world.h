#pragma once

// What the headless fight puts in place of the physics scene's rays: the
// level's solids from its navigation source plus a sphere per hit zone of
// every living character.
#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tools/navmesh/navmesh_writer.h"

namespace Kit::Fight {

using Logic::KS::CCombat;
using Logic::KS::CTacticalCharacter;

// The static solids of a navigation source as boxes (each solid by its
// bounding box, so the level keeps its walls square to the axes), the ground
// as terrain, and the characters' hit spheres, which RefreshBodies moves to
// the characters' poses once a frame.
class CFightRays : public tactical_fixtures::CRayWorld {
 public:
  static constexpr float kZoneRadius = 2.5f;
  explicit CFightRays(const NavMeshSource& source);
  void RefreshBodies(const CCombat& combat);
  // No static solid between the two points.
  bool IsLineClear(const CMatVector3& from, const CMatVector3& to);

 private:
  size_t m_staticCount = 0;
};

// Where a character looks from and what it aims at on another.
CMatVector3 EyePoint(const CTacticalCharacter& character);
CMatVector3 ChestPoint(const Logic::KS::CPlayer& character);

}  // namespace Kit::Fight
