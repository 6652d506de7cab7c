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

// Where a member counts as arrived.
constexpr float kArrived = 4.0f;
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

::testing::AssertionResult WinAsANewPlayer(Game& game, uint32_t maxFrames) {
  const auto frame = [&game]() { return game.State().Number("frame").value_or(0); };
  const int64_t start = frame();
  while (RaidersStanding(game.State()) > 0) {
    const int64_t spent = frame() - start;
    if (spent > static_cast<int64_t>(maxFrames))
      return ::testing::AssertionFailure()
             << RaidersStanding(game.State()) << " raiders stand after " << spent << " frames:\n"
             << game.State().Text();
    std::vector<Member> up;
    if (auto r = SelectMembersUp(game, up); !r) return r;
    // The raiders nearest the squad first, as they come on the screen.
    const std::map<int32_t, WorldPoint> squad = SquadMembers(game.State());
    WorldPoint centre{};
    for (const auto& [id, at] : squad) centre = {centre.x + at.x / squad.size(), 0.0f, centre.z + at.z / squad.size()};
    std::vector<std::pair<float, int32_t>> raiders;
    for (const auto& [id, fighter] : FightersOf(game.State()))
      if (fighter.side == kEnemySide && fighter.standing) raiders.emplace_back(GroundDistance(fighter.at, centre), id);
    std::sort(raiders.begin(), raiders.end());
    bool attacked = false;
    for (const auto& [distance, raider] : raiders) {
      if (!Attack(game, raider)) continue;
      attacked = true;
      static_cast<void>(UntilDown(game, "the raider attacked down", {raider}, points::kAttackFrames));
      break;
    }
    // Nobody in sight: the player waits for someone to show.
    if (!attacked)
      if (auto r = game.RunFrames(60); !r) return r;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace harness
