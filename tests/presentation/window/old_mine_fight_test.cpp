// The squad of two meets the Old Mine's armed garrison through the game's
// window: round the building's west side out of the door posts' sight, on
// guard on their flank, the two shoot the raiders of the door posts of their
// own accord, bring both down and stand unhurt; still on guard where they
// stop north of the east post's raider, they bring it down too; one opens
// the door and both look in through the doorway until the raiders inside
// are down as well, and the level is won. A stretch of the fight comes out
// the same whether the harness draws its frames or not; the frame the fight
// starts on is saved once, and the save loads back into the fight with the
// squad where it stood.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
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

// The building stage roughly doubles the run, which under the sanitizers is
// longer than the continuous-integration budget allows: there the run stops
// after the outside posts, and the plain build's test run plays it to the end.
#if defined(OLD_MINE_FIGHT_TEST_SANITIZED)
constexpr bool kTakeTheBuilding = false;
#else
constexpr bool kTakeTheBuilding = true;
#endif

harness::GameOptions Options() {
  harness::GameOptions options = old_mine_entry::Options();
  for (auto& [name, value] : options.environment)
    if (name == "KST_TEST_HIRE") value = "Ilse Varga,Cora Lind";
  // The fight's long waits leave the window undrawn.
  options.undrawnWaits = true;
  return options;
}

// Open ground well before the door posts, 70 units off the west post and
// 100 off the east one, and the posts' west flank, from where the west
// post's raider shows.
const harness::WorldPoint kWestDoorPost{-18.0f, 0.0f, 42.0f};
const harness::WorldPoint kBeforeThePostsAfar{-60.0f, 0.0f, 100.0f};
const harness::WorldPoint kWestFlank{-70.0f, 0.0f, 38.0f};
// After the attack on the west post's raider the fight runs this long
// (the raider falls), then the stretch compared: the east post's raider
// fires a burst at the member on the flank, one round of it hits her, and a
// line is spoken; the stretch ends a few frames after the line begins.
constexpr uint64_t kFramesBeforeTheStretch = 436;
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

// One member goes well before the door posts, the other to their flank;
// the one on the flank attacks the west post's raider, and the fight runs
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
  if (auto r = old_mine_fight::OrderMove(game, kBeforeThePostsAfar); !r) return r;
  if (auto r = game.PressKey(XK_1); !r) return r;
  if (harness::SelectedCharacters(game.State()).size() != 1)
    return ::testing::AssertionFailure() << "key 1 did not select one member";
  const int32_t gunner = *harness::SelectedCharacters(game.State()).begin();
  if (auto r = old_mine_fight::OrderMove(game, kWestFlank); !r) return r;
  if (auto r = game.RunUntil(
          "the gunner on the flank",
          [&](const harness::StateReport& state) {
            const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
            return members.count(gunner) != 0 && harness::GroundDistance(members.at(gunner), kWestFlank) < 4.0f;
          },
          900);
      !r)
    return r;
  const int32_t raider = harness::RaiderNear(game.State(), kWestDoorPost);
  if (raider == -1) return ::testing::AssertionFailure() << "nobody at the west door post";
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

TEST(OldMineFight, GuardsTakeThePostsAndTheBuilding) {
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

  // On guard on the door posts' flank, both shoot of their own accord.
  ASSERT_TRUE(harness::TakeTheDoorPosts(game));
  std::map<int32_t, harness::FighterState> fighters = harness::FightersOf(game.State());
  EXPECT_EQ(harness::RaidersStanding(game.State()), 3);
  for (int32_t member : {first, second}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(fighters.at(member).standing);
    EXPECT_EQ(fighters.at(member).health, 55.0);
    EXPECT_GE(fighters.at(member).shots, 1);
  }
  EXPECT_GE(fighters.at(first).hits + fighters.at(second).hits, 2);
  EXPECT_TRUE(game.ExpectGolden("winner_door_posts_taken", {12, 3000}));

  // Still on guard where they stop north of the east post's raider: it
  // falls, and both stand unhurt.
  ASSERT_TRUE(harness::TakeTheEastPost(game));
  EXPECT_EQ(harness::RaidersStanding(game.State()), 2);
  fighters = harness::FightersOf(game.State());
  for (int32_t member : {first, second}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(fighters.at(member).standing);
    EXPECT_EQ(fighters.at(member).health, 55.0);
  }

  // Through the opened door the two bring down the raiders inside: all five
  // lie and the action bar offers to leave. The room's raiders fire bursts
  // through the doorway, and one of the pair may fall before they do; the
  // mine is still won, with a member standing.
  if (!old_mine_fight_test::kTakeTheBuilding) {
    ASSERT_TRUE(game.RequestClose());
    ASSERT_TRUE(game.RunUntilExit(30));
    return;
  }
  ASSERT_TRUE(harness::TakeTheBuilding(game));
  fighters = harness::FightersOf(game.State());
  int32_t raidersDown = 0;
  for (const auto& [id, fighter] : fighters)
    raidersDown += fighter.side == harness::kEnemySide && !fighter.standing ? 1 : 0;
  EXPECT_EQ(raidersDown, 5);
  EXPECT_EQ(harness::RaidersStanding(game.State()), 0);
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
