#include "tests/harness/old_mine_plan.h"

#include <X11/keysym.h>

#include <optional>
#include <string>
#include <vector>

namespace harness {

namespace {

constexpr int32_t kGarrisonSide = 2;
// Cursor orders: an attack on the character under the pointer; the throws
// of a readied grenade.
constexpr int64_t kAttackOrder = 1;
constexpr int64_t kFirstThrowOrder = 6;
constexpr int64_t kLastThrowOrder = 9;
// Where a member counts as arrived.
constexpr float kArrived = 4.0f;

// The garrison's posts: before the door and at the building's east side.
const WorldPoint kWestDoorPost{-18.0f, 0.0f, 42.0f};
const WorldPoint kEastDoorPost{18.0f, 0.0f, 42.0f};
const WorldPoint kEastPost{62.0f, 0.0f, 6.0f};
// West of the building, out of the door posts' sight, and then level with
// them on their flank, facing east along the building's south wall.
const WorldPoint kWestApproach[2] = {{-110.0f, 0.0f, 35.0f}, {-110.0f, 0.0f, 50.0f}};
const WorldPoint kWestFlank[2] = {{-70.0f, 0.0f, 35.0f}, {-70.0f, 0.0f, 50.0f}};
// Behind the east post, past the building's north-east corner, reached
// from farther north-east so that both arrive facing the post.
const WorldPoint kNorthEastApproach[2] = {{75.0f, 0.0f, -80.0f}, {90.0f, 0.0f, -70.0f}};
const WorldPoint kNorthEast[2] = {{60.0f, 0.0f, -60.0f}, {75.0f, 0.0f, -50.0f}};
// Before the building's door, and just inside it.
const WorldPoint kBeforeTheDoor[2] = {{-5.0f, 0.0f, 45.0f}, {5.0f, 0.0f, 45.0f}};
const WorldPoint kInside[2] = {{-6.0f, 0.0f, 20.0f}, {6.0f, 0.0f, 20.0f}};
// The middle of the door's leaf in the south wall.
const WorldPoint kDoorway{0.0f, 12.0f, 29.0f};
constexpr int64_t kDoorOrder = 18;
constexpr int32_t kDoorOpen = 1;

::testing::AssertionResult SelectMember(Game& game, uint32_t key, int32_t& id) {
  if (auto r = game.PressKey(key); !r) return r;
  const std::set<int32_t> selected = SelectedCharacters(game.State());
  if (selected.size() != 1) return ::testing::AssertionFailure() << "key " << key << " selected " << selected.size();
  id = *selected.begin();
  return ::testing::AssertionSuccess();
}

// Waits until the raiders given are down.
::testing::AssertionResult UntilDown(Game& game, const char* what, const std::vector<int32_t>& raiders,
                                     uint32_t maxFrames) {
  return game.RunUntil(what, [&raiders](const StateReport& state) {
    const std::map<int32_t, FighterState> fighters = FightersOf(state);
    for (int32_t id : raiders) {
      const auto found = fighters.find(id);
      if (found != fighters.end() && found->second.standing) return false;
    }
    return true;
  }, maxFrames);
}

}  // namespace

std::map<int32_t, FighterState> FightersOf(const StateReport& state) {
  std::map<int32_t, FighterState> fighters;
  for (const auto* line : state.FindAll("character")) {
    if (line->size() < 5) continue;
    FighterState& fighter = fighters[std::stoi((*line)[0])];
    fighter.side = std::stoi((*line)[1]);
    fighter.at = {std::stof((*line)[2]), 0.0f, std::stof((*line)[3])};
    fighter.standing = (*line)[4] == "1";
  }
  for (const auto* line : state.FindAll("fighter")) {
    if (line->size() < 4) continue;
    const auto found = fighters.find(std::stoi((*line)[0]));
    if (found == fighters.end()) continue;
    found->second.health = std::stod((*line)[1]);
    found->second.shots = std::stoll((*line)[2]);
    found->second.hits = std::stoll((*line)[3]);
  }
  return fighters;
}

int32_t RaidersStanding(const StateReport& state) {
  int32_t standing = 0;
  for (const auto& [id, fighter] : FightersOf(state))
    standing += fighter.side == kGarrisonSide && fighter.standing ? 1 : 0;
  return standing;
}

int32_t RaiderNear(const StateReport& state, const WorldPoint& point) {
  int32_t nearest = -1;
  float best = 1.0e30f;
  for (const auto& [id, fighter] : FightersOf(state)) {
    if (fighter.side != kGarrisonSide || !fighter.standing) continue;
    const float distance = GroundDistance(fighter.at, point);
    if (distance < best) {
      best = distance;
      nearest = id;
    }
  }
  return nearest;
}

::testing::AssertionResult RightClickGround(Game& game, const WorldPoint& point) {
  if (auto r = CentreOn(game, point); !r) return r;
  // The camera may still glide: the pointer follows the point until the
  // ground under it is the point.
  std::optional<Pixel> pixel;
  for (int32_t attempt = 0; attempt < 6; ++attempt) {
    pixel = Project(game.State(), point);
    if (!pixel) return ::testing::AssertionFailure() << "the point is not on the screen";
    if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
    if (auto r = game.RunFrames(2); !r) return r;
    const std::optional<WorldPoint> under = CursorPoint(game.State());
    if (under && GroundDistance(*under, point) < 1.5f) break;
  }
  return game.Click(pixel->x, pixel->y, Game::kRightButton);
}

::testing::AssertionResult SendPair(Game& game, const WorldPoint& first, const WorldPoint& second,
                                    uint32_t maxFrames) {
  int32_t ids[2] = {-1, -1};
  if (auto r = SelectMember(game, XK_1, ids[0]); !r) return r;
  if (auto r = RightClickGround(game, first); !r) return r;
  if (auto r = SelectMember(game, XK_2, ids[1]); !r) return r;
  if (auto r = RightClickGround(game, second); !r) return r;
  const WorldPoint points[2] = {first, second};
  return game.RunUntil("both members there", [&](const StateReport& state) {
    const std::map<int32_t, WorldPoint> members = SquadMembers(state);
    for (size_t i = 0; i < 2; ++i) {
      const auto found = members.find(ids[i]);
      if (found == members.end() || GroundDistance(found->second, points[i]) > kArrived) return false;
    }
    return true;
  }, maxFrames);
}

::testing::AssertionResult GuardBoth(Game& game) {
  if (auto r = game.PressKey(XK_1); !r) return r;
  if (auto r = PressWithShift(game, XK_2); !r) return r;
  if (SelectedCharacters(game.State()).size() != 2) return ::testing::AssertionFailure() << "both not selected";
  return game.ClickWindow("CMD_Guard");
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
  if (auto r = game.RunUntil("the order offered", [firstOrder, lastOrder](const StateReport& state) {
        const std::optional<int64_t> order = state.Number("cursor_order");
        return order && *order >= firstOrder && *order <= lastOrder;
      }, 90);
      !r)
    return r;
  return game.Click(pixel->x, pixel->y, Game::kRightButton);
}

::testing::AssertionResult TakeTheDoorPosts(Game& game) {
  const std::vector<int32_t> posts = {RaiderNear(game.State(), kWestDoorPost), RaiderNear(game.State(), kEastDoorPost)};
  if (posts[0] == -1 || posts[1] == -1 || posts[0] == posts[1])
    return ::testing::AssertionFailure() << "the door posts are not held";
  if (auto r = SendPair(game, kWestApproach[0], kWestApproach[1], 900); !r) return r;
  if (auto r = SendPair(game, kWestFlank[0], kWestFlank[1], 600); !r) return r;
  if (auto r = GuardBoth(game); !r) return r;
  return UntilDown(game, "the door posts down", posts, 1200);
}

::testing::AssertionResult TakeTheEastPost(Game& game) {
  const int32_t raider = RaiderNear(game.State(), kEastPost);
  if (raider == -1) return ::testing::AssertionSuccess();
  if (auto r = SendPair(game, kNorthEastApproach[0], kNorthEastApproach[1], 1200); !r) return r;
  if (auto r = SendPair(game, kNorthEast[0], kNorthEast[1], 300); !r) return r;
  // The fight waits while the first member orders the attack and the
  // second readies her grenade and aims it.
  if (auto r = game.PressKey(XK_space); !r) return r;
  int32_t member = -1;
  if (auto r = SelectMember(game, XK_1, member); !r) return r;
  if (auto r = RightClickCharacter(game, raider, kAttackOrder, kAttackOrder); !r) return r;
  if (auto r = SelectMember(game, XK_2, member); !r) return r;
  // The member's quick bar (`quickbar <bar> <character> ...`), its second
  // slot the grenade.
  size_t bar = 0;
  for (const auto* line : game.State().FindAll("quickbar"))
    if (line->size() >= 2 && std::stoi((*line)[1]) == member) bar = std::stoul((*line)[0]);
  const std::vector<ReportedWindow> slots = game.State().Windows("PQUICK_Slot2");
  if (slots.size() <= bar) return ::testing::AssertionFailure() << "no quick bar " << bar;
  if (auto r = game.Click(slots[bar].CentreX(), slots[bar].CentreY()); !r) return r;
  if (auto r = RightClickCharacter(game, raider, kFirstThrowOrder, kLastThrowOrder); !r) return r;
  if (auto r = game.PressKey(XK_space); !r) return r;
  return UntilDown(game, "the east post down", {raider}, 900);
}

::testing::AssertionResult TakeTheBuilding(Game& game) {
  std::vector<int32_t> inside;
  for (const auto& [id, fighter] : FightersOf(game.State()))
    if (fighter.side == kGarrisonSide && fighter.standing) inside.push_back(id);
  if (inside.empty()) return ::testing::AssertionSuccess();
  if (auto r = SendPair(game, kBeforeTheDoor[0], kBeforeTheDoor[1], 1200); !r) return r;
  // The first opens the door with a right click on it.
  int32_t member = -1;
  if (auto r = SelectMember(game, XK_1, member); !r) return r;
  if (auto r = CentreOn(game, kDoorway); !r) return r;
  // The camera glides a little after it is brought there.
  if (auto r = game.RunFrames(20); !r) return r;
  const std::optional<Pixel> door = Project(game.State(), kDoorway);
  if (!door) return ::testing::AssertionFailure() << "the door is not on the screen";
  if (auto r = game.MoveMouse(door->x, door->y); !r) return r;
  if (auto r = game.RunUntil("the door's order offered", [](const StateReport& state) {
        return state.Number("cursor_order") == kDoorOrder;
      }, 10);
      !r)
    return r;
  if (auto r = game.Click(door->x, door->y, Game::kRightButton); !r) return r;
  if (auto r = game.RunUntil("the door open", [](const StateReport& state) {
        const auto* line = state.Find("door");
        return line != nullptr && line->size() == 2 && std::stoi((*line)[1]) == kDoorOpen;
      }, 600);
      !r)
    return r;
  // Both step in, facing the raiders at the back of the room, and guard
  // there.
  if (auto r = SendPair(game, kInside[0], kInside[1], 600); !r) return r;
  return UntilDown(game, "the building's raiders down", inside, 1200);
}

::testing::AssertionResult WinTheOldMine(Game& game) {
  if (auto r = TakeTheDoorPosts(game); !r) return r;
  if (auto r = TakeTheEastPost(game); !r) return r;
  if (auto r = TakeTheBuilding(game); !r) return r;
  if (RaidersStanding(game.State()) != 0)
    return ::testing::AssertionFailure() << RaidersStanding(game.State()) << " raiders stand";
  return ::testing::AssertionSuccess();
}

}  // namespace harness
