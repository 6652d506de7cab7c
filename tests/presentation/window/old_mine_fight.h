#pragma once

// The fight in the Old Mine as a player wages it through the window, shared
// by the fight's window test and the playthrough: what the state says of
// each fighter, and the orders given with the mouse.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"

namespace old_mine_fight {

// Cursor orders: an attack on what is under the pointer, the throw of the
// readied grenade (four kinds by what it is thrown at).
inline constexpr int64_t kAttackOrder = 1;
inline constexpr int64_t kFirstThrowOrder = 6;
inline constexpr int64_t kLastThrowOrder = 9;
inline constexpr int32_t kEnemySide = 2;

// A character of the level: `character` and `fighter` lines together.
struct Fighter {
  int32_t side = -1;
  harness::WorldPoint at;
  bool standing = false;
  double health = 0.0;
  int64_t shots = 0;
  int64_t hits = 0;
};

inline std::map<int32_t, Fighter> Fighters(const harness::StateReport& state) {
  std::map<int32_t, Fighter> fighters;
  for (const auto* line : state.FindAll("character")) {
    if (line->size() < 5) continue;
    Fighter& fighter = fighters[std::stoi((*line)[0])];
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

// The enemy standing nearest a point of the ground, -1 when none stands.
inline int32_t EnemyNear(const harness::StateReport& state, const harness::WorldPoint& point) {
  int32_t nearest = -1;
  float best = 1.0e30f;
  for (const auto& [id, fighter] : Fighters(state)) {
    if (fighter.side != kEnemySide || !fighter.standing) continue;
    const float distance = harness::GroundDistance(fighter.at, point);
    if (distance < best) {
      best = distance;
      nearest = id;
    }
  }
  return nearest;
}

inline int32_t EnemiesStanding(const harness::StateReport& state) {
  int32_t standing = 0;
  for (const auto& [id, fighter] : Fighters(state)) standing += fighter.side == kEnemySide && fighter.standing ? 1 : 0;
  return standing;
}

// Points at a character (the camera brought onto it first) and waits until
// the cursor offers an order in [first, last]; then right-clicks.
inline ::testing::AssertionResult OrderAt(harness::Game& game, int32_t id, int64_t first, int64_t last) {
  const std::map<int32_t, Fighter> fighters = Fighters(game.State());
  const auto found = fighters.find(id);
  if (found == fighters.end()) return ::testing::AssertionFailure() << "no character " << id;
  harness::WorldPoint at = found->second.at;
  if (auto r = harness::CentreOn(game, at); !r) return r;
  const std::optional<harness::Pixel> pixel = harness::ScreenPoint(game.State(), "character", id);
  if (!pixel) return ::testing::AssertionFailure() << "character " << id << " is not on the screen";
  if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
  if (auto r = game.RunUntil("the order offered", [first, last](const harness::StateReport& state) {
        const std::optional<int64_t> order = state.Number("cursor_order");
        return order && *order >= first && *order <= last;
      }, 10);
      !r)
    return r;
  return game.Click(pixel->x, pixel->y, harness::Game::kRightButton);
}

// The selected members sent to a point of the ground with a right click.
inline ::testing::AssertionResult OrderMove(harness::Game& game, const harness::WorldPoint& point) {
  if (auto r = harness::CentreOn(game, point); !r) return r;
  const std::optional<harness::Pixel> pixel = harness::Project(game.State(), point);
  if (!pixel) return ::testing::AssertionFailure() << "the point is not on the screen";
  if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
  if (auto r = game.RunFrames(2); !r) return r;
  return game.Click(pixel->x, pixel->y, harness::Game::kRightButton);
}

// The quick bar that shows a member (`quickbar <bar> <character> ...`).
inline size_t BarOf(const harness::StateReport& state, int32_t member) {
  for (const auto* line : state.FindAll("quickbar"))
    if (line->size() >= 2 && std::stoi((*line)[1]) == member) return std::stoul((*line)[0]);
  return 0;
}

// The grenade readied on member `bar`'s quick bar (its second slot).
inline ::testing::AssertionResult ReadyGrenade(harness::Game& game, size_t bar) {
  const std::vector<harness::ReportedWindow> slots = game.State().Windows("PQUICK_Slot2");
  if (slots.size() <= bar) return ::testing::AssertionFailure() << "no quick bar " << bar;
  return game.Click(slots[bar].CentreX(), slots[bar].CentreY());
}

}  // namespace old_mine_fight
