#include "tests/harness/old_mine_plan.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/old_mine_plan_points.h"
#include "presentation/target_kind.h"

namespace harness {

namespace {

// The alert state of a raider that has noticed nothing.
constexpr int32_t kAtEase = 1;
// Where a member counts as arrived.
constexpr float kArrived = 4.0f;
// A member that moves less than this in a frame, frame after frame for this
// many frames, has stopped; how long the members may take to stop.
constexpr float kStill = 0.02f;
constexpr int32_t kStillFrames = 10;
constexpr uint32_t kStillWait = 60;
// A drag that turns a member ends this share of the way to the point faced.
constexpr float kDragShare = 0.4f;
// How near the point under the pointer must come to the one meant, and how
// often the pointer is moved onto it (two frames each: the action camera's
// flight to a hit and its slow time last a few seconds). Someone standing or lying between the camera and
// the point hides it: then the pointer tries the ground around it in turn,
// so far from it, nearest first (a member standing between the camera and
// the point may hide the ground a few units round it), in these directions.
constexpr float kPointerReach = 1.5f;
constexpr int32_t kExactAttempts = 60;
constexpr float kBesideDistances[] = {2.5f, 3.5f, 5.5f, 8.0f};
constexpr int32_t kBesideDirections = 8;
constexpr int32_t kBesideAttempts = 2 * kBesideDirections * static_cast<int32_t>(std::size(kBesideDistances));

namespace points = old_mine_plan_points;

WorldPoint At(const points::Ground& ground) { return {ground.x, 0.0f, ground.z}; }
points::Ground GroundOf(const WorldPoint& point) { return {point.x, point.z}; }

// The middle of the door's leaf in the south wall.
const WorldPoint kDoorway{0.0f, 12.0f, 29.0f};

// How often the members standing are selected together, and the frames
// between the attempts.
constexpr int32_t kSelectAttempts = 3;
constexpr uint32_t kFallFrames = 30;

// The squad's two members' number keys.
constexpr uint32_t kMemberKeys[2] = {XK_1, XK_2};

::testing::AssertionResult SelectMember(Game& game, uint32_t key, int32_t& id) {
  if (auto r = game.PressKey(key); !r) return r;
  const std::set<int32_t> selected = SelectedCharacters(game.State());
  if (selected.size() != 1) return ::testing::AssertionFailure() << "key " << key << " selected " << selected.size();
  id = *selected.begin();
  return ::testing::AssertionSuccess();
}

bool IsUp(const StateReport& state, int32_t id) {
  const std::map<int32_t, FighterState> fighters = FightersOf(state);
  const auto found = fighters.find(id);
  // One hit to the ground still stands a moment as it falls.
  return found != fighters.end() && found->second.standing && found->second.health > 0.0;
}

// A member of the squad: its place in the plan (0 for key 1), its key and
// its character (-1 until its key has selected it).
struct Member {
  size_t index = 0;
  uint32_t key = 0;
  int32_t id = -1;
};

// The members still standing. One that has fallen is left where it lies,
// and the plan goes on with the other. While the whole squad stands no key
// is pressed to tell which member is which: the plan's input stays as it
// is without anyone fallen.
// With `byKeys`, each member's key is pressed all the same: one that its
// key no longer selects is not counted.
::testing::AssertionResult MembersUp(Game& game, std::vector<Member>& up, bool byKeys = false) {
  up.clear();
  const std::map<int32_t, WorldPoint> squad = SquadMembers(game.State());
  const bool allUp =
      !byKeys && squad.size() == std::size(kMemberKeys) &&
      std::all_of(squad.begin(), squad.end(), [&game](const auto& member) { return IsUp(game.State(), member.first); });
  for (size_t m = 0; m < std::size(kMemberKeys); ++m) {
    if (allUp) {
      up.push_back({m, kMemberKeys[m], -1});
      continue;
    }
    int32_t id = -1;
    if (auto r = game.PressKey(kMemberKeys[m]); !r) return r;
    const std::set<int32_t> selected = SelectedCharacters(game.State());
    if (selected.size() == 1) id = *selected.begin();
    if (id != -1 && IsUp(game.State(), id)) up.push_back({m, kMemberKeys[m], id});
  }
  if (up.empty()) return ::testing::AssertionFailure() << "no member of the squad stands:\n" << game.State().Text();
  return ::testing::AssertionSuccess();
}

// The members standing selected together: the first's key, Shift and the
// others'. One that falls while they are selected is left out, and the rest
// selected again.
::testing::AssertionResult SelectMembersUp(Game& game, std::vector<Member>& up) {
  for (int32_t attempt = 0; attempt < kSelectAttempts; ++attempt) {
    // One falling while the keys went in is down by the next attempt.
    if (attempt > 0)
      if (auto r = game.RunFrames(kFallFrames); !r) return r;
    if (auto r = MembersUp(game, up, attempt > 0); !r) return r;
    for (size_t i = 0; i < up.size(); ++i) {
      if (auto r = i == 0 ? game.PressKey(up[i].key) : PressWithShift(game, up[i].key); !r) return r;
    }
    const std::set<int32_t> selected = SelectedCharacters(game.State());
    if (selected.size() == up.size()) return ::testing::AssertionSuccess();
    // A member knocked down answers its own key but is not taken into a
    // selection of several: the plan goes on with those selected.
    if (attempt > 0 && !selected.empty() && std::all_of(selected.begin(), selected.end(), [&up](int32_t id) {
          return std::any_of(up.begin(), up.end(), [id](const Member& member) { return member.id == id; });
        })) {
      std::erase_if(up, [&selected](const Member& member) { return !selected.contains(member.id); });
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "the " << up.size() << " members standing not selected";
}

// Waits until each member stands at its point or has fallen on the way,
// for as long as the farthest walk may take a limping member.
::testing::AssertionResult UntilThere(Game& game, const char* what, const std::vector<Member>& members,
                                      const WorldPoint* targets) {
  const std::map<int32_t, WorldPoint> now = SquadMembers(game.State());
  float farthest = 0.0f;
  for (const Member& member : members) {
    const auto found = now.find(member.id);
    if (found != now.end()) farthest = std::max(farthest, GroundDistance(found->second, targets[member.index]));
  }
  return game.RunUntil(
      what,
      [&](const StateReport& state) {
        const std::map<int32_t, WorldPoint> at = SquadMembers(state);
        return std::all_of(members.begin(), members.end(), [&](const Member& member) {
          const auto found = at.find(member.id);
          return !IsUp(state, member.id) ||
                 (found != at.end() && GroundDistance(found->second, targets[member.index]) <= kArrived);
        });
      },
      static_cast<uint32_t>(points::WalkFrames(farthest)));
}

// Waits until the members have come to rest, at most a second. A walk
// counts as done within kArrived of its point, where a member may still
// crawl the last units: one that looks in through the doorway must stand on
// its line, as the room's far side shows only along it.
::testing::AssertionResult UntilStill(Game& game) {
  std::map<int32_t, WorldPoint> last = SquadMembers(game.State());
  int32_t still = 0;
  return game.RunUntil(
      "the members still",
      [&last, &still](const StateReport& state) {
        const std::map<int32_t, WorldPoint> now = SquadMembers(state);
        const bool moved = std::any_of(now.begin(), now.end(), [&last](const auto& member) {
          const auto before = last.find(member.first);
          return before == last.end() || GroundDistance(before->second, member.second) > kStill;
        });
        last = now;
        still = moved ? 0 : still + 1;
        return still >= kStillFrames;
      },
      kStillWait);
}

// Waits until the raiders given are down.
::testing::AssertionResult UntilDown(Game& game, const char* what, const std::vector<int32_t>& raiders,
                                     uint32_t maxFrames) {
  return game.RunUntil(
      what,
      [&raiders](const StateReport& state) {
        const std::map<int32_t, FighterState> fighters = FightersOf(state);
        for (int32_t id : raiders) {
          const auto found = fighters.find(id);
          if (found != fighters.end() && found->second.standing) return false;
        }
        return true;
      },
      maxFrames);
}

// The guard button lit for the selected members (the guard button sets all
// of a selection alike).
bool IsGuarding(const StateReport& state) {
  const std::optional<GuardButton> guard = state.Guard();
  return guard && guard->lit;
}

// `stance <character> <stance>`: the stance button lit for the selected
// member.
constexpr int32_t kProne = 0;
constexpr int32_t kDucked = 1;
constexpr int32_t kStanding = 2;

std::optional<int32_t> StanceOf(const StateReport& state, int32_t id) {
  const std::optional<LitStance> lit = state.Stance();
  if (!lit || lit->character != id) return std::nullopt;
  return lit->stance;
}

int32_t DoorState(const StateReport& state) { return state.FirstDoorState().value_or(-1); }

// The selected members' attack on a raider, right-clicked once the camera
// has come to rest on it (a click while it still glides would land on the
// ground beside the raider and send them walking there). Fails when the
// cursor offers no attack on it: the squad does not see it.
::testing::AssertionResult Attack(Game& game, int32_t raider) {
  const std::map<int32_t, FighterState> fighters = FightersOf(game.State());
  const auto found = fighters.find(raider);
  if (found == fighters.end()) return ::testing::AssertionFailure() << "no character " << raider;
  if (auto r = CentreOn(game, found->second.at); !r) return r;
  return OrderOnCharacter(game, raider, ::Game::KS::TargetKind::kAttack);
}

// The members standing fire together on a raider when the squad sees it,
// for a while or until it is down; one not seen is left to the guard that
// follows.
::testing::AssertionResult AttackTogether(Game& game, int32_t raider, const char* what) {
  std::vector<Member> up;
  if (auto r = SelectMembersUp(game, up); !r) return r;
  if (Attack(game, raider)) static_cast<void>(UntilDown(game, what, {raider}, points::kAttackFrames));
  return ::testing::AssertionSuccess();
}

// One member sent to a point; waits until it stands there.
::testing::AssertionResult SendOne(Game& game, Member member, const WorldPoint& point) {
  if (auto r = SelectMember(game, member.key, member.id); !r) return r;
  WorldPoint clicked[2] = {point, point};
  if (auto r = RightClickGround(game, point, nullptr, &clicked[member.index]); !r) return r;
  return UntilThere(game, "the member there", {member}, clicked);
}

// The members standing take a stance with the action bar's button; waits
// until each one's button shows it.
::testing::AssertionResult TakeStance(Game& game, const char* button, int32_t stance) {
  std::vector<Member> up;
  if (auto r = SelectMembersUp(game, up); !r) return r;
  if (auto r = game.ClickWindow(button); !r) return r;
  for (const Member& member : up) {
    int32_t id = -1;
    if (auto r = SelectMember(game, member.key, id); !r) return r;
    if (auto r = game.RunUntil(
            std::string("the stance taken: ") + button,
            [id, stance](const StateReport& state) { return StanceOf(state, id) == stance; }, 120);
        !r)
      return r;
  }
  return ::testing::AssertionSuccess();
}

// The selected member opens the door with a right click on it.
::testing::AssertionResult OpenTheDoor(Game& game) {
  if (auto r = CentreOn(game, kDoorway); !r) return r;
  // The camera glides a little after it is brought there.
  if (auto r = game.RunFrames(20); !r) return r;
  const std::optional<Pixel> door = Project(game.State(), kDoorway);
  if (!door) return ::testing::AssertionFailure() << "the door is not on the screen";
  if (auto r = game.MoveMouse(door->x, door->y); !r) return r;
  if (auto r = game.RunUntil(
          "the door's order offered",
          [](const StateReport& state) { return state.Number("cursor_order") == ::Game::KS::TargetKind::kDoor; }, 10);
      !r)
    return r;
  if (auto r = game.Click(door->x, door->y, Game::kRightButton); !r) return r;
  return game.RunUntil(
      "the door open", [](const StateReport& state) { return DoorState(state) == kDoorOpen; }, 900);
}

}  // namespace

std::map<int32_t, FighterState> FightersOf(const StateReport& state) {
  std::map<int32_t, FighterState> fighters;
  for (const ReportedCharacter& character : state.Characters()) {
    FighterState& fighter = fighters[character.id];
    fighter.side = character.side;
    fighter.at = {character.x, 0.0f, character.z};
    fighter.standing = character.standing;
    fighter.alert = character.alert;
  }
  for (const ReportedFighter& reported : state.Fighters()) {
    const auto found = fighters.find(reported.id);
    if (found == fighters.end()) continue;
    found->second.health = reported.health;
    found->second.shots = reported.fired;
    found->second.hits = reported.hit;
  }
  return fighters;
}

int32_t RaidersStanding(const StateReport& state) {
  int32_t standing = 0;
  for (const auto& [id, fighter] : FightersOf(state))
    standing += fighter.side == kEnemySide && fighter.standing ? 1 : 0;
  return standing;
}

int32_t RaiderNear(const StateReport& state, const WorldPoint& point) {
  int32_t nearest = -1;
  float best = 1.0e30f;
  for (const auto& [id, fighter] : FightersOf(state)) {
    if (fighter.side != kEnemySide || !fighter.standing) continue;
    const float distance = GroundDistance(fighter.at, point);
    if (distance < best) {
      best = distance;
      nearest = id;
    }
  }
  return nearest;
}

// The point of the ground that the pointer aims at on an attempt: the point
// itself, then the ground around it.
WorldPoint Aimed(const WorldPoint& point, int32_t attempt) {
  if (attempt < kExactAttempts) return point;
  const int32_t beside = (attempt - kExactAttempts) / 2;
  const float distance = kBesideDistances[static_cast<size_t>(beside / kBesideDirections)];
  const float angle = 6.2831853f * static_cast<float>(beside % kBesideDirections) / kBesideDirections;
  return {point.x + distance * std::cos(angle), point.y, point.z + distance * std::sin(angle)};
}

::testing::AssertionResult RightClickGround(Game& game, const WorldPoint& point, const WorldPoint* face,
                                            WorldPoint* clicked) {
  // The camera may still glide, or the action camera fly to a hit: the
  // pointer follows the point, the camera brought back onto it when it
  // leaves the screen, until the cursor offers a walk to the point itself.
  // A click elsewhere would send the member somewhere else.
  if (auto r = CentreOn(game, point); !r) return r;
  std::optional<Pixel> pixel;
  std::optional<int64_t> order;
  std::optional<WorldPoint> under;
  WorldPoint aimed = point;
  bool settled = false;
  for (int32_t attempt = 0; attempt < kExactAttempts + kBesideAttempts && !settled; ++attempt) {
    aimed = Aimed(point, attempt);
    pixel = Project(game.State(), aimed);
    if (!pixel) {
      if (auto r = CentreOn(game, aimed); !r) return r;
      pixel = Project(game.State(), aimed);
      if (!pixel) return ::testing::AssertionFailure() << "the point is not on the screen";
    }
    if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
    if (auto r = game.RunFrames(2); !r) return r;
    order = game.State().Number("cursor_order");
    under = CursorPoint(game.State());
    settled = order == ::Game::KS::TargetKind::kMove && under && GroundDistance(*under, aimed) <= kPointerReach;
  }
  if (!settled) {
    ADD_FAILURE() << "no walk to (" << point.x << ", " << point.z << ") or beside it under the pointer: cursor_order "
                  << order.value_or(-1) << " at (" << (under ? under->x : 0.0f) << ", " << (under ? under->z : 0.0f)
                  << ")" << (under ? "" : " (no point)");
    return ::testing::AssertionFailure() << "the pointer did not settle on a walk to the point";
  }
  if (clicked != nullptr) *clicked = aimed;
  if (face == nullptr) return game.Click(pixel->x, pixel->y, Game::kRightButton);
  // Held and dragged from the point towards the one to face (a press held
  // a fifth of a second is a drag), released on the ground short of it,
  // not on a character that stands there.
  const WorldPoint end{aimed.x + (face->x - aimed.x) * kDragShare, 0.0f, aimed.z + (face->z - aimed.z) * kDragShare};
  const std::optional<Pixel> towards = Project(game.State(), end);
  if (!towards) return ::testing::AssertionFailure() << "the point to face is not on the screen";
  if (auto r = game.MouseButton(Game::kRightButton, true); !r) return r;
  if (auto r = game.RunFrames(8); !r) return r;
  if (auto r = game.MoveMouse(towards->x, towards->y); !r) return r;
  if (auto r = game.RunFrames(10); !r) return r;
  return game.MouseButton(Game::kRightButton, false);
}

::testing::AssertionResult SendPair(Game& game, const WorldPoint& first, const WorldPoint& second,
                                    const WorldPoint* face) {
  std::vector<Member> up;
  if (auto r = MembersUp(game, up); !r) return r;
  WorldPoint points[2] = {first, second};
  for (Member& member : up) {
    if (auto r = SelectMember(game, member.key, member.id); !r) return r;
    if (auto r = RightClickGround(game, points[member.index], face, &points[member.index]); !r) return r;
  }
  return UntilThere(game, "the members there", up, points);
}

::testing::AssertionResult GuardBoth(Game& game) {
  std::vector<Member> up;
  if (auto r = SelectMembersUp(game, up); !r) return r;
  // The button toggles, and both keep guarding while they walk: it is
  // pressed only when it is not lit.
  if (IsGuarding(game.State())) return ::testing::AssertionSuccess();
  if (auto r = game.ClickWindow("CMD_Guard"); !r) return r;
  return game.RunUntil(
      "on guard", [](const StateReport& state) { return IsGuarding(state); }, 10);
}

::testing::AssertionResult RightClickCharacter(Game& game, int32_t id, int64_t firstOrder, int64_t lastOrder) {
  // Only a character the squad sees is offered (its members look round once
  // a second): the pointer waits on it up to a second and a half.
  const std::map<int32_t, FighterState> fighters = FightersOf(game.State());
  const auto found = fighters.find(id);
  if (found == fighters.end()) return ::testing::AssertionFailure() << "no character " << id;
  if (auto r = CentreOn(game, found->second.at); !r) return r;
  const std::optional<Pixel> pixel = ScreenPoint(game.State(), "character", id);
  if (!pixel) return ::testing::AssertionFailure() << "character " << id << " is not on the screen";
  if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
  if (auto r = game.RunUntil(
          "the order offered",
          [firstOrder, lastOrder](const StateReport& state) {
            const std::optional<int64_t> order = state.Number("cursor_order");
            return order && *order >= firstOrder && *order <= lastOrder;
          },
          90);
      !r)
    return r;
  return game.Click(pixel->x, pixel->y, Game::kRightButton);
}

::testing::AssertionResult ReachTheStart(Game& game) {
  // A squad that came in at the start goes on without a key pressed, so the
  // plan's input is the same as without this stage.
  const std::map<int32_t, WorldPoint> standing = SquadMembers(game.State());
  const auto occupied = [&standing](const points::Ground& place) {
    return std::any_of(standing.begin(), standing.end(), [&place](const auto& member) {
      return GroundDistance(member.second, At(place)) <= points::kAtTheStart;
    });
  };
  if (occupied(points::kStart[0]) && occupied(points::kStart[1])) return ::testing::AssertionSuccess();
  std::vector<Member> up;
  if (auto r = MembersUp(game, up); !r) return r;
  for (Member& member : up)
    if (auto r = SelectMember(game, member.key, member.id); !r) return r;
  const std::map<int32_t, WorldPoint> members = SquadMembers(game.State());
  WorldPoint at[2];
  for (const Member& member : up) at[member.index] = members.at(member.id);
  // Ducked all the way, which the garrison cannot hear from its posts (a
  // squad running upright is heard far off: points::kWestEdge says how far);
  // out to the west side, up it level with the start, across to it, and
  // up again, as a squad that came in there stands.
  if (auto r = TakeStance(game, "CMD_StanceDucked", kDucked); !r) return r;
  if (auto r = SendPair(game, {points::kWestEdge, 0.0f, at[0].z}, {points::kWestEdge, 0.0f, at[1].z}); !r) return r;
  if (auto r = SendPair(game, {points::kWestEdge, 0.0f, points::kStart[0].z},
                        {points::kWestEdge, 0.0f, points::kStart[1].z});
      !r)
    return r;
  if (auto r = SendPair(game, At(points::kStart[0]), At(points::kStart[1])); !r) return r;
  if (auto r = TakeStance(game, "CMD_StanceStanding", kStanding); !r) return r;
  // Unseen: the garrison still at ease at its posts.
  for (const auto& [id, fighter] : FightersOf(game.State())) {
    if (fighter.side == kEnemySide && (!fighter.standing || fighter.alert != kAtEase))
      return ::testing::AssertionFailure() << "raider " << id << " noticed the squad on its way to the start:\n"
                                           << game.State().Text();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TakeTheDoorPosts(Game& game) {
  const std::vector<int32_t> posts = {RaiderNear(game.State(), At(points::kWestDoorPost)),
                                      RaiderNear(game.State(), At(points::kEastDoorPost))};
  if (posts[0] == -1 || posts[1] == -1 || posts[0] == posts[1])
    return ::testing::AssertionFailure() << "the door posts are not held";
  if (auto r = SendPair(game, At(points::kWestApproach[0]), At(points::kWestApproach[1])); !r) return r;
  if (auto r = SendPair(game, At(points::kWestFlank[0]), At(points::kWestFlank[1])); !r) return r;
  // Both raiders still at ease, each member fires on one of them: the
  // member farther south, whose line to the east post's raider passes clear
  // of the west post's, on the east post's, the other on the west post's;
  // then both guard. Left to their guard alone the two would shoot the
  // nearer raider first, and the farther one, roused, would fire its bursts
  // at them meanwhile.
  std::vector<Member> up;
  if (auto r = MembersUp(game, up); !r) return r;
  for (Member& member : up) {
    const int32_t target = posts[points::kWestFlank[member.index].z > points::kWestFlank[1 - member.index].z ? 1 : 0];
    if (!IsUp(game.State(), target)) continue;
    if (auto r = SelectMember(game, member.key, member.id); !r) return r;
    // A raider the squad does not see is offered no attack: the guard
    // takes it.
    static_cast<void>(Attack(game, target));
  }
  static_cast<void>(UntilDown(game, "the door posts down", posts, points::kAttackFrames));
  if (auto r = GuardBoth(game); !r) return r;
  return UntilDown(game, "the door posts down", posts, 1200);
}

::testing::AssertionResult TakeTheEastPost(Game& game) {
  const int32_t raider = RaiderNear(game.State(), At(points::kEastPost));
  if (raider == -1) return ::testing::AssertionSuccess();
  // The post's raider, roused, comes forward: mostly to the building's east
  // wall, facing the fallen at the door, and the two come up behind it from
  // the north, clear of the wall and the crates; one that goes on round the
  // building's front is met from the west flank again. There both fire on it
  // and guard. Each try goes by where it stands now; one that went into the
  // building is left to the building's stage.
  // By night it sees the two from far off, long before they see it: roused,
  // it would shoot them on their way. They wait on guard where the door
  // posts fell, out of its sight, until it has settled at ease again.
  if (auto r = GuardBoth(game); !r) return r;
  static_cast<void>(game.RunUntil(
      "the east post at ease",
      [raider](const StateReport& state) {
        const std::map<int32_t, FighterState> fighters = FightersOf(state);
        const auto found = fighters.find(raider);
        return found == fighters.end() || !found->second.standing || found->second.alert == kAtEase;
      },
      points::kSettleFrames));
  for (int32_t attempt = 0; attempt < points::kEastPostTries && IsUp(game.State(), raider); ++attempt) {
    const points::Ground at = GroundOf(FightersOf(game.State()).at(raider).at);
    if (at.x > points::kEastWall) {
      WorldPoint approach[2];
      WorldPoint view[2];
      for (size_t m = 0; m < 2; ++m) {
        approach[m] = At(points::Behind(at, m, points::kBehindApproach));
        view[m] = At(points::Behind(at, m, points::kBehindView));
      }
      if (auto r = SendPair(game, approach[0], approach[1]); !r) return r;
      const std::map<int32_t, FighterState> fighters = FightersOf(game.State());
      const auto now = fighters.find(raider);
      if (now != fighters.end() && now->second.standing && GroundDistance(now->second.at, At(at)) > points::kMovedAway)
        continue;
      if (auto r = SendPair(game, view[0], view[1]); !r) return r;
    } else if (at.z > points::kSouthWall) {
      if (auto r = SendPair(game, At(points::kWestApproach[0]), At(points::kWestApproach[1])); !r) return r;
      if (auto r = SendPair(game, At(points::kWestFlank[0]), At(points::kWestFlank[1])); !r) return r;
    } else {
      break;
    }
    if (auto r = AttackTogether(game, raider, "the east post down"); !r) return r;
    if (auto r = GuardBoth(game); !r) return r;
    static_cast<void>(UntilDown(game, "the east post down", {raider}, 1500));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TakeTheBuilding(Game& game) {
  std::vector<int32_t> inside;
  for (const auto& [id, fighter] : FightersOf(game.State()))
    if (fighter.side == kEnemySide && fighter.standing) inside.push_back(id);
  if (inside.empty()) return ::testing::AssertionSuccess();
  // The raider at the room's east side first: the two look in through the
  // doorway from the south-west, where the wall hides them from the other.
  std::sort(inside.begin(), inside.end(), [&game](int32_t a, int32_t b) {
    const std::map<int32_t, FighterState> fighters = FightersOf(game.State());
    return fighters.at(a).at.x > fighters.at(b).at.x;
  });
  const auto standing = [&inside](const StateReport& state) {
    const std::map<int32_t, FighterState> fighters = FightersOf(state);
    return std::count_if(inside.begin(), inside.end(), [&fighters](int32_t id) {
      const auto found = fighters.find(id);
      return found != fighters.end() && found->second.standing;
    });
  };
  // Prone from here on: the raiders inside see the lit yard from their dark
  // room, and the two crawl up to the doorway low enough to fire first. A
  // raider hit may take cover where the doorway does not show it: the two
  // look in again at where it stands now, or wait before the doorway for
  // one that stands beside it behind the wall.
  if (auto r = TakeStance(game, "CMD_StanceProne", kProne); !r) return r;
  for (int32_t look = 0; look < points::kLooksInside && standing(game.State()) > 0; ++look) {
    for (int32_t target : inside) {
      const std::map<int32_t, FighterState> fighters = FightersOf(game.State());
      const auto found = fighters.find(target);
      if (found == fighters.end() || !found->second.standing) continue;
      const points::Ground raider = GroundOf(found->second.at);
      const bool beside = raider.z > points::kBesideTheDoorway;
      WorldPoint approach[2];
      WorldPoint view[2];
      for (size_t m = 0; m < 2; ++m) {
        approach[m] =
            At(beside ? points::BeforeTheDoorway(m) : points::ThroughTheDoorway(raider, m, points::kApproachBeyond));
        view[m] = At(beside ? points::BeforeTheDoorway(m) : points::ThroughTheDoorway(raider, m, points::kViewBeyond));
      }
      // A member that stops on the way to fire on guard looks in from where
      // it stands.
      if (auto r = SendPair(game, approach[0], approach[1]); !r && game.HasEnded()) return r;
      if (auto r = SendPair(game, view[0], view[1]); !r && game.HasEnded()) return r;
      static_cast<void>(UntilStill(game));
      if (DoorState(game.State()) != kDoorOpen) {
        // The first standing opens the door and comes back, the other
        // guarding.
        std::vector<Member> up;
        if (auto r = MembersUp(game, up); !r) return r;
        const Member opener = up.front();
        int32_t id = -1;
        if (auto r = SelectMember(game, opener.key, id); !r) return r;
        if (auto r = OpenTheDoor(game); !r) return r;
        if (auto r = SendOne(game, opener, approach[opener.index]); !r) return r;
        if (auto r = SendOne(game, opener, view[opener.index]); !r) return r;
        static_cast<void>(UntilStill(game));
      }
      const std::vector<int32_t> one = {target};
      // Both fire on the raider before it comes out at them; then both guard.
      if (auto r = AttackTogether(game, target, "a raider of the building down"); !r) return r;
      if (auto r = GuardBoth(game); !r) return r;
      // Not yet down after the look: looked at again in the next round.
      static_cast<void>(UntilDown(game, "a raider of the building down", one, points::kLookFrames));
    }
  }
  if (standing(game.State()) != 0)
    return ::testing::AssertionFailure() << standing(game.State()) << " raiders stand in the building";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult WinTheOldMine(Game& game) {
  if (auto r = ReachTheStart(game); !r) return r;
  if (auto r = TakeTheDoorPosts(game); !r) return r;
  if (auto r = TakeTheEastPost(game); !r) return r;
  if (auto r = TakeTheBuilding(game); !r) return r;
  if (RaidersStanding(game.State()) != 0)
    return ::testing::AssertionFailure() << RaidersStanding(game.State()) << " raiders stand";
  return ::testing::AssertionSuccess();
}

}  // namespace harness
