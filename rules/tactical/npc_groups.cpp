/*
 * Keeps a level's groups of buildings, hands out their guard posts and moves buildings and groups
 * between sides. Setup has a fixed order: groups, buildings, then post objects and paths, and
 * FinishGroups last, because a building looks for its group, a post for its nearest building, and
 * assignment needs the posts numbered. A taken post is recorded twice, as an id in the post and as
 * a count per kind in its building, and the two must change together. On update, a group first
 * updates its buildings, then derives its own side from theirs.
 */
#include "rules/tactical/npc_groups.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh.h"
#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_location.h"

namespace Logic::KS {

namespace npc_groups_detail {

// Presets and search boxes of the mesh look-ups.
constexpr int32_t kPostPreset = 1;
constexpr int32_t kBuildingPreset = 4;
constexpr int32_t kSeededPreset = 5;
constexpr int32_t kNarrowExtents = 2;
constexpr int32_t kWideExtents = 4;
constexpr int32_t kBuildingExtents = 10;
constexpr uint32_t kFlagDowned = CWorldCharacter::kFlagDowned;
constexpr uint32_t kFlagDead = CWorldCharacter::kFlagDead;
constexpr float kFullTurn = 6.2831855f;
// The roles that stand at posts.
constexpr int32_t kRoleBuildingDefender = 1;
constexpr int32_t kRoleMilitia = 5;

// The offset turned about the vertical axis by the heading.
CMatVector3 TurnAboutVertical(const CMatVector3& offset, float heading) {
  // A quarter turn takes (10, 0, 0) to (0, 0, 10); the height is kept.
  const float c = std::cos(heading);
  const float s = std::sin(heading);
  return CMatVector3(offset.x * c - offset.z * s, offset.y, offset.x * s + offset.z * c);
}

// Compares the first six letters without regard to ASCII case: "Patrol_03" matches, "pat" is too
// short. What follows the prefix is ignored.
bool IsPatrolName(const std::string& name) {
  static constexpr char kPatrol[] = "patrol";
  if (name.size() < 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    char ch = name[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch != kPatrol[i]) return false;
  }
  return true;
}

bool IsValidKind(int32_t kind) { return kind >= 0 && kind < kPostKindCount; }

}  // namespace npc_groups_detail

using namespace npc_groups_detail;

// Role 1 gets posts of kind 0 and role 5 those of kind 2; other roles get no post.
int32_t GetPostKindOfRole(int32_t role) {
  if (role == kRoleBuildingDefender) return 0;
  if (role == kRoleMilitia) return 2;
  return kPostKindNone;
}

// The narrow box goes first so that a close match wins, and the wide one is tried when it fails.
// Working on a copy leaves the point as it was when both fail or there is no mesh.
void SnapPointToNavMesh(CNavMesh* mesh, CMatVector3& point, int32_t preset) {
  if (mesh == nullptr) return;
  CMatVector3 snapped = point;
  if (mesh->SnapPointBySize(snapped, preset, kNarrowExtents)) {
    point = snapped;
    return;
  }
  snapped = point;
  if (mesh->SnapPointBySize(snapped, preset, kWideExtents)) point = snapped;
}

// ---------------------------------------------------------------------------
// CBuildingTarget

CBuildingTarget::CBuildingTarget(const CMatVector3& position) : Position(position) {}

// The radius is the length of the extents: (3, 4, 12) gives 13. Group and object are kept as plain
// pointers and must outlive the building; the side starts as the group's and may drift from it
// later.
CBuildingTarget::CBuildingTarget(CCombatGroup& group, int32_t index, const Logic::CObject& object,
                                 const CMatVector3& position)
    : Index(index), Object(&object), Position(position), Radius(std::sqrt(object.extents.LengthSquared())),
      Group(&group), Side(group.Side) {}

CBuildingTarget::~CBuildingTarget() = default;

bool CBuildingTarget::IsLost() const { return Group != nullptr && Side != Group->Side; }

// A running contest takes precedence over the owner: status 1 is reported even for a building that
// isn't the player's. A quiet building of the player keeps the default status.
CBuildingState CBuildingTarget::GetState() const {
  CBuildingState state;
  state.Position = Position;
  if (ContestTimer > 0.0f) {
    state.Status = 1;
  } else if (Side != kSidePlayer) {
    state.Status = 2;
  }
  return state;
}

CGuardPost* CBuildingTarget::PickFreePost(int32_t characterId, CBaseRandom& random, int32_t kind) {
  if (!IsValidKind(kind)) return nullptr;
  const auto& list = Posts[static_cast<size_t>(kind)];
  // The free posts are counted from Taken, not by a walk through the list, which is why that count
  // must match the posts.
  const int32_t freeCount = static_cast<int32_t>(list.size()) - Taken[static_cast<size_t>(kind)];
  if (freeCount <= 0) return nullptr;
  const float u = random.NextFloat();
  // The fourth power favours low numbers, and with the list sorted by distance these are the
  // nearest free posts. With 11 free, u = 0.5 gives 0.625 and so post 0, while u = 0.9 gives 6.56
  // and post 6. The factor of one less than the count keeps the result in range.
  const float product = u * u * u * u * static_cast<float>(freeCount - 1);
  const int32_t wanted = static_cast<int32_t>(product);
  int32_t number = 0;
  for (const auto& post : list) {
    if (!post->IsFree()) continue;
    if (number == wanted) {
      AssignPostTo(*post, characterId);
      return post.get();
    }
    ++number;
  }
  return nullptr;
}

// Finds the post in the building's own list by its index, so NumberPosts must have run. The count
// changes only when a post goes from free to taken or back: handing a taken post to another
// character leaves it alone. An id of -1 frees the post.
void CBuildingTarget::AssignPostTo(CGuardPost& post, int32_t characterId) {
  if (!IsValidKind(post.Kind)) return;
  const auto kind = static_cast<size_t>(post.Kind);
  if (post.ListIndex < 0 || post.ListIndex >= static_cast<int32_t>(Posts[kind].size())) return;
  CGuardPost& target = *Posts[kind][static_cast<size_t>(post.ListIndex)];
  if (target.IsFree() && characterId != -1) {
    ++Taken[kind];
  } else if (!target.IsFree() && characterId == -1) {
    --Taken[kind];
  }
  target.AssignedId = characterId;
}

// The post must be taken and of a valid kind, because the count is lowered without a check; the
// callers here test that first.
void CBuildingTarget::FreePost(CGuardPost& post) {
  post.AssignedId = -1;
  --Taken[static_cast<size_t>(post.Kind)];
}

void CBuildingTarget::ReleaseCharacterPosts(int32_t kind, int32_t characterId) {
  if (!IsValidKind(kind)) return;
  for (const auto& post : Posts[static_cast<size_t>(kind)]) {
    // The test for a free post keeps an id of -1 from matching unassigned posts and lowering the
    // count.
    if (post->AssignedId == characterId && !post->IsFree()) FreePost(*post);
  }
}

void CBuildingTarget::ReleaseDeadAssignments(const CCombat& combat) {
  for (const auto& list : Posts) {
    for (const auto& post : list) {
      if (post->IsFree()) continue;
      const CPlayer* player = combat.GetPlayerById(post->AssignedId);
      // A downed character keeps its post; one that is gone, inactive or dead gives it up.
      if (player == nullptr || !player->IsActive() || (player->GetWorldCharacter().GetFlags() & kFlagDead) != 0) {
        FreePost(*post);
      }
    }
  }
}

CGuardPost* CBuildingTarget::GetPost(int32_t kind, int32_t index) const {
  if (!IsValidKind(kind)) return nullptr;
  const auto& list = Posts[static_cast<size_t>(kind)];
  if (index < 0 || index >= static_cast<int32_t>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

void CBuildingTarget::CollectPosts(std::vector<CGuardPost*>& out, int32_t kind) const {
  if (!IsValidKind(kind)) return;
  for (const auto& post : Posts[static_cast<size_t>(kind)]) out.push_back(post.get());
}

void CBuildingTarget::InsertPostSorted(std::unique_ptr<CGuardPost> post) {
  if (!post || !IsValidKind(post->Kind)) return;
  auto& list = Posts[static_cast<size_t>(post->Kind)];
  const float distance = post->Distance;
  // Goes in before the first post that is farther away, so equal distances keep their order of
  // arrival. Into 5, 8, 12 a new 8 goes right before the 12.
  const auto at =
      std::find_if(list.begin(), list.end(), [distance](const auto& other) { return other->Distance > distance; });
  list.insert(at, std::move(post));
}

// Insertion shifts the later posts, so the indices are set once the lists are complete.
void CBuildingTarget::NumberPosts() {
  for (const auto& list : Posts) {
    for (size_t i = 0; i < list.size(); ++i) list[i]->ListIndex = static_cast<int32_t>(i);
  }
}

// True only when this call changed the side. Posts of the dead are freed first, so that they no
// longer count as guards below.
bool CBuildingTarget::Update(float seconds, CCombat& combat) {
  ReleaseDeadAssignments(combat);
  // A building that has left its group's side waits here until the group changes over too;
  // meanwhile no contest is run for it.
  if (Group == nullptr || Side != Group->Side) return false;
  HostilePresent = 0;
  FriendlyPresent = 0;
  std::vector<CPlayer*> nearby;
  combat.QueryPlayersInRadius(Position, Radius, nearby, CCombat::kGridMaskAll, CSideFilter{}, kFlagDead);
  for (const CPlayer* player : nearby) {
    if (!player->IsActive() || (player->GetWorldCharacter().GetFlags() & (kFlagDowned | kFlagDead)) != 0) continue;
    const int32_t relation = GetSideRelation(player->GetWorldCharacter().GetSide(), Side);
    // The query covers a sphere around the building; whether someone counts is decided by the
    // object's own bounds.
    const bool inside = Object != nullptr && Object->Contains(player->GetPosition());
    if (relation == kRelationFriendly && inside) FriendlyPresent = 1;
    if (relation == kRelationHostile && inside) HostilePresent = 1;
  }
  if (HostilePresent != 0) {
    // The clock adds up while a hostile is inside: 2.0 and a frame of 0.1 make 2.1. A friendly
    // inside sets it back to the held value on each update, and without hostiles it returns to the
    // idle one.
    ContestTimer = std::max(ContestTimer, 0.0f) + seconds;
    if (FriendlyPresent != 0) ContestTimer = kHeldContest;
  } else {
    ContestTimer = kNoContest;
  }
  // Only taken posts of kind 0 count as guards; those of kind 2 don't protect the building.
  const int32_t guards = Taken[0];
  // An unguarded building of the player falls after the one limit, a guarded one after the other.
  if (Side == kSidePlayer &&
      ((ContestTimer > kUnguardedLossSeconds && guards == 0) || ContestTimer > kGuardedLossSeconds)) {
    Side = 2;
    return true;
  }
  // In the other direction no clock is needed: the building goes to the player as soon as it has
  // no guards.
  if ((Side == 2 || Side == 3) && guards == 0) {
    Side = kSidePlayer;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// CCombatGroup

CCombatGroup::CCombatGroup(const CLevelMapPlacement& frame, const CWorldObjectLocation& location)
    : Location(&location), Id(location.GetId()), MapPosition(location.GetPosition()),
      LevelPosition(frame.MapToLevel(location.GetPosition())), Side(location.GetSide()) {}

CCombatGroup::~CCombatGroup() = default;

CBuildingTarget* CCombatGroup::GetBuilding(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(Buildings.size())) return nullptr;
  return Buildings[static_cast<size_t>(index)].get();
}

// When no building passes the filter, the result is null and the distance stays at kNoDistance. On
// a tie the earlier building wins.
CBuildingTarget* CCombatGroup::NearestBuilding(const CMatVector3& point, float& distance,
                                               const CSideFilter& filter) const {
  CBuildingTarget* best = nullptr;
  distance = CCombatGroupTable::kNoDistance;
  for (const auto& building : Buildings) {
    if (!SideFilterMatches(filter, building->Side)) continue;
    const float d = (building->Position - point).Length();
    if (d < distance) {
      distance = d;
      best = building.get();
    }
  }
  return best;
}

CGuardPost* CCombatGroup::PickPost(int32_t characterId, CBaseRandom& random, int32_t kind) {
  std::vector<int32_t> indices(Buildings.size());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int32_t>(i);
  std::vector<int32_t> order;
  order.reserve(indices.size());
  // Draws the buildings in random order without repeats, filling each gap with the last index:
  // drawing slot 0 of 0, 1, 2 leaves 2, 1.
  while (!indices.empty()) {
    const uint32_t k = random.NextBelow(static_cast<uint32_t>(indices.size()));
    order.push_back(indices[k]);
    indices[k] = indices.back();
    indices.pop_back();
  }
  // Buildings are asked in turn until one has a free post of the kind, so a full building doesn't
  // end the search.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (CGuardPost* post = Buildings[static_cast<size_t>(*it)]->PickFreePost(characterId, random, kind)) return post;
  }
  return nullptr;
}

void CCombatGroup::Update(float seconds, CCombat& combat) {
  for (const auto& building : Buildings) building->Update(seconds, combat);
  // A group without buildings has nothing that could be lost: it keeps its
  // side instead of changing hands every frame.
  if (Buildings.empty()) return;
  // One building still on the group's side is enough to keep it. When none is left, the group
  // changes over, and its buildings on the new side take part in updates again.
  const bool anyHeld =
      std::any_of(Buildings.begin(), Buildings.end(), [this](const auto& building) { return building->Side == Side; });
  if (!anyHeld) Side = Side == kSidePlayer ? 2 : kSidePlayer;
}

// ---------------------------------------------------------------------------
// CCombatGroupTable

CCombatGroupTable::CCombatGroupTable(CBaseRandom& random, CNavMesh* navMesh) : Random(&random), NavMesh(navMesh) {}

CCombatGroupTable::~CCombatGroupTable() = default;

void CCombatGroupTable::AddGroup(const CLevelMapPlacement& frame, const CWorldObjectLocation& location) {
  Groups.push_back(std::make_unique<CCombatGroup>(frame, location));
}

void CCombatGroupTable::AddBuilding(const CLevelMapPlacement& frame, const Logic::CObject& object) {
  const CMatVector3 corner(object.extents.x, 0.0f, object.extents.z);
  const CMatVector2 mapPoint = frame.LevelToMap(object.position + corner);
  for (const auto& group : Groups) {
    // The first group whose location contains the point takes the building; one outside all
    // locations is not added.
    if (group->Location == nullptr || !group->Location->ContainsPoint(mapPoint)) continue;
    // The corner offset is turned by the object's heading, so the position follows the building's
    // orientation.
    CMatVector3 position = object.position + TurnAboutVertical(corner, object.GetHeading());
    if (NavMesh != nullptr) NavMesh->SnapPointBySize(position, kBuildingPreset, kBuildingExtents);
    const auto index = static_cast<int32_t>(group->Buildings.size());
    group->Buildings.push_back(std::make_unique<CBuildingTarget>(*group, index, object, position));
    return;
  }
}

// Subtypes 0 and 2 become guard posts of that same kind, subtype 1 a named spot; others are
// ignored.
void CCombatGroupTable::AddPostObject(CNavMesh* mesh, const Logic::CObject& object) {
  const CPlacement placement(object.position, object.GetHeading());
  if (object.subtype == 0 || object.subtype == 2) {
    float distance = 0.0f;
    CBuildingTarget* building = NearestBuilding(object.position, distance, CSideFilter{});
    // A post with no building to belong to could never be handed out.
    if (building == nullptr) return;
    auto post = std::make_unique<CGuardPost>();
    post->Kind = object.subtype;
    post->Name = object.name;
    post->Placement = placement;
    // This distance belongs to the object's own position. The snap below may move the post but
    // doesn't change its place in the sorted list.
    post->Distance = distance;
    post->Group = building->Group;
    post->Building = building;
    SnapPointToNavMesh(mesh, post->Placement.position, kPostPreset);
    building->InsertPostSorted(std::move(post));
  } else if (object.subtype == 1) {
    CNamedSpot spot;
    spot.Placement = placement;
    spot.Name = object.name;
    SnapPointToNavMesh(mesh, spot.Placement.position, kPostPreset);
    NamedSpots.push_back(std::move(spot));
  }
}

void CCombatGroupTable::AddPath(CNavMesh* mesh, const Logic::CPath& path) {
  // The first point is read right after this, which needs a path that isn't empty.
  if (path.points.empty()) return;
  const CMatVector3 first = path.points.front();
  // A patrol becomes a post of kind 0 with a route, so a building defender can be given it and
  // then counts as a guard. Other paths are kept as named spots.
  if (IsPatrolName(path.secondName)) {
    float distance = 0.0f;
    CBuildingTarget* building = NearestBuilding(first, distance, CSideFilter{});
    if (building == nullptr) return;
    auto post = std::make_unique<CGuardPost>();
    post->Kind = 0;
    post->Name = path.secondName;
    post->Placement = CPlacement(first, 0.0f);
    post->Route = CDefenceArea(path);
    post->Distance = distance;
    post->Group = building->Group;
    post->Building = building;
    SnapPointToNavMesh(mesh, post->Placement.position, kPostPreset);
    // Each point of the route is snapped by itself; one that finds no mesh stays where it was.
    for (CMatVector3& point : post->Route.points) SnapPointToNavMesh(mesh, point, kPostPreset);
    building->InsertPostSorted(std::move(post));
    return;
  }
  CNamedSpot spot;
  spot.Placement = CPlacement(first, 0.0f);
  spot.Name = path.secondName;
  spot.FromPath = 1;
  spot.Route = path;
  SnapPointToNavMesh(mesh, spot.Placement.position, kPostPreset);
  for (CMatVector3& point : spot.Route.points) SnapPointToNavMesh(mesh, point, kPostPreset);
  NamedSpots.push_back(std::move(spot));
}

// Must follow the last added post, as AssignPostTo finds posts by these numbers.
void CCombatGroupTable::FinishGroups() {
  for (const auto& group : Groups) {
    for (const auto& building : group->Buildings) building->NumberPosts();
  }
}

CCombatGroup* CCombatGroupTable::FindGroup(int32_t id) const {
  for (const auto& group : Groups) {
    if (group->Id == id) return group.get();
  }
  return nullptr;
}

int32_t CCombatGroupTable::GetGroupSide(int32_t id) const {
  const CCombatGroup* group = FindGroup(id);
  return group != nullptr ? group->Side : kSideNone;
}

// Fails only for an unknown group or one without buildings. If no try finds the mesh, or there is
// none, the building's own position is given with the last angle drawn.
bool CCombatGroupTable::RandomPositionNear(int32_t groupId, CPlacement& out) {
  const CCombatGroup* group = FindGroup(groupId);
  if (group == nullptr || group->Buildings.empty()) return false;
  const auto count = static_cast<uint32_t>(group->Buildings.size());
  const CBuildingTarget& building = *group->Buildings[Random->NextBelow(count)];
  float angle = 0.0f;
  for (int32_t attempt = 0; attempt < kNearTries; ++attempt) {
    // Keeps the spot off the building by at least 150: a draw of 0.5 gives a distance of 300.
    const float distance = Random->NextFloat() * 300.0f + 150.0f;
    angle = Random->NextFloat() * kFullTurn;
    CMatVector3 candidate = building.Position + TurnAboutVertical(CMatVector3(distance, 0.0f, 0.0f), angle);
    if (NavMesh != nullptr && NavMesh->SnapPointBySize(candidate, kSeededPreset, kWideExtents)) {
      out = CPlacement(candidate, angle);
      return true;
    }
  }
  out = CPlacement(building.Position, angle);
  return true;
}

CBuildingTarget* CCombatGroupTable::NearestBuilding(const CMatVector3& point, float& distance,
                                                    const CSideFilter& filter) const {
  CBuildingTarget* best = nullptr;
  distance = kNoDistance;
  for (const auto& group : Groups) {
    float d = kNoDistance;
    CBuildingTarget* building = group->NearestBuilding(point, d, filter);
    if (building != nullptr && d < distance) {
      distance = d;
      best = building;
    }
  }
  return best;
}

// Null is an ordinary answer here: the role has no posts, the group is unknown, or its posts of
// that kind are all taken.
CGuardPost* CCombatGroupTable::AssignPost(int32_t characterId, int32_t role, int32_t groupId) {
  const int32_t kind = GetPostKindOfRole(role);
  if (kind == kPostKindNone) return nullptr;
  CCombatGroup* group = FindGroup(groupId);
  return group != nullptr ? group->PickPost(characterId, *Random, kind) : nullptr;
}

// An unknown group or building index is passed over silently, so a caller may release without
// checking first.
void CCombatGroupTable::ReleasePost(int32_t groupId, int32_t buildingIndex, int32_t kind, int32_t characterId) {
  const CCombatGroup* group = FindGroup(groupId);
  CBuildingTarget* building = group != nullptr ? group->GetBuilding(buildingIndex) : nullptr;
  if (building != nullptr) building->ReleaseCharacterPosts(kind, characterId);
}

void CCombatGroupTable::Update(float frameTime, CCombat& combat) {
  for (const auto& group : Groups) group->Update(frameTime, combat);
}

// States are appended group by group in building order; the list isn't cleared first.
void CCombatGroupTable::CollectBuildingStates(std::vector<CBuildingState>& out) const {
  for (const auto& group : Groups) {
    for (const auto& building : group->Buildings) out.push_back(building->GetState());
  }
}

}  // namespace Logic::KS
