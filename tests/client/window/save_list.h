#pragma once

// Saving and loading through the options as a player does it: the options'
// list of saves as the state report places its rows, a save made from the
// options over the map or a level, and the save files it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace save_list {

// Clicks row `row` of the list shown, then the list's button.
inline ::testing::AssertionResult Choose(harness::Game& game, size_t row, const char* button) {
  const std::vector<harness::ReportedWindow> rows = game.State().Windows("LOADITEM_MouseOver");
  if (rows.size() <= row) return ::testing::AssertionFailure() << "the list has no row " << row;
  if (auto r = game.Click(rows[row].CentreX(), rows[row].CentreY()); !r) return r;
  return game.ClickWindow(button);
}

inline ::testing::AssertionResult WaitForPage(harness::Game& game, int page) {
  const std::string wanted = std::to_string(page);
  return game.RunUntil(
      "options page " + wanted,
      [&wanted](const harness::StateReport& state) { return state.Has("options_page", {wanted}); },
      harness::kOverlayFadeFrames);
}

// The slot of the list's first saved row.
inline std::optional<int> FirstSavedSlot(const harness::StateReport& state) {
  const std::vector<harness::SaveRow> rows = state.SaveRows();
  if (rows.empty()) return std::nullopt;
  return rows.front().slot;
}

// From the options (over the map or a level): the list of a button of the
// options' main page, the save list or the load list (options_page::kSave
// or kLoad).
inline ::testing::AssertionResult OpenListFromTheOptions(harness::Game& game, const char* button, int page) {
  if (auto r = game.ClickWindow("GLOB_Options"); !r) return r;
  if (auto r = game.RunUntil(
          "the options open",
          [](const harness::StateReport& state) {
            return state.Has("overlay", {harness::overlay::kOptions}) &&
                   state.HasNumber("options_page", harness::options_page::kMain);
          },
          10);
      !r)
    return r;
  if (auto r = game.RunFrames(harness::kOverlayFadeFrames); !r) return r;
  if (auto r = game.ClickWindow(button); !r) return r;
  return WaitForPage(game, page);
}

// From the options: a new save; returns with the options closed.
inline ::testing::AssertionResult SaveFromTheOptions(harness::Game& game) {
  if (auto r = OpenListFromTheOptions(game, "MMENU_SaveGame", harness::options_page::kSave); !r) return r;
  if (auto r = Choose(game, 0, "LOAD_ButtonLoad"); !r) return r;
  return game.RunUntil(
      "the options closed", [](const harness::StateReport& state) { return !state.Has("options_page"); }, 10);
}

// From the options: the save of a row of the load list (the newest first)
// loaded; returns once the loaded world shows on the map.
inline ::testing::AssertionResult LoadFromTheOptions(harness::Game& game, size_t row) {
  if (auto r = OpenListFromTheOptions(game, "MMENU_LoadGame", harness::options_page::kLoad); !r) return r;
  if (auto r = Choose(game, row, "LOAD_ButtonLoad"); !r) return r;
  return game.RunUntil(
      "the loaded world on the map",
      [](const harness::StateReport& state) {
        return !state.Has("options_page") && state.ShowsModule(harness::module::kStrategicMap);
      },
      60);
}

// The slot of the newest save, from the options' load list, which closes.
inline std::optional<int> NewestSlot(harness::Game& game) {
  if (!game.ClickWindow("GLOB_Options") || !game.RunFrames(harness::kOverlayFadeFrames) ||
      !game.ClickWindow("MMENU_LoadGame") || !WaitForPage(game, harness::options_page::kLoad))
    return std::nullopt;
  const std::optional<int> slot = FirstSavedSlot(game.State());
  if (!game.ClickWindow("MMENU_Close") || !game.RunFrames(harness::kOverlayFadeFrames)) return std::nullopt;
  return slot;
}

inline std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file of a slot in the user folder that `game` was given.
inline std::string SaveFile(const harness::Game& game, int slot) {
  char name[32];
  std::snprintf(name, sizeof(name), "savegame%04d.dat", slot);
  return game.DataFolder() + "/Kestrano/" + name;
}

// The save games in the user folder that `game` was given.
inline int SaveFileCount(const harness::Game& game) {
  int saves = 0;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(game.DataFolder() + "/Kestrano", missing))
    if (entry.path().filename().string().rfind("savegame", 0) == 0) ++saves;
  return saves;
}

// The save index keeps whole seconds: saves a second apart order for certain.
inline void NextSecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

// Two saves from the options, one right after the other: what a save made
// right after loading the first must be (each save draws the world's next
// seed). The slot of the first and the bytes of the second.
struct CSavedTwice {
  int first = -1;
  int second = -1;
  std::string bytes;
};

inline ::testing::AssertionResult SaveTwice(harness::Game& game, CSavedTwice& out) {
  if (auto r = SaveFromTheOptions(game); !r) return r;
  const std::optional<int> first = NewestSlot(game);
  if (!first.has_value()) return ::testing::AssertionFailure() << "no first save listed";
  NextSecond();
  if (auto r = SaveFromTheOptions(game); !r) return r;
  const std::optional<int> second = NewestSlot(game);
  if (!second.has_value() || *second == *first) return ::testing::AssertionFailure() << "no second save listed";
  const std::optional<std::string> bytes = ReadFile(SaveFile(game, *second));
  if (!bytes.has_value()) return ::testing::AssertionFailure() << "the second save cannot be read";
  out = CSavedTwice{*first, *second, *bytes};
  return ::testing::AssertionSuccess();
}

// A new start with the first run's folders, at the main menu.
inline harness::GameOptions Again(harness::GameOptions options, const harness::Game& first) {
  options.environment.push_back({"XDG_CONFIG_HOME", first.ConfigFolder()});
  options.environment.push_back({"XDG_DATA_HOME", first.DataFolder()});
  return options;
}

// The row of the list's first save made with that key (0 a player's, 1 the
// autosave on entering a location, 2 the one as a fight starts).
inline std::optional<size_t> RowOfKey(const harness::StateReport& state, int key) {
  const std::vector<harness::SaveRow> rows = state.SaveRows();
  for (size_t row = 0; row < rows.size(); ++row)
    if (rows[row].key == key) return row;
  return std::nullopt;
}

// The main menu's Load list loads its second row (the older of two saves).
inline ::testing::AssertionResult LoadTheOlderFromTheMainMenu(harness::Game& game) {
  if (auto r = harness::ReachMainMenu(game); !r) return r;
  if (auto r = game.ClickWindow("MAIN_LoadGame"); !r) return r;
  if (auto r = WaitForPage(game, harness::options_page::kLoad); !r) return r;
  if (auto r = game.RunFrames(harness::kOverlayFadeFrames); !r) return r;
  return Choose(game, 1, "LOAD_ButtonLoad");
}

// Saved again right after the load: the bytes of that save, which is a
// slot of neither earlier save, in the user folder of the first run.
inline ::testing::AssertionResult SaveAgain(harness::Game& game, const harness::Game& first, const CSavedTwice& before,
                                            std::string& bytes) {
  NextSecond();
  if (auto r = SaveFromTheOptions(game); !r) return r;
  const std::optional<int> slot = NewestSlot(game);
  if (!slot.has_value() || *slot == before.first || *slot == before.second)
    return ::testing::AssertionFailure() << "the new save is not listed first";
  const std::optional<std::string> read = ReadFile(SaveFile(first, *slot));
  if (!read.has_value()) return ::testing::AssertionFailure() << "the new save cannot be read";
  bytes = *read;
  return ::testing::AssertionSuccess();
}

}  // namespace save_list
