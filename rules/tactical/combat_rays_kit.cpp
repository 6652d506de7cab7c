/*
 * Answers the combat's ray queries from the physics kit's scene and turns the kit's hits into
 * combat hit records. Both casts end in the same conversion, so plain and filtered queries fill a
 * record alike. The filtered cast also hands the kit a filter object that lives only for that
 * call.
 */
#include "rules/tactical/combat_rays_kit.h"

#include "code_shared/physics/actor.h"
#include "code_shared/physics/main.h"

namespace Logic::KS {

namespace {

constexpr uint32_t kKitOwnerIdMask = 0x00FFFFFFu;

// Clears the record before anything else, so a miss leaves no values from an earlier cast. A hit
// without an actor gets owner word 0.
bool Convert(const CPskRayHit& kit, CCombatRayHit& hit) {
  hit = CCombatRayHit{};
  if (!kit.m_hit) return false;
  hit.hit = true;
  hit.point = kit.m_point;
  hit.normal = kit.m_normal;
  hit.distance = kit.m_distance;
  hit.surface = kit.m_materialValue;
  hit.group = static_cast<int16_t>(kit.m_shapeGroup);
  hit.ownerWord = kit.m_actor != nullptr ? static_cast<uint32_t>(kit.m_actor->m_userValue) : 0u;
  return true;
}

// Drops the hits of one owner: its collision group and the id in the low
// bits of its user value.
class CExclusion final : public CPskRayFilter {
 public:
  CExclusion(int32_t group, int32_t id) : m_group(group), m_id(id) {}
  // Only the low 24 bits are compared: user value 0x03000007 counts as id 7. A negative id
  // therefore matches no actor.
  bool Accept(uint16_t actorGroup, int32_t actorUserValue) override {
    return !(static_cast<int32_t>(actorGroup) == m_group &&
             static_cast<int32_t>(static_cast<uint32_t>(actorUserValue) & kKitOwnerIdMask) == m_id);
  }

 private:
  int32_t m_group;
  int32_t m_id;
};

}  // namespace

bool CCombatRaysKit::Raycast(CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction,
                             uint32_t groupMask, float length, bool staticOnly) {
  return Convert(m_main.Raycast(origin, direction, groupMask, length, staticOnly), hit);
}

bool CCombatRaysKit::RaycastPassing(CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction,
                                    uint32_t groupMask, float length, uint32_t passFlags, int32_t excludedGroup,
                                    int32_t excludedId) {
  CExclusion exclusion(excludedGroup, excludedId);
  // A negative group passes no filter at all, so no owner is excluded whatever the id.
  CPskRayFilter* filter = excludedGroup >= 0 ? &exclusion : nullptr;
  // A hit counts unless its material carries every pass-through flag; with
  // no flags every material counts.
  const CPskRayHit kit =
      passFlags != 0
          ? m_main.RaycastFiltered(origin, direction, groupMask, length, false, passFlags, passFlags, false, filter)
          : m_main.RaycastFiltered(origin, direction, groupMask, length, false, 0, 0, true, filter);
  return Convert(kit, hit);
}

}  // namespace Logic::KS
