#pragma once

// The NPC groups of a running level: one group per world location of the
// sector, each owning the buildings placed inside the location's area, each
// building owning its guard posts and patrol routes. The level start fills
// the table; the army controller posts characters through it; the combat's
// update moves buildings and groups between sides.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector2.h"
#include "code_shared/math/vector3.h"
#include "engine/logic/path.h"
#include "rules/campaign/ai_army_controller.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/side_relations.h"

class CBaseRandom;
class CNavMesh;

namespace Logic {
class CObject;
}

namespace Logic::KS {

class CBuildingTarget;
class CCombatGroup;
class CLevelMapPlacement;
class CWorldObjectLocation;

// Post kinds: 0 guards and patrols, 1 unused by the level start, 2 militia;
// 3 is "no post" (the roles that never stand at posts).
inline constexpr int32_t kPostKindCount = 3;
inline constexpr int32_t kPostKindNone = 3;
// A post reserved for a character that is still being made.
inline constexpr int32_t kReservedCharacterId = -2147483647 - 1;

// The post kind a role stands at: building defenders at kind 0, militia at
// kind 2, everybody else at none (3).
int32_t GetPostKindOfRole(int32_t role);

// The patrol route of a post (a copy of the level's path, its points snapped
// to the mesh); what a brain's assignment names as its area.
class CDefenceArea : public Logic::CPath {
 public:
  CDefenceArea() = default;
  explicit CDefenceArea(const Logic::CPath& path) : Logic::CPath(path) {}
};

// Where a guard, a militia man or a patrol starts.
struct CGuardPost {
  int32_t Kind = 0;
  std::string Name;
  CPlacement Placement;
  CDefenceArea Route;
  float Distance = 0.0f;
  int32_t AssignedId = -1;
  CCombatGroup* Group = nullptr;
  CBuildingTarget* Building = nullptr;
  int32_t ListIndex = -1;

  bool IsFree() const { return AssignedId == -1; }
};

// Where a named story character is placed.
struct CNamedSpot {
  CPlacement Placement;
  std::string Name;
  int32_t FromPath = 0;
  Logic::CPath Route;
};

// What the map screen draws of a building: its position and 0 held by the
// player's side, 1 contested, 2 held by another side.
struct CBuildingState {
  CMatVector3 Position;
  int32_t Status = 0;
};
static_assert(sizeof(CBuildingState) == 16);

// A building that defenders guard, attackers attack and vehicles pick as
// targets. Made from a level object of layer 7 inside a group's area.
class CBuildingTarget {
 public:
  static constexpr float kNoContest = -1.0f;
  // Seconds of hostile presence after which an unguarded building is lost,
  // and after which any building is lost.
  static constexpr float kUnguardedLossSeconds = 2.0f;
  static constexpr float kGuardedLossSeconds = 120.0f;
  // What the timer holds while friends stand inside with the hostiles.
  static constexpr float kHeldContest = 0.1f;

  // A target standing alone at the position: no object, group or posts.
  explicit CBuildingTarget(const CMatVector3& position);
  // The building made from the level object; the position is already snapped.
  CBuildingTarget(CCombatGroup& group, int32_t index, const Logic::CObject& object, const CMatVector3& position);
  ~CBuildingTarget();

  CBuildingTarget(const CBuildingTarget&) = delete;
  CBuildingTarget& operator=(const CBuildingTarget&) = delete;

  const CMatVector3& GetPosition() const { return Position; }
  // The building's side differs from its group's.
  bool IsLost() const;
  CBuildingState GetState() const;

  // A free post of the kind, the nearest ones far more likely; null when all
  // are taken.
  CGuardPost* PickFreePost(int32_t characterId, CBaseRandom& random, int32_t kind);
  void AssignPostTo(CGuardPost& post, int32_t characterId);
  void ReleaseCharacterPosts(int32_t kind, int32_t characterId);
  // Frees the posts whose characters have left the level, are inactive or
  // dead.
  void ReleaseDeadAssignments(const CCombat& combat);
  // Null for a kind or index out of range.
  CGuardPost* GetPost(int32_t kind, int32_t index) const;
  void CollectPosts(std::vector<CGuardPost*>& out, int32_t kind) const;
  // Into the list of its kind, in front of the first post that is farther
  // away; the building takes ownership.
  void InsertPostSorted(std::unique_ptr<CGuardPost> post);
  // Numbers the posts of every list by their position.
  void NumberPosts();
  // One frame of ownership; true when the side changed.
  bool Update(float seconds, CCombat& combat);

  int32_t Index = 0;
  std::array<std::vector<std::unique_ptr<CGuardPost>>, kPostKindCount> Posts;
  std::array<int32_t, kPostKindCount> Taken{};
  uint8_t HostilePresent = 0;
  uint8_t FriendlyPresent = 0;
  const Logic::CObject* Object = nullptr;
  CMatVector3 Position;
  float Radius = 0.0f;
  CCombatGroup* Group = nullptr;
  int32_t Side = kSidePlayer;
  float ContestTimer = kNoContest;

 private:
  void FreePost(CGuardPost& post);
};

// One world location of the sector during the fight.
class CCombatGroup {
 public:
  CCombatGroup(const CLevelMapPlacement& frame, const CWorldObjectLocation& location);
  ~CCombatGroup();

  CCombatGroup(const CCombatGroup&) = delete;
  CCombatGroup& operator=(const CCombatGroup&) = delete;

  // Null for an index out of range.
  CBuildingTarget* GetBuilding(int32_t index) const;
  // The nearest building passing the filter (straight distance, the first
  // of equal distances); null and 3.4028235e38 when none.
  CBuildingTarget* NearestBuilding(const CMatVector3& point, float& distance, const CSideFilter& filter) const;
  // A free post of the kind at one of the buildings, in a random order of
  // the buildings; null when every building is full.
  CGuardPost* PickPost(int32_t characterId, CBaseRandom& random, int32_t kind);
  void Update(float seconds, CCombat& combat);

  const CWorldObjectLocation* Location;
  int32_t Id;
  CMatVector2 MapPosition;
  CMatVector3 LevelPosition;
  int32_t Side;
  std::vector<std::unique_ptr<CBuildingTarget>> Buildings;
};

// The combat's NPC group table. Made empty, filled once by the level start
// (AddGroup for every location, then AddBuilding, AddPostObject and AddPath
// for the level's objects and paths, then FinishGroups), then used by the
// army controller and updated by the combat every frame.
class CCombatGroupTable : public CCombatGroups {
 public:
  static constexpr float kNoDistance = 3.4028235e38f;
  static constexpr int32_t kNearTries = 30;

  // The generator is the combat's; the mesh may be null (nothing is then
  // snapped). Both outlive the table.
  CCombatGroupTable(CBaseRandom& random, CNavMesh* navMesh);
  ~CCombatGroupTable() override;

  void AddGroup(const CLevelMapPlacement& frame, const CWorldObjectLocation& location);
  // A building for the first group whose area holds the object; nothing
  // outside every area.
  void AddBuilding(const CLevelMapPlacement& frame, const Logic::CObject& object);
  // Guard posts (subtypes 0 and 2) and named spots (subtype 1). A post that
  // finds no building is skipped.
  void AddPostObject(CNavMesh* mesh, const Logic::CObject& object);
  // Patrol posts (second name starting with "patrol", any case) and named
  // spots; a path without points makes nothing.
  void AddPath(CNavMesh* mesh, const Logic::CPath& path);
  void FinishGroups();

  CCombatGroup* FindGroup(int32_t id) const;
  // 6 when there is no such group.
  int32_t GetGroupSide(int32_t id) const;
  // A random reachable point near a random building of the group; false for
  // an unknown group or one without buildings.
  bool RandomPositionNear(int32_t groupId, CPlacement& out);
  CBuildingTarget* NearestBuilding(const CMatVector3& point, float& distance, const CSideFilter& filter) const;
  // A free post of the role's kind in the group; null for a role without
  // posts, an unknown group or full buildings.
  CGuardPost* AssignPost(int32_t characterId, int32_t role, int32_t groupId);
  // Does nothing for an unknown group or building.
  void ReleasePost(int32_t groupId, int32_t buildingIndex, int32_t kind, int32_t characterId);
  void Update(float frameTime, CCombat& combat) override;
  void CollectBuildingStates(std::vector<CBuildingState>& out) const;

  const std::vector<std::unique_ptr<CCombatGroup>>& GetGroups() const { return Groups; }
  const std::vector<CNamedSpot>& GetNamedSpots() const { return NamedSpots; }
  CBaseRandom& GetRandom() const { return *Random; }
  CNavMesh* GetNavMesh() const { return NavMesh; }

 private:
  std::vector<std::unique_ptr<CCombatGroup>> Groups;
  std::vector<CNamedSpot> NamedSpots;
  CBaseRandom* Random;
  CNavMesh* NavMesh;
};

// Snaps with the narrow search box, then the wide one; a point neither finds
// stays where it was.
void SnapPointToNavMesh(CNavMesh* mesh, CMatVector3& point, int32_t preset);

}  // namespace Logic::KS
