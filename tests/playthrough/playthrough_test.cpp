// The game as a player meets it, driven only through its windows by input
// sent to the virtual display: the launcher's settings are chosen and
// written, the intro is skipped, a new campaign hires two mercenaries on
// the laptop, the squad travels to the Old Mine, its level loads, the fight
// is won and the level left by its Exit, the campaign is saved from the
// options on the map and the game is quit. A second start loads that save
// from the main menu and finds the world it saved.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/campaign/side_relations.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/old_mine_plan.h"

namespace playthrough_test {

// Game seconds of a frame on the map at the normal speed.
constexpr int64_t kSecondsPerFrame = 1;
// What each hire costs: the fee and the value of what the mercenary
// brings (a rifle, rounds, grenades, Ilse a medikit).
constexpr int64_t kIlsePrice = 2452;
constexpr int64_t kCoraPrice = 2502;
// The shortest time each intro video plays before Escape may end it.
constexpr float kIntroShortest[] = {2.0f, 2.0f, 4.0f, 1.5f, 0.5f, 0.5f};
// The Old Mine: its number among the locations and its area on the world
// map (x0, y0, x1, y1); the raiders who hold it are harness::kEnemySide.
constexpr int kOldMine = 4;
constexpr double kMineArea[4] = {200.0, 700.0, 280.0, 780.0};
constexpr const char* kSaveName = "savegame%04d.dat";

bool Enabled(const harness::StateReport& state, std::string_view window) {
  const auto found = state.Window(window);
  return found.has_value() && found->enabled;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string SaveFile(const std::string& dataFolder, int slot) {
  char name[32];
  std::snprintf(name, sizeof(name), kSaveName, slot);
  return dataFolder + "/Kestrano/" + name;
}

// The slots of the save files in the user folder.
std::set<int> SavedSlots(const std::string& dataFolder) {
  std::set<int> slots;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder + "/Kestrano", error)) {
    int slot = -1;
    char tail = 0;
    if (std::sscanf(entry.path().filename().c_str(), "savegame%d.da%c", &slot, &tail) == 2 && tail == 't')
      slots.insert(slot);
  }
  return slots;
}

// The one slot in `after` that `before` lacks.
std::optional<int> NewSlot(const std::set<int>& before, const std::set<int>& after) {
  std::optional<int> found;
  for (int slot : after) {
    if (before.contains(slot)) continue;
    if (found.has_value()) return std::nullopt;
    found = slot;
  }
  return found;
}

// The game of a run, on the settings the launcher wrote and the user
// folder of the first run.
harness::GameOptions RunOptions(const std::string& name, const std::string& config, const std::string& data) {
  harness::GameOptions options;
  options.name = name;
  options.environment.push_back({"XDG_CONFIG_HOME", config});
  if (!data.empty()) options.environment.push_back({"XDG_DATA_HOME", data});
  return options;
}

// The intro's videos, each skipped with Escape as soon as it may be, to
// the main menu, whose fade-in has ended.
::testing::AssertionResult SkipTheIntro(harness::Game& game) {
  if (!game.State().Has("intro", {"0"})) {
    return ::testing::AssertionFailure() << "the game did not start with its intro:\n" << game.State().Text();
  }
  const auto video = [](const harness::StateReport& state) -> std::optional<size_t> {
    const std::optional<harness::IntroVideo> intro = state.Intro();
    if (!intro || intro->video < 0) return std::nullopt;
    return static_cast<size_t>(intro->video);
  };
  for (int presses = 0; presses < 20 && video(game.State()).has_value(); ++presses) {
    const size_t playing = *video(game.State());
    if (playing >= std::size(kIntroShortest)) return ::testing::AssertionFailure() << "no video " << playing;
    if (auto r = game.RunUntil(
            "the video past its shortest time",
            [&video, playing](const harness::StateReport& state) {
              return video(state) != playing || state.Intro()->seconds > kIntroShortest[playing];
            },
            600);
        !r)
      return r;
    if (video(game.State()) != playing) continue;
    if (auto r = game.PressKey(XK_Escape); !r) return r;
  }
  if (game.State().Has("intro")) return ::testing::AssertionFailure() << "Escape did not end the intro";
  return harness::ReachMainMenu(game);
}

::testing::AssertionResult WaitForLaptopPage(harness::Game& game, const char* page) {
  return game.RunUntil(
      std::string("laptop page ") + page,
      [page](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kLaptop}) && state.Has("laptop_page", {page});
      },
      3 * harness::kOverlayFadeFrames);
}

// From the agency's front page: the offer's page, the call, the yes, the
// call's end, back on the front page.
::testing::AssertionResult HireOffer(harness::Game& game, size_t offer, const std::string& name) {
  const std::vector<harness::ReportedWindow> portraits = game.State().Windows("MITEM_Portrait");
  if (portraits.size() <= offer) return ::testing::AssertionFailure() << "no offer " << offer;
  if (auto r = game.Click(portraits[offer].CentreX(), portraits[offer].CentreY()); !r) return r;
  if (auto r = game.RunUntil(
          name + "'s page",
          [&name](const harness::StateReport& state) {
            return state.HasNumber("browser_page", harness::browser_page::kDetails) &&
                   state.Has("agency_selected", {name});
          },
          10);
      !r) {
    return r;
  }
  if (auto r = game.ClickWindow("MDET_ContactButton"); !r) return r;
  if (auto r = game.RunUntil(
          "the mercenary answers",
          [](const harness::StateReport& state) {
            return state.Has("overlay", {harness::overlay::kDialog}) &&
                   state.HasNumber("hiring_phase", harness::hiring::kTalking) &&
                   state.Window("DIALOG_Option1").has_value();
          },
          400);
      !r) {
    return r;
  }
  if (auto r = game.ClickWindow("DIALOG_Option1"); !r) return r;
  if (auto r = game.RunUntil(
          "the call ended",
          [](const harness::StateReport& state) {
            return state.HasNumber("hiring_phase", harness::hiring::kEnded) &&
                   state.Window("DIALOG_Option2").has_value();
          },
          600);
      !r) {
    return r;
  }
  if (auto r = game.ClickWindow("DIALOG_Option2"); !r) return r;
  if (auto r = WaitForLaptopPage(game, "1"); !r) return r;
  if (auto r = game.RunFrames(harness::kOverlayFadeFrames); !r) return r;
  if (auto r = game.ClickWindow("BROWSER_Home"); !r) return r;
  return game.RunUntil(
      "the agency's front page",
      [](const harness::StateReport& state) { return state.HasNumber("browser_page", harness::browser_page::kAgency); },
      10);
}

// The options over the map or the level, on a page of the main page's.
::testing::AssertionResult OpenOptions(harness::Game& game, const char* button, int page) {
  if (auto r = game.ClickWindow("GLOB_Options"); !r) return r;
  if (auto r = game.RunUntil(
          "the options",
          [](const harness::StateReport& state) {
            return state.Has("overlay", {harness::overlay::kOptions}) &&
                   state.HasNumber("options_page", harness::options_page::kMain);
          },
          10);
      !r) {
    return r;
  }
  if (auto r = game.RunFrames(harness::kOverlayFadeFrames); !r) return r;
  if (auto r = game.ClickWindow(button); !r) return r;
  const std::string wanted = std::to_string(page);
  return game.RunUntil(
      "options page " + wanted,
      [&wanted](const harness::StateReport& state) { return state.Has("options_page", {wanted}); },
      3 * harness::kOverlayFadeFrames);
}

// Clicks row `row` of the save list, then its action button, and waits
// until the options have closed.
::testing::AssertionResult ChooseRow(harness::Game& game, size_t row, const char* button) {
  const std::vector<harness::ReportedWindow> rows = game.State().Windows("LOADITEM_MouseOver");
  if (rows.size() <= row) {
    return ::testing::AssertionFailure() << "the list has no row " << row << "; the last report:\n"
                                         << game.State().Text();
  }
  if (auto r = game.Click(rows[row].CentreX(), rows[row].CentreY()); !r) return r;
  if (auto r = game.ClickWindow(button); !r) return r;
  return game.RunUntil(
      "the options closed", [](const harness::StateReport& state) { return !state.Has("options_page"); }, 10);
}

// The list's row of that slot.
std::optional<harness::SaveRow> RowOfSlot(const harness::StateReport& state, int slot) {
  for (const harness::SaveRow& row : state.SaveRows())
    if (row.slot == slot) return row;
  return std::nullopt;
}

// The save page's first row, a new save, from the page already open.
::testing::AssertionResult SaveToANewSlot(harness::Game& game) { return ChooseRow(game, 0, "LOAD_ButtonLoad"); }

// The mine's holder and its garrison's members.
std::optional<std::pair<int, int>> Mine(const harness::StateReport& state) {
  const std::optional<harness::ReportedLocation> mine = state.Location(kOldMine);
  if (!mine) return std::nullopt;
  return std::make_pair(mine->side, mine->garrison);
}

// The characters of a side standing in the level, -1 when it has none
// there.
int Standing(const harness::StateReport& state, int side) {
  const std::optional<harness::SidePresence> presence = state.Side(side);
  return presence ? presence->standing : -1;
}

// What the squad carries, place by place, whoever carries it: the level's
// or the map's stacks, as place, item and count.
std::multiset<std::tuple<int32_t, int32_t, int64_t>> Carried(const std::vector<harness::CarriedStack>& stacks) {
  std::multiset<std::tuple<int32_t, int32_t, int64_t>> items;
  for (const harness::CarriedStack& stack : stacks) items.insert({stack.place, stack.item, stack.count});
  return items;
}

// The squad's members that died in the level: down, and without anything
// left on them (a member that dies drops all she carries; one downed keeps
// it).
int DeadMembers(const harness::StateReport& state) {
  std::set<int32_t> carrying;
  for (const harness::CarriedStack& stack : state.SquadItems()) carrying.insert(stack.character);
  const std::map<int32_t, harness::FighterState> fighters = harness::FightersOf(state);
  int dead = 0;
  for (const auto& [id, at] : harness::SquadMembers(state)) {
    const auto fighter = fighters.find(id);
    const bool down = fighter == fighters.end() || !fighter->second.standing;
    dead += down && !carrying.contains(id) ? 1 : 0;
  }
  return dead;
}

// The world on the map as the player finds it after the fight: the money,
// the mercenaries and the squad, who holds the mine, what each mercenary
// carries.
struct MapWorld {
  std::optional<int64_t> money;
  std::optional<int64_t> mercenaries;
  std::optional<harness::MapSquad> squad;
  std::optional<std::pair<int, int>> mine;
  std::multiset<harness::CarriedStack> items;

  static MapWorld Of(const harness::StateReport& state) {
    MapWorld world{state.Number("money"), state.Number("mercenaries"), state.FirstMapSquad(), Mine(state), {}};
    for (const harness::CarriedStack& stack : state.MercenaryItems()) world.items.insert(stack);
    return world;
  }
  bool operator==(const MapWorld&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MapWorld& world) {
  out << "money " << world.money.value_or(-1) << ", mercenaries " << world.mercenaries.value_or(-1) << ", squad";
  if (const std::optional<harness::MapSquad>& squad = world.squad) {
    out << ' ' << squad->id << ' ' << squad->x << ' ' << squad->y << ' ' << squad->members << ' ' << squad->state << ' '
        << squad->routePoints;
  }
  if (world.mine.has_value()) out << ", mine " << world.mine->first << ' ' << world.mine->second;
  out << ", " << world.items.size() << " places filled";
  return out;
}

bool AtTheMine(const std::optional<harness::MapSquad>& squad) {
  if (!squad) return false;
  const double x = squad->x, y = squad->y;
  return x >= kMineArea[0] && x <= kMineArea[2] && y >= kMineArea[1] && y <= kMineArea[3];
}

// Until the raiders have fallen and the action bar's Exit takes a click.
::testing::AssertionResult WaitForExit(harness::Game& game) {
  return game.RunUntil(
      "the fight won and Exit available",
      [](const harness::StateReport& state) {
        return Standing(state, harness::kEnemySide) == 0 && Enabled(state, "CMD_LeaveLevel");
      },
      600);
}

// The march tires the squad: each minute on the way adds 0.06 to a member's
// fatigue, up to her agility (55 for both), and takes it from the energy she
// may spend; each minute at rest takes 0.3 off. The march from the landing
// takes over 22 hours, and after 15 of them both are worn out, and it comes
// to the mine at night (the new player's test plays that march). This
// player halts short of the mine, rests there until fresh, and sets out
// again when the last stretch brings the squad there about 15:00, to fight
// by day. The halt is on its way from the landing, beyond the 80 units at
// which a march meets a garrison and 50 short of the mine's area, which the
// squad enters some 45 minutes after it sets out, its fatigue 2.5 of 55.
constexpr double kHaltShort = 90.0;
constexpr int64_t kSecondsPerDay = 24 * 3600;
// Fatigue 55 gone at 0.3 a minute, with room.
constexpr int64_t kRecovery = 4 * 3600;
constexpr int64_t kSetOffAt = 14 * 3600 + 15 * 60;
// At the fastest speed a frame runs 64 seconds on the map's clock.
constexpr int64_t kFastestSeconds = 64;
// Frames the fight may take: ten minutes of the level's clock.
constexpr uint32_t kFightFrames = 36000;

// The squad sent to the point at the fastest speed; until it stands there.
::testing::AssertionResult HaltAt(harness::Game& game, double x, double y) {
  if (auto r = harness::SendSquadTo(game, x, y, "the halt"); !r) return r;
  return game.RunUntil(
      "the squad at the halt",
      [x, y](const harness::StateReport& state) {
        const std::optional<harness::MapSquad> squad = state.FirstMapSquad();
        return squad && squad->routePoints == 0 && std::hypot(squad->x - x, squad->y - y) < 1.0;
      },
      3000);
}

// The map's clock run on at its fastest, the squad at rest, for at least the
// time fatigue takes to go and until the hour to set out comes; then back
// at the normal speed, so that the map's turn to the mine passes minutes,
// not hours.
::testing::AssertionResult RestUntilTheHourToSetOut(harness::Game& game) {
  const std::optional<int64_t> now = game.State().Number("map_time");
  if (!now.has_value()) return ::testing::AssertionFailure() << "no map time:\n" << game.State().Text();
  int64_t until = *now - *now % kSecondsPerDay + kSetOffAt;
  while (until < *now + kRecovery) until += kSecondsPerDay;
  if (auto r = game.RunUntil(
          "the squad rested",
          [until](const harness::StateReport& state) { return state.Number("map_time").value_or(0) >= until; },
          static_cast<uint32_t>((until - *now) / kFastestSeconds + 60));
      !r)
    return r;
  return game.ClickWindow("MAP_Speed1");
}

}  // namespace playthrough_test

using namespace playthrough_test;

TEST(Playthrough, FromTheLauncherThroughTheOldMinesFightToASaveThatLoadsBack) {
  // The launcher: the display settings a player chooses, written on OK,
  // and the game started with them.
  harness::Launcher launcher;
  ASSERT_TRUE(launcher.Start());
  EXPECT_TRUE(launcher.State().Has("choice", {"LAUNCH_Resolution", "0", "1024_x_768"}));
  EXPECT_TRUE(launcher.State().Has("choice", {"LAUNCH_FullScreen", "1"}));
  ASSERT_TRUE(launcher.ClickWindow("LAUNCH_FullScreen"));
  EXPECT_TRUE(launcher.State().Has("choice", {"LAUNCH_FullScreen", "0"}));
  EXPECT_TRUE(launcher.ExpectGolden("playthrough_launcher", {8, 400}));
  ASSERT_TRUE(launcher.ClickWindow("LAUNCH_Ok"));
  ASSERT_EQ(launcher.WaitForEnd(30.0), 0) << launcher.StandardError();
  ASSERT_TRUE(launcher.WaitForGame(180.0));
  const std::string config = launcher.ConfigFolder();

  // The first run: the intro, skipped; the main menu.
  harness::GameOptions firstOptions = RunOptions("Playthrough.First", config, "");
  firstOptions.undrawnWaits = false;  // the intro and the menu's clip are drawn
  harness::Game game(firstOptions);
  ASSERT_TRUE(game.Start());
  int32_t left = 0, top = 0, width = 0, height = 0;
  ASSERT_TRUE(game.WindowGeometry(left, top, width, height));
  EXPECT_EQ(width, 1024) << "the launcher's resolution";
  EXPECT_EQ(height, 768);
  ASSERT_TRUE(SkipTheIntro(game));
  EXPECT_FALSE(Enabled(game.State(), "MAIN_ContinueGame")) << "no saved game yet";
  EXPECT_TRUE(game.ExpectGolden("main_menu", {8, 400}));
  // Past the menu's clip the waits leave the window undrawn.
  game.SetUndrawnWaits(true);

  // A new campaign; two mercenaries hired on the laptop's agency.
  ASSERT_TRUE(harness::NewGame(game));
  const int64_t money = game.State().Number("money").value_or(-1);
  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop", [](const harness::StateReport& state) { return state.Has("overlay", {harness::overlay::kLaptop}); },
      10));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayFadeFrames));
  ASSERT_TRUE(game.ClickWindow("LT_KVR"));
  ASSERT_TRUE(WaitForLaptopPage(game, "1"));
  ASSERT_TRUE(HireOffer(game, 0, "Ilse_Varga"));
  ASSERT_TRUE(HireOffer(game, 1, "Cora_Lind"));
  const int64_t hiredMoney = money - kIlsePrice - kCoraPrice;
  EXPECT_EQ(game.State().Number("money"), hiredMoney);
  ASSERT_TRUE(game.ClickWindow("LT_Close"));
  ASSERT_TRUE(harness::WaitForHired(game, 2));
  EXPECT_TRUE(game.ExpectGolden("playthrough_two_hired", {8, 400}));

  // The strategic map, with the squad landed; the squad is sent to the Old
  // Mine at the fastest speed, and as it arrives the map enters the mine's
  // level, which loads behind the loading screen.
  ASSERT_TRUE(harness::BeginCampaign(game, 2));
  ASSERT_TRUE(harness::WaitForStrategicMap(game));
  EXPECT_EQ(game.State().Number("mercenaries"), 2);
  EXPECT_EQ(game.State().Number("money"), hiredMoney);
  EXPECT_EQ(Mine(game.State()), std::make_pair(harness::kEnemySide, 5)) << "the raiders hold the mine";
  // The squad halts short of the mine and rests there, to come there fresh
  // and by day.
  const std::optional<harness::MapSquad> landed = game.State().FirstMapSquad();
  ASSERT_TRUE(landed.has_value());
  const double away = std::hypot(landed->x - harness::kOldMineX, landed->y - harness::kOldMineY);
  ASSERT_TRUE(HaltAt(game, harness::kOldMineX + (landed->x - harness::kOldMineX) * kHaltShort / away,
                     harness::kOldMineY + (landed->y - harness::kOldMineY) * kHaltShort / away));
  ASSERT_TRUE(RestUntilTheHourToSetOut(game));
  ASSERT_TRUE(harness::SendSquadToTheOldMine(game));
  ASSERT_TRUE(harness::WaitForLevel(game, 3000));

  // The fight, won through the window as a player new to the game wins it,
  // both selected and each raider in sight attacked in turn: all five
  // raiders down, a member of the squad at least standing. A member the
  // garrison felled lies downed, still carrying her things, and the squad
  // carries her out; one that died dropped everything she had, and the
  // squad comes back without her.
  ASSERT_EQ(harness::RaidersStanding(game.State()), 5);
  ASSERT_TRUE(harness::WinAsANewPlayer(game, kFightFrames));
  ASSERT_TRUE(WaitForExit(game));
  int raidersDown = 0;
  for (const auto& [id, fighter] : harness::FightersOf(game.State()))
    raidersDown += fighter.side == harness::kEnemySide && !fighter.standing ? 1 : 0;
  EXPECT_EQ(raidersDown, 5);
  const int survivors = Standing(game.State(), Logic::KS::kSidePlayer);
  EXPECT_GE(survivors, 1);
  ASSERT_EQ(harness::SquadMembers(game.State()).size(), 2u);
  const int dead = DeadMembers(game.State());
  const int alive = 2 - dead;
  EXPECT_GE(alive, survivors);
  EXPECT_EQ(Mine(game.State()), std::make_pair(Logic::KS::kSidePlayer, 0)) << "the mine changed hands in the level";
  const std::multiset<std::tuple<int32_t, int32_t, int64_t>> carriedOut = Carried(game.State().SquadItems());
  EXPECT_FALSE(carriedOut.empty());
  const std::optional<int64_t> fightMoney = game.State().Number("money");

  // Exit leads back to the map: the mine the player's, the squad at it with
  // what it carried out of the level, the money as it was.
  ASSERT_TRUE(game.ClickWindow("CMD_LeaveLevel"));
  ASSERT_TRUE(game.RunUntil(
      "back on the map",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) &&
               !state.Has("level", {harness::kOldMineLevel, "loaded"}) && state.Has("squad") &&
               state.Fader() == harness::kFaderOff;
      },
      300));
  // The clock back at the normal speed: a game second a frame.
  ASSERT_TRUE(game.ClickWindow("MAP_Speed1"));
  const MapWorld back = MapWorld::Of(game.State());
  EXPECT_EQ(back.mine, std::make_pair(Logic::KS::kSidePlayer, 0)) << "the mine stays taken";
  EXPECT_TRUE(AtTheMine(back.squad)) << back;
  ASSERT_TRUE(back.squad.has_value());
  EXPECT_EQ(back.squad->members, alive) << "the squad's members, the dead left out";
  EXPECT_EQ(back.mercenaries, alive) << "the team, the dead left out";
  EXPECT_EQ(back.money, fightMoney);
  EXPECT_EQ(Carried(game.State().MercenaryItems()), carriedOut) << "what the squad carried out of the level";
  EXPECT_FALSE(game.State().Has("pending_entry"));

  // Saved from the options into a new slot; the world runs on a minute of
  // game time and is saved again: what a save of the loaded first one must
  // equal, at the same game time (each save also draws the world's next
  // random seed). The save list shows the first save.
  const std::string data = game.DataFolder();
  const std::set<int> autosaved = SavedSlots(data);
  ASSERT_TRUE(OpenOptions(game, "MMENU_SaveGame", harness::options_page::kSave));
  const MapWorld saved = MapWorld::Of(game.State());
  EXPECT_EQ(saved, back) << "the world at the save is the one the squad came back to";
  const std::optional<int64_t> savedTime = game.State().Number("game_time");
  ASSERT_TRUE(SaveToANewSlot(game));
  const std::optional<int> first = NewSlot(autosaved, SavedSlots(data));
  ASSERT_TRUE(first.has_value()) << "one new save file";
  const int64_t savedAt = game.State().Number("game_time").value_or(-1);
  const int64_t secondAt = savedAt + 60;
  ASSERT_TRUE(game.RunUntil(
      "a minute later", [secondAt](const harness::StateReport& state) { return state.Number("game_time") >= secondAt; },
      600));
  ASSERT_EQ(game.State().Number("game_time"), secondAt) << "one game second a frame at the normal speed";
  // The mine's marker has faded in again since it changed hands.
  EXPECT_TRUE(game.ExpectGolden("playthrough_map_after_the_fight", {12, 1500}));
  // The save index keeps whole seconds: a second apart the saves order for
  // certain.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(OpenOptions(game, "MMENU_SaveGame", harness::options_page::kSave));
  const std::optional<harness::SaveRow> listed = RowOfSlot(game.State(), *first);
  ASSERT_TRUE(listed.has_value()) << "the save list shows the save:\n" << game.State().Text();
  EXPECT_EQ(listed->key, 0) << "a player's save";
  EXPECT_EQ(listed->money, back.money.value_or(-1)) << "the money the list shows";
  EXPECT_EQ(listed->team, alive) << "the team the list shows";
  EXPECT_EQ(listed->fallen, dead) << "the fallen the list counts";
  const std::set<int> firstSaved = SavedSlots(data);
  ASSERT_TRUE(SaveToANewSlot(game));
  const std::optional<int> second = NewSlot(firstSaved, SavedSlots(data));
  ASSERT_TRUE(second.has_value());
  const std::optional<std::string> secondBytes = ReadFile(SaveFile(data, *second));
  ASSERT_TRUE(secondBytes.has_value());

  // Quit to the main menu and end the game.
  ASSERT_TRUE(OpenOptions(game, "MMENU_QuitGame", harness::options_page::kQuit));
  ASSERT_TRUE(game.ClickWindow("CONFIRM_Yes"));
  ASSERT_TRUE(game.RunUntil(
      "the main menu",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kMainMenu) && state.Fader() == harness::kFaderOff &&
               state.Window("MAIN_BackToWindows").has_value();
      },
      600));
  ASSERT_TRUE(game.ClickWindow("MAIN_BackToWindows"));
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();

  // The second start loads the first save from the main menu's list: the
  // world it shows is the one saved, at the time saved, and saving it a
  // minute later gives the same bytes as the save that followed it.
  harness::Game again(RunOptions("Playthrough.Second", config, data));
  again.SetUndrawnWaits(true);
  ASSERT_TRUE(again.Start());
  ASSERT_TRUE(SkipTheIntro(again));
  ASSERT_TRUE(Enabled(again.State(), "MAIN_ContinueGame"));
  ASSERT_TRUE(again.ClickWindow("MAIN_LoadGame"));
  ASSERT_TRUE(again.RunUntil(
      "the save list",
      [](const harness::StateReport& state) { return state.HasNumber("options_page", harness::options_page::kLoad); },
      60));
  ASSERT_TRUE(again.RunFrames(harness::kOverlayFadeFrames));
  const std::optional<harness::SaveRow> firstRow = RowOfSlot(again.State(), *first);
  ASSERT_TRUE(firstRow.has_value()) << again.State().Text();
  ASSERT_TRUE(ChooseRow(again, static_cast<size_t>(firstRow->row), "LOAD_ButtonLoad"));
  ASSERT_TRUE(again.RunUntil(
      "the loaded world on the map",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && state.Has("squad");
      },
      600));
  ASSERT_TRUE(savedTime.has_value());
  EXPECT_EQ(again.State().Number("game_time"), *savedTime + kSecondsPerFrame)
      << "the clock as saved, run on by the first frame on the map";
  EXPECT_EQ(MapWorld::Of(again.State()), saved);
  EXPECT_LE(again.State().Number("game_time").value_or(-1), secondAt);
  ASSERT_TRUE(again.RunUntil(
      "the time of the second save",
      [secondAt](const harness::StateReport& state) {
        return state.Number("game_time") >= secondAt && state.Fader() == harness::kFaderOff;
      },
      600));
  ASSERT_EQ(again.State().Number("game_time"), secondAt);
  EXPECT_TRUE(again.ExpectGolden("playthrough_loaded_map", {12, 1500}));
  ASSERT_TRUE(OpenOptions(again, "MMENU_SaveGame", harness::options_page::kSave));
  const std::set<int> beforeResave = SavedSlots(data);
  ASSERT_TRUE(SaveToANewSlot(again));
  const std::optional<int> resaved = NewSlot(beforeResave, SavedSlots(data));
  ASSERT_TRUE(resaved.has_value());
  const std::optional<std::string> resavedBytes = ReadFile(SaveFile(data, *resaved));
  ASSERT_TRUE(resavedBytes.has_value());
  EXPECT_EQ(resavedBytes->size(), secondBytes->size());
  EXPECT_TRUE(*resavedBytes == *secondBytes) << "the save after loading differs from the save it must repeat";
  ASSERT_TRUE(again.RequestClose());
  ASSERT_TRUE(again.RunUntilExit(30));
  EXPECT_EQ(again.ExitStatus(), 0) << again.StandardError();
}
