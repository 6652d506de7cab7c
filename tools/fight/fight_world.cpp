/*
 * Builds a list of ray shapes in two parts: static boxes from the navigation source, laid down
 * once at construction, then a tail of character spheres that is thrown away and rebuilt on each
 * refresh. Rays therefore meet characters where they stood at the last RefreshBodies, while
 * IsLineClear looks at the building boxes alone.
 */
#include "tools/fight/fight_world.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rules/campaign/combat.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/shot_hits.h"
#include "rules/tactical/tactical_character.h"

namespace Kit::Fight {

using namespace Logic::KS;

namespace {

constexpr float kEyeHeight = 16.0f;
constexpr float kChestHeight = 11.0f;

}  // namespace

CMatVector3 EyePoint(const CTacticalCharacter& character) {
  return character.GetPosition() + CMatVector3(0.0f, kEyeHeight, 0.0f);
}

CMatVector3 ChestPoint(const CPlayer& character) {
  return character.GetPosition() + CMatVector3(0.0f, kChestHeight, 0.0f);
}

CFightRays::CFightRays(const NavMeshSource& source) {
  for (const NavSolid& solid : source.solids) {
    // The bounds start inverted so that the first corner replaces them; a corner holds x and then
    // z.
    CMatVector3 low(std::numeric_limits<float>::max(), solid.y0, std::numeric_limits<float>::max());
    CMatVector3 high(-std::numeric_limits<float>::max(), solid.y1, -std::numeric_limits<float>::max());
    for (const auto& corner : solid.corners) {
      low.x = std::min(low.x, corner[0]);
      low.z = std::min(low.z, corner[1]);
      high.x = std::max(high.x, corner[0]);
      high.z = std::max(high.z, corner[1]);
    }
    AddBox(low, high, kGroupBuilding);
  }
  // Each floor becomes a slab one unit thick with its top at floor.y; min and max accept corners
  // in either order.
  for (const NavFloorRect& floor : source.floors) {
    AddBox(CMatVector3(std::min(floor.x0, floor.x1), floor.y - 1.0f, std::min(floor.z0, floor.z1)),
           CMatVector3(std::max(floor.x0, floor.x1), floor.y, std::max(floor.z0, floor.z1)), kGroupTerrain);
  }
  // Must follow the last static box, since RefreshBodies cuts the list back to this length.
  m_staticCount = GetShapes().size();
}

void CFightRays::RefreshBodies(const CCombat& combat) {
  std::vector<CShape>& shapes = GetShapes();
  shapes.resize(m_staticCount);
  for (const auto& [id, player] : combat.GetPlayers()) {
    const auto* character = dynamic_cast<const CTacticalPlayer*>(player.get());
    if (character == nullptr || !player->IsActive()) continue;
    const CPlayerPose pose = character->MakePose();
    for (int32_t zone = 0; zone < 4; ++zone) {
      CShape& sphere = AddSphere(pose.GetHitZonePoint(zone), kZoneRadius, kGroupCharacter);
      // The id fills the low 24 bits and the zone the top eight: id 5, zone 2 gives 0x02000005.
      sphere.ownerWord = (static_cast<uint32_t>(id) & 0x00FFFFFFu) | (static_cast<uint32_t>(zone) << 24);
    }
  }
}

bool CFightRays::IsLineClear(const CMatVector3& from, const CMatVector3& to) {
  const CMatVector3 line = to - from;
  const float length = line.Length();
  // Coinciding points count as clear, which also avoids dividing by zero below; the negated test
  // catches NaN too.
  if (!(length > 0.0f)) return true;
  CCombatRayHit hit;
  return !Raycast(hit, from, line * (1.0f / length), 1u << kGroupBuilding, length, true);
}

}  // namespace Kit::Fight
