#pragma once
// The switches a test sets in the game's environment, all in one place: read
// once as the program starts (its main), then asked by the parts they steer
// (the application's frame loop, the client system, the tutorial, the level
// loading screen, the test item screen). A game started without any of them
// runs as a player's does: none of the test machinery is made.
//
// Names: KST_ and what the switch does. Those that change what the game does
// for a test begin KST_TEST_; the run's controls, which the window tests'
// harness and the scripts set, do not (KST_FIXED_STEP, KST_STOP_EACH_FRAME,
// KST_EXIT_AFTER_FRAMES, KST_STATE_FILE). The state report opens the file
// KST_STATE_FILE names itself, as the launcher has the same report.
//
// Values: "1" turns a flag on and "0" leaves it off; numbers are whole decimal
// numbers within the switch's range; lists are separated by commas (empty
// entries are skipped). An empty value is the same as none. A value that
// cannot be used is ignored, and said in one line that names the switch.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Client {

// KST_TEST_SHOP_ITEM's item: "<item index>,<price>,<weight in grams>".
struct CTestShopItem {
  int16_t index = 0;
  int32_t price = 0;
  int32_t weight = 0;
  bool operator==(const CTestShopItem&) const = default;
};

struct CTestSwitches {
  // The run's controls, which the window tests' harness and the scripts set.
  // "1": every frame advances the game by the same step, the shortest frame
  // time, whatever the clock says, and waits for the background work asked
  // for before it (SetFrameAwaitsWorkers).
  static constexpr const char* kFixedStep = "KST_FIXED_STEP";
  // "1": the program stands still between two frames until the test lets it
  // go on.
  static constexpr const char* kStopEachFrame = "KST_STOP_EACH_FRAME";
  // N: the run ends by itself after N frames (0: never).
  static constexpr const char* kExitAfterFrames = "KST_EXIT_AFTER_FRAMES";
  // A path: the state report is written there after every frame.
  static constexpr const char* kStateFile = "KST_STATE_FILE";

  // What a test changes in the game, mostly stand-ins for play.
  // A step: the tutorial begins there, without the opening speech.
  static constexpr const char* kTutorialStep = "KST_TEST_TUTORIAL_STEP";
  // More character definitions, in the format of the campaign's characters
  // file, that a new campaign's catalogue and world get on the game start
  // screen (before the hires), so that the agency offers more mercenaries
  // than the demo has.
  static constexpr const char* kMercenaries = "KST_TEST_MERCENARIES";
  // Names of mercenaries hired on the game start screen, standing in for
  // the laptop's agency.
  static constexpr const char* kHire = "KST_TEST_HIRE";
  // Item indices (1 to 32767) that each mercenary hired by kHire gets new,
  // each worn or held when its body slot is free (else in the bag), standing
  // in for a purchase.
  static constexpr const char* kGiveItem = "KST_TEST_GIVE_ITEM";
  // Experience points (0 to 100000) that each mercenary hired by kHire gains
  // at once (levels and training points as a fight's experience would give
  // them), standing in for experience won in the campaign.
  static constexpr const char* kExperience = "KST_TEST_EXPERIENCE";
  // The mail kind of an unread e-mail that a new campaign gets.
  static constexpr const char* kMail = "KST_TEST_MAIL";
  // "<item index>,<price>,<weight in grams>" registers an item with uses of
  // that index in the campaign's catalogue, deliverable, so that the
  // laptop's shop offers it (an index the catalogue holds already is left
  // as it is).
  static constexpr const char* kShopItem = "KST_TEST_SHOP_ITEM";
  // "1" holds the campaign clock on the strategic map and the level's, so
  // that a game loaded there saves again unchanged.
  static constexpr const char* kHoldClock = "KST_TEST_HOLD_CLOCK";
  // The name of a world-map location entered as soon as the campaign has
  // begun, standing in for the strategic map's entry.
  static constexpr const char* kEnterLocation = "KST_TEST_ENTER_LOCATION";
  // The loyalty (0 to 100 percent) that location has as the squad arrives,
  // so that a test finds the militia places a town earns over weeks.
  static constexpr const char* kLoyalty = "KST_TEST_LOYALTY";
  // The name of a character that location's level offers to join the squad,
  // standing in for a quest's join reward.
  static constexpr const char* kRecruit = "KST_TEST_RECRUIT";
  // A quest's number (1 and above) that the squad has taken on as it
  // arrives at that location, standing in for the talk that hands it out.
  static constexpr const char* kTakeQuest = "KST_TEST_TAKE_QUEST";
  // Item screens (trade, loot, militia) opened over the strategic map in
  // turn (see CTestItemScreen).
  static constexpr const char* kItemScreens = "KST_TEST_SCREEN";
  // A side number whose characters fall dead as soon as a level is entered
  // (not when a saved fight goes on), standing in for a fight won or, with
  // the player's side, lost.
  static constexpr const char* kDefeatSide = "KST_TEST_DEFEAT_SIDE";

  static constexpr const char* kNames[] = {kFixedStep,   kStopEachFrame, kExitAfterFrames, kStateFile,  kTutorialStep,
                                           kMercenaries, kHire,          kGiveItem,        kExperience, kMail,
                                           kShopItem,    kHoldClock,     kEnterLocation,   kLoyalty,    kRecruit,
                                           kTakeQuest,   kItemScreens,   kDefeatSide};
  static constexpr const char* kItemScreenKinds[] = {"trade", "loot", "militia"};

  // Where a value of the environment comes from: null when it is not set.
  using Lookup = std::function<const char*(const char* name)>;

  // Every switch through `lookup`; each value that cannot be used stays unset
  // and is said in `complaints`, one line each.
  static CTestSwitches Read(const Lookup& lookup, std::vector<std::string>& complaints);
  // From the process's environment; the complaints go to standard error.
  static CTestSwitches ReadEnvironment();

  // The state report is written (KST_STATE_FILE).
  bool ReportsState() const { return !stateFile.empty(); }
  bool operator==(const CTestSwitches&) const = default;

  bool fixedStep = false;
  bool stopEachFrame = false;
  // 0: no limit.
  uint64_t exitAfterFrames = 0;
  std::string stateFile;
  std::optional<int32_t> tutorialStep;
  std::string mercenaries;
  std::vector<std::string> hire;
  std::vector<int16_t> giveItems;
  int32_t experience = 0;
  std::optional<int32_t> mail;
  std::optional<CTestShopItem> shopItem;
  bool holdClock = false;
  std::string enterLocation;
  std::optional<int32_t> loyalty;
  std::string recruit;
  std::optional<int32_t> takeQuest;
  std::vector<std::string> itemScreens;
  std::optional<int32_t> defeatSide;
};

// The switches of this run: all unset until SetTestSwitches.
const CTestSwitches& TestSwitches();
// At the program's start, before anything asks; tests set their own.
void SetTestSwitches(CTestSwitches switches);

}  // namespace Client
