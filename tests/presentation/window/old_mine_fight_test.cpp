// The squad of two meets the Old Mine's armed garrison through the game's
// window: selected together, put on guard and ducked, the two walk from
// where they come in, at the field's north-west, to open ground north of
// the yard, behind the raiders' backs, and bring three of them down of
// their own accord, no attack ordered, both standing; sent on into the
// yard, still on guard, they bring down the last two, and the level is won.
// A stretch of the fight comes out the same whether the harness draws its
// frames or not; the frame the fight starts on is saved once, and the save
// loads back into the fight with the squad where it stood.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "tests/client/window/save_list.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/old_mine_plan.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "tests/presentation/window/old_mine_fight.h"

#if defined(__SANITIZE_ADDRESS__)
#define OLD_MINE_FIGHT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OLD_MINE_FIGHT_TEST_SANITIZED 1
#endif
#endif

namespace old_mine_fight_test {

// The last two raiders roughly double the run, which under the sanitizers is
// longer than the continuous-integration budget allows: there the run stops
// after the first three, and the plain build's test run plays it to the end.
#if defined(OLD_MINE_FIGHT_TEST_SANITIZED)
constexpr bool kFinishTheFight = false;
#else
constexpr bool kFinishTheFight = true;
#endif

// Open ground north of the yard, 45 units behind the nearest raiders'
// backs, where the two stop on guard; and the yard among the fallen, within
// sight of the last two raiders. The frames each part of the fight may take.
const harness::WorldPoint kNorthOfTheYard[2] = {{-100.0f, 0.0f, -30.0f}, {-75.0f, 0.0f, -30.0f}};
const harness::WorldPoint kInTheYard[2] = {{-90.0f, 0.0f, 40.0f}, {-70.0f, 0.0f, 35.0f}};
constexpr uint32_t kFirstRaidersFrames = 1800;
constexpr uint32_t kLastRaidersFrames = 2400;

harness::GameOptions Options() {
  harness::GameOptions options = old_mine_entry::Options();
  for (auto& [name, value] : options.environment)
    if (name == "KST_TEST_HIRE") value = "Ilse Varga,Cora Lind";
  // The fight's long waits leave the window undrawn.
  options.undrawnWaits = true;
  return options;
}

// The raider keeping watch at the yard's west end, the open ground west of
// it, 40 units off, where one member takes it from its flank, and the field
// north of that, where the other waits.
const harness::WorldPoint kWestPost{-110.0f, 0.0f, 30.0f};
const harness::WorldPoint kWestOfTheYard{-150.0f, 0.0f, 30.0f};
const harness::WorldPoint kNorthWestField{-150.0f, 0.0f, -40.0f};
// After the attack on the west post's raider the fight runs this long
// (the raider, hit, has turned on the member west of it), then the stretch
// compared: it fires a burst at her and a line is spoken; the stretch ends a
// few frames after the line begins.
constexpr uint64_t kFramesBeforeTheStretch = 350;
constexpr uint64_t kStretchFrames = 36;

// What the fight has come to, as the report says it: each fighter's place,
// stance, health, shots and hits, the doors and their leaves, and what each
// voice has said and says now.
std::vector<std::string> FightLines(const harness::StateReport& state) {
  std::vector<std::string> lines;
  for (const char* key : {"character", "fighter", "fighter_stance", "door", "door_leaf", "voice"}) {
    const std::vector<std::string> written = state.Lines(key);
    lines.insert(lines.end(), written.begin(), written.end());
  }
  return lines;
}

int64_t ShotsFired(const harness::StateReport& state) {
  int64_t shots = 0;
  for (const auto& [id, fighter] : harness::FightersOf(state)) shots += fighter.shots;
  return shots;
}

int64_t VoiceLinesBegun(const harness::StateReport& state) {
  int64_t begun = 0;
  for (const harness::ReportedVoice& voice : state.Voices()) begun += voice.started;
  return begun;
}

// The save key of the autosave taken as a fight starts.
constexpr int kFightAutosave = 2;

struct FightStretch {
  uint64_t attackFrame = 0;
  int64_t shots = 0;
  int64_t voiceLines = 0;
  std::vector<std::string> end;
  // The saves the fight added, and where the squad stood as it was saved.
  int saves = 0;
  std::map<int32_t, harness::WorldPoint> stood;
};

// From the options' load list, the autosave of the fight's start loaded:
// the squad as it comes back, the fight waiting in plan mode.
::testing::AssertionResult LoadTheFightsAutosave(harness::Game& game, std::map<int32_t, harness::WorldPoint>& squad) {
  if (auto r = save_list::OpenListFromTheOptions(game, "MMENU_LoadGame", 5); !r) return r;
  if (auto r = game.RunFrames(harness::kOverlayFadeFrames); !r) return r;
  if (!save_list::RowOfKey(game.State(), 1).has_value())
    return ::testing::AssertionFailure() << "the gate's autosave is not listed: " << game.State().Text();
  const std::optional<size_t> fight = save_list::RowOfKey(game.State(), kFightAutosave);
  if (!fight.has_value()) return ::testing::AssertionFailure() << "no fight autosave listed: " << game.State().Text();
  if (auto r = save_list::Choose(game, *fight, "LOAD_ButtonLoad"); !r) return r;
  if (auto r = game.RunUntil(
          "the saved fight loaded",
          [](const harness::StateReport& state) { return !state.Has("options_page") && state.Has("plan_mode", {"1"}); },
          harness::kLevelFadeFrames);
      !r)
    return r;
  if (auto r = harness::WaitForLevel(game, harness::kLevelFadeFrames); !r) return r;
  squad = harness::SquadMembers(game.State());
  return ::testing::AssertionSuccess();
}

// One member waits north of the yard, the other goes west of the west
// post's raider and attacks it, and the fight runs
// on, its waits undrawn, the frame it starts on saved; the stretch is then
// drawn frame by frame or not at all.
::testing::AssertionResult PlayTheStretch(bool drawn, FightStretch& stretch,
                                          std::map<int32_t, harness::WorldPoint>* loaded = nullptr) {
  harness::GameOptions options = old_mine_entry::Options();
  options.name =
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + (drawn ? ".drawn" : ".undrawn");
  options.undrawnWaits = true;
  harness::Game game(options);
  if (auto r = old_mine_entry::EnterOldMine(game); !r) return r;
  const int entered = save_list::SaveFileCount(game);
  if (auto r = game.PressKey(XK_2); !r) return r;
  if (auto r = old_mine_fight::OrderMove(game, kNorthWestField); !r) return r;
  if (auto r = game.PressKey(XK_1); !r) return r;
  if (harness::SelectedCharacters(game.State()).size() != 1)
    return ::testing::AssertionFailure() << "key 1 did not select one member";
  const int32_t gunner = *harness::SelectedCharacters(game.State()).begin();
  if (auto r = old_mine_fight::OrderMove(game, kWestOfTheYard); !r) return r;
  if (auto r = game.RunUntil(
          "the gunner west of the yard",
          [&](const harness::StateReport& state) {
            const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
            return members.count(gunner) != 0 && harness::GroundDistance(members.at(gunner), kWestOfTheYard) < 4.0f;
          },
          900);
      !r)
    return r;
  const int32_t raider = harness::RaiderNear(game.State(), kWestPost);
  if (raider == -1) return ::testing::AssertionFailure() << "nobody at the west post";
  if (save_list::SaveFileCount(game) != entered)
    return ::testing::AssertionFailure() << "a save while the raiders knew nothing";
  if (auto r = old_mine_fight::OrderAt(game, raider, ::Game::KS::TargetKind::kAttack, ::Game::KS::TargetKind::kAttack);
      !r)
    return r;
  stretch.attackFrame = game.Frame();
  const uint64_t start = game.Frame() + kFramesBeforeTheStretch;
  // The attack rouses the raiders: the frame the fight starts on is saved.
  // Both members stand where they stopped meanwhile.
  if (auto r = game.RunUntil(
          "the fight's autosave",
          [&](const harness::StateReport& state) {
            if (save_list::SaveFileCount(game) == entered) return false;
            stretch.stood = harness::SquadMembers(state);
            return true;
          },
          static_cast<uint32_t>(kFramesBeforeTheStretch));
      !r)
    return r;
  const auto until = [&game](uint64_t frame) {
    return game.RunUntil(
        "frame " + std::to_string(frame), [&game, frame](const harness::StateReport&) { return game.Frame() >= frame; },
        static_cast<uint32_t>(frame - game.Frame()));
  };
  if (auto r = until(start); !r) return r;
  const int64_t shots = ShotsFired(game.State());
  const int64_t lines = VoiceLinesBegun(game.State());
  game.SetUndrawnWaits(!drawn);
  if (auto r = until(start + kStretchFrames); !r) return r;
  stretch.shots = ShotsFired(game.State()) - shots;
  stretch.voiceLines = VoiceLinesBegun(game.State()) - lines;
  stretch.end = FightLines(game.State());
  stretch.saves = save_list::SaveFileCount(game) - entered;
  if (loaded != nullptr) return LoadTheFightsAutosave(game, *loaded);
  return ::testing::AssertionSuccess();
}

}  // namespace old_mine_fight_test

namespace omft = old_mine_fight_test;

TEST(OldMineFight, OnGuardTheTwoBringDownTheGarrisonWithoutAnOrderToAttack) {
  harness::Game game(omft::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::map<int32_t, harness::WorldPoint> squad = harness::SquadMembers(game.State());
  ASSERT_EQ(squad.size(), 2u) << game.State().Text();
  ASSERT_TRUE(game.PressKey(XK_1));
  const int32_t first = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_TRUE(game.PressKey(XK_2));
  const int32_t second = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_NE(first, second);
  ASSERT_EQ(harness::RaidersStanding(game.State()), 5);

  // Selected together, put on guard and ducked, the two walk from the
  // north-west start to open ground north of the yard, behind the nearest
  // raiders' backs: they shoot of their own accord, and three raiders fall
  // with both standing. No attack is ordered anywhere in this test.
  ASSERT_TRUE(harness::GuardBoth(game));
  ASSERT_TRUE(game.ClickWindow("CMD_StanceDucked"));
  ASSERT_TRUE(harness::SendPair(game, omft::kNorthOfTheYard[0], omft::kNorthOfTheYard[1]));
  ASSERT_TRUE(game.RunUntil(
      "three raiders down", [](const harness::StateReport& state) { return harness::RaidersStanding(state) <= 2; },
      omft::kFirstRaidersFrames));
  std::map<int32_t, harness::FighterState> fighters = harness::FightersOf(game.State());
  EXPECT_EQ(harness::RaidersStanding(game.State()), 2);
  for (int32_t member : {first, second}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(fighters.at(member).standing);
    EXPECT_GT(fighters.at(member).health, 0.0);
    EXPECT_GE(fighters.at(member).shots, 1);
  }
  EXPECT_GE(fighters.at(first).hits + fighters.at(second).hits, 3);
  EXPECT_TRUE(game.ExpectGolden("winner_yard_north_taken", {12, 3000}));

  // Still on guard, sent on into the yard among the fallen, they bring down
  // the last two: all five lie and the action bar offers to leave, with a
  // member standing.
  if (!old_mine_fight_test::kFinishTheFight) {
    ASSERT_TRUE(game.RequestClose());
    ASSERT_TRUE(game.RunUntilExit(30));
    return;
  }
  ASSERT_TRUE(harness::GuardBoth(game));
  for (uint32_t key : {XK_1, XK_2}) {
    ASSERT_TRUE(game.PressKey(key));
    const std::set<int32_t> selected = harness::SelectedCharacters(game.State());
    ASSERT_EQ(selected.size(), 1u);
    if (!harness::FightersOf(game.State()).at(*selected.begin()).standing) continue;
    ASSERT_TRUE(harness::RightClickGround(game, omft::kInTheYard[key == XK_1 ? 0 : 1]));
  }
  ASSERT_TRUE(game.RunUntil(
      "every raider down", [](const harness::StateReport& state) { return harness::RaidersStanding(state) == 0; },
      omft::kLastRaidersFrames));
  fighters = harness::FightersOf(game.State());
  int32_t raidersDown = 0;
  for (const auto& [id, fighter] : fighters)
    raidersDown += fighter.side == harness::kEnemySide && !fighter.standing ? 1 : 0;
  EXPECT_EQ(raidersDown, 5);
  int32_t membersStanding = 0;
  for (int32_t member : {first, second})
    membersStanding += fighters.at(member).standing && fighters.at(member).health > 0.0 ? 1 : 0;
  EXPECT_GE(membersStanding, 1);
  EXPECT_GE(fighters.at(first).hits + fighters.at(second).hits, 5);
  ASSERT_TRUE(game.RunUntil(
      "the level won",
      [](const harness::StateReport& state) {
        const auto exit = state.Window("CMD_LeaveLevel");
        return exit.has_value() && exit->enabled;
      },
      120));
  {
    // The top of the action bar: Exit without the mark under it that says
    // leaving is not yet open. The yard and the rest of the bar are left
    // out, since where the last raiders and the pair fall, what numbers
    // float over them and whose orders the bar shows vary from run to run.
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(976, 0, 48, 48), harness::GoldenFolder() + "/winner_mine_won.png",
                                       {12, 3000}, game.RunFolder()));
  }

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// The same fight whether the harness draws its frames or not: the game
// steps by a fixed time and mixes its sound by the same steps, so a voice's
// line and whatever waits for its end come at the same frames however long
// a frame takes to draw.
// The frame on which the mine's calm turns into a fight is saved once
// (the fight going on writes nothing more), and the save, listed beside the
// autosave taken at the mine's gate, loads back into the fight with the
// squad where it stood.
TEST(OldMineFight, TheFightIsTheSameWhetherItsFramesAreDrawnOrNot) {
  omft::FightStretch undrawn;
  omft::FightStretch drawn;
  std::map<int32_t, harness::WorldPoint> loaded;
  ASSERT_TRUE(omft::PlayTheStretch(false, undrawn, &loaded));
  ASSERT_TRUE(omft::PlayTheStretch(true, drawn));
  EXPECT_EQ(drawn.attackFrame, undrawn.attackFrame);
  // The stretch has a shot and a line in it.
  EXPECT_GE(undrawn.shots, 1);
  EXPECT_GE(undrawn.voiceLines, 1);
  EXPECT_EQ(drawn.shots, undrawn.shots);
  EXPECT_EQ(drawn.voiceLines, undrawn.voiceLines);
  EXPECT_EQ(drawn.end, undrawn.end);

  EXPECT_EQ(undrawn.saves, 1);
  EXPECT_EQ(drawn.saves, 1);
  ASSERT_EQ(undrawn.stood.size(), 2u);
  ASSERT_EQ(loaded.size(), undrawn.stood.size());
  for (const auto& [id, point] : undrawn.stood) {
    SCOPED_TRACE(id);
    ASSERT_EQ(loaded.count(id), 1u);
    EXPECT_LT(harness::GroundDistance(loaded.at(id), point), 0.05f);
  }
}
