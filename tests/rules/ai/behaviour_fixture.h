/*
 * Makes one object serve as both the brain's control and the world its behaviours query, since
 * GetBehaviourWorld returns the object itself. A test fills the public members first, runs a
 * behaviour, then reads what was recorded: segments, sight targets, posted events and the removal
 * flag. Nothing here clears those records, so they build up over the life of the object.
 */
#pragma once

// A brain control with the level around it: nearby characters the test
// lists, rays against a ray world, path lengths by straight distance unless
// told otherwise, and the cover a test gives each grid point.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "rules/ai/behaviour_world.h"
#include "rules/ai/grid.h"
#include "rules/tactical/combat_ray_caster.h"
#include "tests/rules/ai/brain_fakes.h"
#include "tests/rules/tactical_fixtures/box_nav_mesh.h"
#include "tests/rules/tactical_fixtures/ray_world.h"

namespace ai_test {

// The side is held next to the character because QueryCharacters needs it to work out the relation
// to the asking side.
struct CNearbyEntry {
  Logic::KS::CAINearbyCharacter character;
  int32_t side = 1;
};

class CWorldBrainControl : public CFakeBrainControl, public Logic::KS::CBehaviourWorld {
 public:
  // mesh is set in the body, once navMesh exists. It points into this same object, so a copied
  // control would still refer to the first one's mesh.
  explicit CWorldBrainControl(uint32_t seed = 11) : CFakeBrainControl(seed), caster(rays, {}) { mesh = &navMesh; }

  Logic::KS::CBehaviourWorld* GetBehaviourWorld() override { return this; }

  void QueryCharacters(const CMatVector3& centre, float radius, int32_t side, int32_t relation, uint32_t excludedFlags,
                       std::vector<Logic::KS::CAINearbyCharacter>& out) override {
    // An entry exactly at the radius is kept, and a single shared bit in excludedFlags is enough
    // to drop one. Matches are appended in list order, and whatever out already held stays.
    for (const CNearbyEntry& entry : nearby) {
      if ((entry.character.Position - centre).Length() > radius) continue;
      if (GetSideRelation(entry.side, side) != relation) continue;
      if ((entry.character.StateFlags & excludedFlags) != 0) continue;
      out.push_back(entry.character);
    }
  }
  uint32_t GetOwnStateFlags() override { return ownFlags; }
  float GetThrowRange() override { return throwRange; }
  bool IsSegmentBlocked(int32_t kind, const CMatVector3& from, const CMatVector3& to) override {
    // Recorded before the cast, so blocked and clear segments both show up, in the order they were
    // asked for.
    segments.push_back({from, to});
    return caster.CastCombatSegment(kind, GetCharacterId(), Logic::KS::CCombatRayCaster::kOwnerKindCharacter, from, to);
  }
  float LineOfSightTo(int32_t, const Logic::KS::CPlayerPose& target) override {
    sightTargets.push_back(target);
    return lineOfSight;
  }
  void PostEvent(int32_t kind, float delay) override { postedEvents.push_back({kind, delay}); }
  float GetPathLengthTo(const CMatVector3& point) override {
    // An empty function tests as false, which leaves the straight distance from the player's
    // current position.
    if (pathLength) return pathLength(point);
    return (point - player.position).Length();
  }
  bool IsMagazineBelow(float) override { return magazineLow; }
  void SetPendingRemoval() override { pendingRemoval = true; }
  std::vector<CMatVector3> GetAreaRoute(const Logic::KS::CDefenceArea&) override { return areaRoute; }
  int32_t GetNpcKind() override { return npcKind; }
  int32_t GetBodySize() override { return bodySize; }
  float GetCoverValue(const Logic::KS::CGridPoint& point, int32_t stance) override {
    // Uses find so that a lookup adds no entry; a point and stance without one are worth 0.
    auto found = cover.find({&point, stance});
    return found != cover.end() ? found->second : 0.0f;
  }
  float GetProtectionFrom(const Logic::KS::CGridPoint& point, int32_t stance, const CMatVector3&) override {
    return GetCoverValue(point, stance);
  }

  // Must stay ahead of caster, whose constructor receives it.
  tactical_fixtures::CRayWorld rays;
  Logic::KS::CCombatRayCaster caster;
  tactical_fixtures::CBoxNavMesh navMesh;
  std::vector<CNearbyEntry> nearby;
  uint32_t ownFlags = 0;
  float throwRange = 300.0f;
  std::vector<std::pair<CMatVector3, CMatVector3>> segments;
  std::vector<Logic::KS::CPlayerPose> sightTargets;
  std::vector<std::pair<int32_t, float>> postedEvents;
  std::function<float(const CMatVector3&)> pathLength;
  bool magazineLow = false;
  bool pendingRemoval = false;
  std::vector<CMatVector3> areaRoute;
  int32_t npcKind = 1;
  int32_t bodySize = 1;
  // Keyed by the address of the grid point, so an equal point elsewhere doesn't match, and the
  // points must stay alive and in place while the entries are used.
  std::map<std::pair<const Logic::KS::CGridPoint*, int32_t>, float> cover;
};

// The position goes into both the record and its pose, so a test that later moves one has to move
// the other too. The pose has stance 2 and faces +x.
inline Logic::KS::CAIKnownPlayer Known(int32_t id, int32_t side, const CMatVector3& position, float age) {
  Logic::KS::CAIKnownPlayer record;
  record.Id = id;
  record.Side = side;
  record.Position = position;
  record.Pose = Logic::KS::CPlayerPose(id, position, 2, CMatVector3(1.0f, 0.0f, 0.0f));
  record.Age = age;
  return record;
}

}  // namespace ai_test
