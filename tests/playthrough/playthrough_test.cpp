// The game as a player meets it, driven only through its windows by input
// sent to the virtual display: the launcher's settings are chosen and
// written, the intro is skipped, a new campaign hires two mercenaries on
// the laptop, the campaign is saved from the options, the squad travels to
// the Old Mine and its level loads, and the game is quit. A second start
// loads the save from the main menu and finds the world it saved.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace playthrough_test {

// Overlay kinds the report names.
constexpr const char* kLaptopOverlay = "5";
constexpr const char* kOptionsOverlay = "6";
constexpr const char* kCallOverlay = "7";
// Frames of an overlay's fade (0.3 s) and a little more.
constexpr uint32_t kFadeFrames = 30;
// What each hire costs: the fee and the value of what the mercenary
// brings (a rifle, rounds, grenades, Ilse a medikit).
constexpr int64_t kIlsePrice = 2452;
constexpr int64_t kCoraPrice = 2502;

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
  std::snprintf(name, sizeof(name), "savegame%04d.dat", slot);
  return dataFolder + "/Kestrano/" + name;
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

// The intro's videos, each skipped with Escape once it may be, to the
// main menu, whose fade-in has ended.
::testing::AssertionResult SkipTheIntro(harness::Game& game) {
  if (!game.State().Has("intro", {"0"})) {
    return ::testing::AssertionFailure() << "the game did not start with its intro:\n" << game.State().Text();
  }
  for (int presses = 0; presses < 40 && game.State().Has("intro"); ++presses) {
    // Past the video's shortest time (at most 4 s), then Escape.
    if (auto r = game.RunFrames(30); !r) return r;
    if (auto r = game.PressKey(XK_Escape); !r) return r;
  }
  if (game.State().Has("intro")) return ::testing::AssertionFailure() << "Escape did not end the intro";
  return harness::ReachMainMenu(game);
}

::testing::AssertionResult WaitForLaptopPage(harness::Game& game, const char* page) {
  return game.RunUntil(std::string("laptop page ") + page, [page](const harness::StateReport& state) {
    return state.Has("overlay", {kLaptopOverlay}) && state.Has("laptop_page", {page});
  }, kFadeFrames);
}

// From the agency's front page: the offer's page, the call, the yes, the
// call's end, back on the front page.
::testing::AssertionResult HireOffer(harness::Game& game, size_t offer, const std::string& name) {
  const std::vector<harness::ReportedWindow> portraits = game.State().Windows("MITEM_Portrait");
  if (portraits.size() <= offer) return ::testing::AssertionFailure() << "no offer " << offer;
  if (auto r = game.Click(portraits[offer].CentreX(), portraits[offer].CentreY()); !r) return r;
  if (auto r = game.RunUntil(name + "'s page", [&name](const harness::StateReport& state) {
        return state.Has("browser_page", {"24"}) && state.Has("agency_selected", {name});
      }, 10); !r) {
    return r;
  }
  if (auto r = game.ClickWindow("MDET_ContactButton"); !r) return r;
  if (auto r = game.RunUntil("the mercenary answers", [](const harness::StateReport& state) {
        return state.Has("overlay", {kCallOverlay}) && state.Has("hiring_phase", {"2"}) &&
               state.Window("DIALOG_Option1").has_value();
      }, 400); !r) {
    return r;
  }
  if (auto r = game.ClickWindow("DIALOG_Option1"); !r) return r;
  if (auto r = game.RunUntil("the call ended", [](const harness::StateReport& state) {
        return state.Has("hiring_phase", {"3"}) && state.Window("DIALOG_Option2").has_value();
      }, 600); !r) {
    return r;
  }
  if (auto r = game.ClickWindow("DIALOG_Option2"); !r) return r;
  if (auto r = WaitForLaptopPage(game, "1"); !r) return r;
  if (auto r = game.RunFrames(kFadeFrames); !r) return r;
  if (auto r = game.ClickWindow("BROWSER_Home"); !r) return r;
  return game.RunUntil("the agency's front page", [](const harness::StateReport& state) {
    return state.Has("browser_page", {"22"});
  }, 10);
}

// The options over the map or the level, on a page of the main page's.
::testing::AssertionResult OpenOptions(harness::Game& game, const char* button, int page) {
  if (auto r = game.ClickWindow("GLOB_Options"); !r) return r;
  if (auto r = game.RunUntil("the options", [](const harness::StateReport& state) {
        return state.Has("overlay", {kOptionsOverlay}) && state.Has("options_page", {"0"});
      }, 10); !r) {
    return r;
  }
  if (auto r = game.RunFrames(kFadeFrames); !r) return r;
  if (auto r = game.ClickWindow(button); !r) return r;
  const std::string wanted = std::to_string(page);
  return game.RunUntil("options page " + wanted, [&wanted](const harness::StateReport& state) {
    return state.Has("options_page", {wanted});
  }, kFadeFrames);
}

// Clicks row `row` of the save list, then its action button, and waits
// until the options have closed.
::testing::AssertionResult ChooseRow(harness::Game& game, size_t row, const char* button) {
  const std::vector<harness::ReportedWindow> rows = game.State().Windows("LOADITEM_MouseOver");
  if (rows.size() <= row) {
    return ::testing::AssertionFailure() << "the list has no row " << row << "; the last report:\n" << game.State().Text();
  }
  if (auto r = game.Click(rows[row].CentreX(), rows[row].CentreY()); !r) return r;
  if (auto r = game.ClickWindow(button); !r) return r;
  return game.RunUntil("the options closed", [](const harness::StateReport& state) {
    return !state.Has("options_page");
  }, 10);
}

// The list's row that shows that slot (`save_row <row> <slot> ...`).
std::optional<size_t> RowOfSlot(const harness::StateReport& state, int slot) {
  for (const auto* line : state.FindAll("save_row"))
    if (line->size() >= 2 && (*line)[1] == std::to_string(slot)) return std::stoul((*line)[0]);
  return std::nullopt;
}

::testing::AssertionResult SaveToANewSlot(harness::Game& game) {
  if (auto r = OpenOptions(game, "MMENU_SaveGame", 6); !r) return r;
  return ChooseRow(game, 0, "LOAD_ButtonLoad");
}

}  // namespace playthrough_test

using namespace playthrough_test;

TEST(Playthrough, FromTheLauncherToTheOldMineAndBackThroughASave) {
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
  harness::Game game(RunOptions("Playthrough.First", config, ""));
  ASSERT_TRUE(game.Start());
  int32_t left = 0, top = 0, width = 0, height = 0;
  ASSERT_TRUE(game.WindowGeometry(left, top, width, height));
  EXPECT_EQ(width, 1024) << "the launcher's resolution";
  EXPECT_EQ(height, 768);
  ASSERT_TRUE(SkipTheIntro(game));
  EXPECT_FALSE(Enabled(game.State(), "MAIN_ContinueGame")) << "no saved game yet";
  EXPECT_TRUE(game.ExpectGolden("main_menu", {8, 400}));

  // A new campaign; two mercenaries hired on the laptop's agency.
  ASSERT_TRUE(harness::NewGame(game));
  const int64_t money = game.State().Number("money").value_or(-1);
  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil("the laptop", [](const harness::StateReport& state) {
    return state.Has("overlay", {kLaptopOverlay});
  }, 10));
  ASSERT_TRUE(game.RunFrames(kFadeFrames));
  ASSERT_TRUE(game.ClickWindow("LT_KVR"));
  ASSERT_TRUE(WaitForLaptopPage(game, "1"));
  ASSERT_TRUE(HireOffer(game, 0, "Ilse_Varga"));
  ASSERT_TRUE(HireOffer(game, 1, "Cora_Lind"));
  EXPECT_EQ(game.State().Number("money"), money - kIlsePrice - kCoraPrice);
  ASSERT_TRUE(game.ClickWindow("LT_Close"));
  ASSERT_TRUE(harness::WaitForHired(game, 2));
  EXPECT_TRUE(game.ExpectGolden("playthrough_two_hired", {8, 400}));

  // The strategic map, with the squad landed.
  ASSERT_TRUE(harness::BeginCampaign(game, 2));
  ASSERT_TRUE(harness::WaitForStrategicMap(game));
  EXPECT_EQ(game.State().Number("mercenaries"), 2);
  const std::optional<int64_t> mapMoney = game.State().Number("money");

  // Saved on the map at the landing; the world runs on a minute of game
  // time and is saved again: what a save of the loaded first one must
  // equal, at the same game time (each save also draws the world's next
  // random seed).
  ASSERT_TRUE(SaveToANewSlot(game));
  const int64_t savedAt = game.State().Number("game_time").value_or(-1);
  const int64_t secondAt = savedAt + 60;
  ASSERT_TRUE(game.RunUntil("a minute later", [secondAt](const harness::StateReport& state) {
    return state.Number("game_time") >= secondAt;
  }, 600));
  ASSERT_EQ(game.State().Number("game_time"), secondAt) << "one game second a frame at the normal speed";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(SaveToANewSlot(game));

  // The squad is sent to the Old Mine at the fastest speed; as it arrives
  // the map enters the mine's level, which loads behind the loading screen.
  ASSERT_TRUE(harness::SendSquadToTheOldMine(game));
  ASSERT_TRUE(harness::WaitForLevel(game, 3000));

  // Quit to the main menu and end the game.
  ASSERT_TRUE(OpenOptions(game, "MMENU_QuitGame", 7));
  ASSERT_TRUE(game.ClickWindow("CONFIRM_Yes"));
  ASSERT_TRUE(game.RunUntil("the main menu", [](const harness::StateReport& state) {
    return state.Has("module", {"2"}) && state.Window("MAIN_BackToWindows").has_value();
  }, 600));
  ASSERT_TRUE(game.RunFrames(kFadeFrames));
  ASSERT_TRUE(game.ClickWindow("MAIN_BackToWindows"));
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
  const std::string data = game.DataFolder();
  const std::optional<std::string> second = ReadFile(SaveFile(data, 1));
  ASSERT_TRUE(second.has_value());

  // The second start loads the first save from the main menu's list: the
  // world it shows is the one saved, and saving it gives the same bytes
  // as the save that followed it.
  harness::Game again(RunOptions("Playthrough.Second", config, data));
  ASSERT_TRUE(again.Start());
  ASSERT_TRUE(SkipTheIntro(again));
  ASSERT_TRUE(Enabled(again.State(), "MAIN_ContinueGame"));
  ASSERT_TRUE(again.ClickWindow("MAIN_LoadGame"));
  ASSERT_TRUE(again.RunUntil("the save list", [](const harness::StateReport& state) {
    return state.Has("options_page", {"5"});
  }, 60));
  // Entering the mine saved automatically (slot 2); the first save is slot 0.
  ASSERT_TRUE(again.RunFrames(kFadeFrames));
  const std::optional<size_t> firstSave = RowOfSlot(again.State(), 0);
  ASSERT_TRUE(firstSave.has_value()) << again.State().Text();
  ASSERT_TRUE(ChooseRow(again, *firstSave, "LOAD_ButtonLoad"));
  ASSERT_TRUE(again.RunUntil("the loaded world on the map", [](const harness::StateReport& state) {
    return state.Has("module", {"0"}) && state.Has("fader", {"0"});
  }, 600));
  EXPECT_EQ(again.State().Number("mercenaries"), 2);
  EXPECT_EQ(again.State().Number("money"), mapMoney);
  EXPECT_LE(again.State().Number("game_time").value_or(-1), secondAt);
  ASSERT_TRUE(again.RunUntil("the time of the second save", [secondAt](const harness::StateReport& state) {
    return state.Number("game_time") >= secondAt;
  }, 600));
  ASSERT_TRUE(SaveToANewSlot(again));
  const std::optional<std::string> reloaded = ReadFile(SaveFile(data, 3));
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_TRUE(*reloaded == *second) << "the save after loading differs from the save it must repeat";
  ASSERT_TRUE(again.RequestClose());
  ASSERT_TRUE(again.RunUntilExit(30));
  EXPECT_EQ(again.ExitStatus(), 0) << again.StandardError();
}
