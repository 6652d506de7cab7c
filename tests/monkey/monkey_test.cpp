// The whole program fed random input: clicks, drags, wheel turns and keys
// from a seeded generator over the laptop, the strategic map, the item
// screens and the Old Mine's level, for a span of wall time. The program
// must neither crash nor stop answering frames, its error output must carry
// no sanitizer report, no money may change without a logged transaction,
// and outside levels no item may appear or vanish beyond what purchases and
// hirings bring, nor the traders' money beyond the player's trades.
//
// KST_MONKEY_SEED=<n> replays a run (the seed is printed at the start and
// with every failure, together with the last inputs); KST_MONKEY_SECONDS=<s>
// runs longer than the default two minutes.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace monkey_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDefaultSeconds = 120.0;
constexpr size_t kRememberedInputs = 40;
// Frames the way into a campaign or a level may take under the sanitizers.
constexpr uint32_t kPreludeFrames = 600;
constexpr uint32_t kWheelUp = 4;
constexpr uint32_t kWheelDown = 5;
// How the starts follow each other; each gets an equal share of the time.
enum class Start { kMap, kLevel, kItemScreens };
constexpr std::array<Start, 3> kStarts = {Start::kMap, Start::kLevel, Start::kItemScreens};
constexpr std::array<const char*, 3> kStartNames = {"map", "level", "item_screens"};

constexpr std::array<uint32_t, 42> kKeys = {
    XK_Escape, XK_Return, XK_space, XK_Tab, XK_BackSpace, XK_Delete, XK_Left, XK_Right, XK_Up,   XK_Down, XK_Prior,
    XK_Next,   XK_Home,   XK_End,   XK_F1,  XK_F2,        XK_F3,     XK_F4,   XK_F5,    XK_F6,   XK_F9,   XK_F10,
    XK_1,      XK_2,      XK_3,     XK_4,   XK_5,         XK_0,      XK_a,    XK_c,     XK_e,    XK_i,    XK_m,
    XK_p,      XK_q,      XK_r,     XK_s,   XK_w,         XK_x,      XK_z,    XK_plus,  XK_minus};
constexpr std::array<uint32_t, 3> kModifiers = {XK_Shift_L, XK_Control_L, XK_Alt_L};

// Markers the address and undefined-behaviour sanitizers and the leak
// checker start their reports with.
constexpr std::array<std::string_view, 4> kSanitizerMarkers = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                                               "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"};

struct Settings {
  uint64_t seed = 0;
  double seconds = kDefaultSeconds;
};

Settings ReadSettings() {
  Settings settings;
  if (const char* seed = std::getenv("KST_MONKEY_SEED"); seed != nullptr && *seed != '\0') {
    settings.seed = std::strtoull(seed, nullptr, 10);
  } else {
    settings.seed = std::random_device{}();
  }
  if (const char* seconds = std::getenv("KST_MONKEY_SECONDS"); seconds != nullptr && *seconds != '\0') {
    const double value = std::strtod(seconds, nullptr);
    if (value > 0.0) settings.seconds = value;
  }
  return settings;
}

std::optional<std::string_view> SanitizerReport(const std::string& output) {
  for (std::string_view marker : kSanitizerMarkers) {
    if (output.find(marker) != std::string::npos) return marker;
  }
  return std::nullopt;
}

// The `economy <name> <value>` lines; empty while the campaign has no world.
std::map<std::string, int64_t> Economy(const harness::StateReport& state) {
  std::map<std::string, int64_t> values;
  for (const std::string& name : state.Column("economy")) values[name] = state.NumberAfter("economy", name).value_or(0);
  return values;
}

// What the economy must keep within one campaign: the items the player owns
// less what purchases and hirings brought, plus what departing mercenaries
// took; and the money of the traders plus the player's trade balance, as
// long as the traders' daily refill has not come.
struct Baseline {
  int64_t world = -1;
  int64_t items = 0;
  int64_t traderMoney = 0;
  int64_t day = 0;
};

int64_t AccountedItems(std::map<std::string, int64_t>& economy) {
  return economy["items"] - economy["items_bought"] - economy["items_hired"] + economy["items_dismissed"];
}

class Monkey {
 public:
  explicit Monkey(const Settings& settings) : m_settings(settings), m_random(settings.seed) {}

  // Feeds input until its time is used up (the starts of the program and
  // the way to the first screen do not count); false with the reason when
  // a fault shows.
  ::testing::AssertionResult Run() {
    const double share = m_settings.seconds / kStarts.size();
    for (size_t episode = 0; m_usedSeconds < m_settings.seconds; ++episode) {
      const Start start = kStarts[episode % kStarts.size()];
      const double seconds = std::min(share, m_settings.seconds - m_usedSeconds);
      if (auto result = Episode(episode, start, seconds); !result) return result;
    }
    return ::testing::AssertionSuccess();
  }

  uint64_t Inputs() const { return m_inputs; }
  uint32_t Restarts() const { return m_restarts; }
  uint32_t Episodes() const { return m_episodes; }
  uint32_t EconomyChecks() const { return m_economyChecks; }

 private:
  harness::GameOptions Options(size_t episode, Start start) {
    harness::GameOptions options;
    options.name = "monkey_" + std::to_string(episode);
    options.settings.push_back({"gamesettings", "disable_intro", 1});
    options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
    if (start == Start::kLevel) options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
    if (start == Start::kItemScreens) options.environment.push_back({"KST_TEST_SCREEN", "trade,loot,militia"});
    // A home and a temporary folder of the run's own: the program may write
    // nowhere else (checked at the end of the test).
    const fs::path home = fs::current_path() / "monkey_home" / options.name;
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::create_directories(home / "tmp", ignored);
    options.environment.push_back({"HOME", home.string()});
    options.environment.push_back({"TMPDIR", (home / "tmp").string()});
    // A level loads inside one frame, and the sanitizers slow everything.
    options.frameSeconds = 600.0;
    options.startSeconds = 600.0;
    return options;
  }

  // From the main menu through New Game (two mercenaries hired by the test
  // switch) to the campaign, and for the level start into the loaded level.
  ::testing::AssertionResult Prelude(harness::Game& game, Start start) {
    if (auto r = harness::StartCampaign(game); !r) return r;
    if (start == Start::kLevel) return harness::WaitForLevel(game, kPreludeFrames);
    return game.RunUntil(
        "the campaign uncovered", [](const harness::StateReport& state) { return state.Fader() == harness::kFaderOff; },
        kPreludeFrames);
  }

  ::testing::AssertionResult Episode(size_t episode, Start start, double seconds) {
    ++m_episodes;
    m_baseline = Baseline{};
    harness::Game game(Options(episode, start));
    Note(std::string("episode ") + std::to_string(episode) + " starts at " + kStartNames[static_cast<size_t>(start)]);
    if (auto r = game.Start(); !r) return Fault(game, r.message());
    if (auto r = Prelude(game, start); !r) return Fault(game, r.message());
    const uint64_t firstInput = m_inputs;
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The time used, however the episode ends.
    struct Account {
      ~Account() { used += std::chrono::duration<double>(Clock::now() - begin).count(); }
      double& used;
      Clock::time_point begin;
    } account{m_usedSeconds, begin};
    while (Clock::now() < end) {
      ::testing::AssertionResult acted = Act(game);
      if (game.HasEnded()) {
        if (game.WasKilled()) return Fault(game, "the program stopped answering frames");
        if (game.ExitStatus() != 0)
          return Fault(game, "the program ended with status " + std::to_string(game.ExitStatus()));
        if (auto report = SanitizerReport(game.StandardError())) return Fault(game, "a sanitizer report");
        // Quit through the menu: start again and go on.
        ++m_restarts;
        std::printf("monkey: run %zu (%s) quit at frame %llu after %llu inputs\n", episode,
                    kStartNames[static_cast<size_t>(start)], static_cast<unsigned long long>(game.Frame()),
                    static_cast<unsigned long long>(m_inputs - firstInput));
        Note("the program quit; it starts again");
        return ::testing::AssertionSuccess();
      }
      if (!acted) return Fault(game, acted.message());
      if (auto r = CheckEconomy(game); !r) return r;
      if (m_inputs % 25 == 0) {
        if (SanitizerReport(game.StandardError())) return Fault(game, "a sanitizer report");
      }
    }
    if (auto r = CheckEconomy(game); !r) return r;
    std::printf("monkey: run %zu (%s) closed at frame %llu after %llu inputs\n", episode,
                kStartNames[static_cast<size_t>(start)], static_cast<unsigned long long>(game.Frame()),
                static_cast<unsigned long long>(m_inputs - firstInput));
    std::fflush(stdout);
    if (auto r = game.RequestClose(); !r) return Fault(game, r.message());
    if (auto r = game.RunUntilExit(600); !r) return Fault(game, r.message());
    if (game.ExitStatus() != 0)
      return Fault(game, "the program ended with status " + std::to_string(game.ExitStatus()));
    if (SanitizerReport(game.StandardError())) return Fault(game, "a sanitizer report");
    return ::testing::AssertionSuccess();
  }

  int32_t Uniform(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(m_random); }

  // A point on the game's screen: most often inside a reported window.
  void Point(const harness::Game& game, int32_t& x, int32_t& y) {
    const std::vector<harness::ReportedWindow> windows = game.State().WindowsStartingWith("");
    if (!windows.empty() && Uniform(0, 1) == 0) {
      const harness::ReportedWindow& window =
          windows[static_cast<size_t>(Uniform(0, static_cast<int32_t>(windows.size()) - 1))];
      const int32_t ww = std::max(1, window.width), wh = std::max(1, window.height);
      x = std::clamp(Uniform(window.x, window.x + ww - 1), 0, m_width - 1);
      y = std::clamp(Uniform(window.y, window.y + wh - 1), 0, m_height - 1);
      return;
    }
    x = Uniform(0, m_width - 1);
    y = Uniform(0, m_height - 1);
  }

  // One random input.
  ::testing::AssertionResult Act(harness::Game& game) {
    ++m_inputs;
    const int32_t kind = Uniform(0, 99);
    int32_t x = 0, y = 0;
    std::ostringstream what;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (kind < 45) {
      Point(game, x, y);
      const uint32_t button = kind < 30   ? harness::Game::kLeftButton
                              : kind < 42 ? harness::Game::kRightButton
                                          : harness::Game::kMiddleButton;
      what << "click " << button << " at " << x << "," << y;
      Note(what.str());
      result = game.Click(x, y, button);
    } else if (kind < 55) {
      Point(game, x, y);
      int32_t toX = 0, toY = 0;
      Point(game, toX, toY);
      const uint32_t button = kind < 52 ? harness::Game::kLeftButton : harness::Game::kRightButton;
      what << "drag " << button << " from " << x << "," << y << " to " << toX << "," << toY;
      Note(what.str());
      result = game.MoveMouse(x, y);
      if (result && !game.HasEnded()) result = game.MouseButton(button, true);
      for (int32_t step = 1; step <= 3 && result && !game.HasEnded(); ++step)
        result = game.MoveMouse(x + (toX - x) * step / 3, y + (toY - y) * step / 3);
      if (result && !game.HasEnded()) result = game.MouseButton(button, false);
    } else if (kind < 65) {
      Point(game, x, y);
      const uint32_t button = Uniform(0, 1) == 0 ? kWheelUp : kWheelDown;
      const int32_t notches = Uniform(1, 4);
      what << "wheel " << (button == kWheelUp ? "up" : "down") << " x" << notches << " at " << x << "," << y;
      Note(what.str());
      result = game.MoveMouse(x, y);
      for (int32_t notch = 0; notch < notches && result && !game.HasEnded(); ++notch) {
        result = game.MouseButton(button, true);
        if (result && !game.HasEnded()) result = game.MouseButton(button, false);
      }
    } else if (kind < 90) {
      const uint32_t key = kKeys[static_cast<size_t>(Uniform(0, kKeys.size() - 1))];
      what << "key 0x" << std::hex << key;
      Note(what.str());
      result = game.PressKey(key);
    } else if (kind < 95) {
      const uint32_t modifier = kModifiers[static_cast<size_t>(Uniform(0, kModifiers.size() - 1))];
      const uint32_t key = kKeys[static_cast<size_t>(Uniform(0, kKeys.size() - 1))];
      what << "key 0x" << std::hex << key << " with 0x" << modifier;
      Note(what.str());
      result = game.KeyDown(modifier);
      if (result && !game.HasEnded()) result = game.PressKey(key);
      if (!game.HasEnded()) {
        ::testing::AssertionResult up = game.KeyUp(modifier);
        if (result) result = up;
      }
    } else {
      // A moment without input: walks and fights go on.
      const int32_t frames = Uniform(5, 30);
      what << "wait " << frames << " frames";
      Note(what.str());
      result = game.RunFrames(static_cast<uint32_t>(frames));
    }
    return result;
  }

  ::testing::AssertionResult CheckEconomy(const harness::Game& game) {
    std::map<std::string, int64_t> economy = Economy(game.State());
    if (economy.empty()) return ::testing::AssertionSuccess();
    ++m_economyChecks;
    if (economy["money"] != economy["money_logged"]) {
      return Fault(game, "the balance " + std::to_string(economy["money"]) + " is not the logged " +
                             std::to_string(economy["money_logged"]));
    }
    // In a level the fight spends rounds, grenades and kits and the squad
    // takes what the fallen carried, which the totals do not account for:
    // items and the traders' money are checked outside levels, from anew
    // after each level.
    if (game.State().Has("level")) {
      m_baseline.world = -1;
      return ::testing::AssertionSuccess();
    }
    const int64_t day = game.State().Number("game_time").value_or(0) / 86400;
    if (economy["world"] != m_baseline.world) {
      m_baseline = {economy["world"], AccountedItems(economy), economy["trader_money"] + economy["traded_money"], day};
      return ::testing::AssertionSuccess();
    }
    if (AccountedItems(economy) != m_baseline.items) {
      std::ostringstream out;
      out << "items " << economy["items"] << " (bought " << economy["items_bought"] << ", hired "
          << economy["items_hired"] << ", dismissed " << economy["items_dismissed"] << ") where " << m_baseline.items
          << " are accounted";
      return Fault(game, out.str());
    }
    if (day == m_baseline.day && economy["trader_money"] + economy["traded_money"] != m_baseline.traderMoney) {
      std::ostringstream out;
      out << "the traders hold " << economy["trader_money"] << " after the player's trades of "
          << economy["traded_money"] << " where " << m_baseline.traderMoney << " together are accounted";
      return Fault(game, out.str());
    }
    return ::testing::AssertionSuccess();
  }

  void Note(std::string text) {
    m_recent.push_back(std::move(text));
    if (m_recent.size() > kRememberedInputs) m_recent.pop_front();
  }

  ::testing::AssertionResult Fault(const harness::Game& game, const std::string& what) {
    std::ostringstream out;
    out << what << "\nseed " << m_settings.seed << " (replay with KST_MONKEY_SEED=" << m_settings.seed << "), input "
        << m_inputs << ", frame " << game.Frame() << "; the last inputs:\n";
    for (const std::string& input : m_recent) out << "  " << input << "\n";
    const std::string output = game.StandardError();
    out << "the end of the program's output:\n" << output.substr(output.size() > 6000 ? output.size() - 6000 : 0);
    return ::testing::AssertionFailure() << out.str();
  }

  Settings m_settings;
  std::mt19937_64 m_random;
  double m_usedSeconds = 0.0;
  int32_t m_width = harness::GameOptions{}.width;
  int32_t m_height = harness::GameOptions{}.height;
  std::deque<std::string> m_recent;
  Baseline m_baseline;
  uint64_t m_inputs = 0;
  uint32_t m_restarts = 0;
  uint32_t m_episodes = 0;
  uint32_t m_economyChecks = 0;
};

// Size and change time of every entry of a folder (not below it): the
// demo's packages the runs link to must stay as they are.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Entries(const fs::path& folder) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> entries;
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    const uintmax_t size = entry.is_regular_file(code) ? entry.file_size(code) : 0;
    entries[entry.path().filename().string()] = {size, entry.last_write_time(code)};
  }
  return entries;
}

TEST(Monkey, RandomInputNeitherCrashesNorMakesOrLosesMoneyOrItems) {
  const Settings settings = ReadSettings();
  std::printf("monkey: seed %llu, %.0f s (KST_MONKEY_SEED, KST_MONKEY_SECONDS)\n",
              static_cast<unsigned long long>(settings.seed), settings.seconds);
  std::fflush(stdout);
  const auto demoBefore = Entries(KST_MONKEY_DEMO_DIR);
  const auto hereBefore = Entries(fs::current_path());

  Monkey monkey(settings);
  const ::testing::AssertionResult result = monkey.Run();
  std::printf("monkey: seed %llu, %u runs, %llu inputs, %u restarts after a quit, %u economy checks\n",
              static_cast<unsigned long long>(settings.seed), monkey.Episodes(),
              static_cast<unsigned long long>(monkey.Inputs()), monkey.Restarts(), monkey.EconomyChecks());
  ASSERT_TRUE(result);
  EXPECT_GT(monkey.EconomyChecks(), 0u) << "the economy was never reported";

  EXPECT_EQ(Entries(KST_MONKEY_DEMO_DIR), demoBefore) << "the demo's files were changed";
  // Nothing new beside the runs' own folders in the test's working folder.
  auto hereAfter = Entries(fs::current_path());
  for (const auto& [name, entry] : hereAfter) {
    if (name != "harness_runs" && name != "monkey_home") {
      EXPECT_TRUE(hereBefore.contains(name)) << "the program wrote " << name << " beside the test's folders";
    }
  }
}

}  // namespace monkey_test
