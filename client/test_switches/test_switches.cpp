/*
 * Turns named text values into one CTestSwitches, checking each number, flag and list entry and
 * collecting a line for each one refused. CTestSwitches::Read does this through any lookup, with a
 * CReader that pairs the lookup with the list of complaints; ReadEnvironment supplies std::getenv
 * and prints the complaints. The outcome takes effect only when it is handed to SetTestSwitches,
 * which replaces the single instance TestSwitches refers to. Until then TestSwitches gives the
 * defaults, so the setting has to come first.
 */
#include "client/test_switches/test_switches.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

namespace test_switches {

// The limits are 64 bits wide so that a value is compared before it is narrowed. A number that
// passes its limit fits the smaller type it is later cast to.
constexpr int64_t kLargestInt32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kLargestItem = std::numeric_limits<int16_t>::max();
constexpr int64_t kMostExperience = 100000;

// A whole decimal number from `low` to `high`: digits only, a minus sign
// where `low` allows it, nothing else around them.
std::optional<int64_t> ParseWhole(std::string_view text, int64_t low, int64_t high) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars reports an error for empty text and for numbers beyond 64 bits, and accepts neither
  // leading spaces nor a plus sign. It stops at the first character that is not a digit, so "12x"
  // parses as 12 but leaves stop short of end and is refused.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

// The entries of a list separated by commas; empty entries are skipped.
std::vector<std::string_view> SplitList(std::string_view text) {
  // The entries are views into the caller's text and last only as long as it does. For ",a,,b" the
  // result is a and b.
  std::vector<std::string_view> entries;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    // With no comma left the length is npos, which takes the whole rest as the last entry.
    const std::string_view entry = text.substr(0, comma);
    if (!entry.empty()) entries.push_back(entry);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return entries;
}

class CReader {
 public:
  // Both arguments are kept as references, so they have to outlive the reader.
  CReader(const Client::CTestSwitches::Lookup& lookup, std::vector<std::string>& complaints)
      : m_lookup(lookup), m_complaints(complaints) {}

  // Nothing for a switch that is not set or set empty.
  std::optional<std::string_view> Text(const char* name) const {
    // The view returned points into the lookup's own string, which is why Read copies into a
    // std::string whatever it keeps.
    const char* value = m_lookup(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string_view(value);
  }

  bool Flag(const char* name) const {
    const std::optional<std::string_view> text = Text(name);
    // Unset and "0" are both off without a word. Any other text except "1", such as "true", is
    // also off but draws a complaint.
    if (!text.has_value() || *text == "0") return false;
    if (*text == "1") return true;
    Complain(name, *text, "is neither 1 (on) nor 0 (off)");
    return false;
  }

  std::optional<int64_t> Whole(const char* name, int64_t low, int64_t high) const {
    const std::optional<std::string_view> text = Text(name);
    if (!text.has_value()) return std::nullopt;
    if (std::optional<int64_t> value = ParseWhole(*text, low, high)) return value;
    Complain(name, *text, NotWhole(low, high));
    return std::nullopt;
  }

  // The entries of a list that `accept` takes; each other one is said.
  template <typename Accept>
  void List(const char* name, const char* why, Accept accept) const {
    // accept stores the entry itself and returns whether it took it, so one bad entry does not
    // cost the others: "5,x,7" for the items gives 5 and 7 and one complaint about x.
    const std::optional<std::string_view> text = Text(name);
    if (!text.has_value()) return;
    for (const std::string_view entry : SplitList(*text))
      if (!accept(entry)) Complain(name, entry, why);
  }

  void Complain(const char* name, std::string_view value, std::string_view why) const {
    m_complaints.push_back(std::string(name) + " = \"" + std::string(value) + "\" " + std::string(why) + "; ignored");
  }

  static std::string NotWhole(int64_t low, int64_t high) {
    return "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  }

 private:
  const Client::CTestSwitches::Lookup& m_lookup;
  std::vector<std::string>& m_complaints;
};

// "<item index>,<price>,<weight>", each a whole number.
std::optional<Client::CTestShopItem> ParseShopItem(std::string_view text) {
  const size_t first = text.find(',');
  // If there is no first comma, second becomes npos too, and the one test below covers both cases.
  const size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<int64_t> index = ParseWhole(text.substr(0, first), 1, kLargestItem);
  // In "200,50,300" the commas are at 3 and 6, so the price is the 6 - 3 - 1 = 2 characters from
  // position 4, "50". A fourth part would stay in the weight's text, where its comma makes
  // ParseWhole refuse the whole item.
  const std::optional<int64_t> price = ParseWhole(text.substr(first + 1, second - first - 1), 0, kLargestInt32);
  const std::optional<int64_t> weight = ParseWhole(text.substr(second + 1), 0, kLargestInt32);
  if (!index || !price || !weight) return std::nullopt;
  return Client::CTestShopItem{static_cast<int16_t>(*index), static_cast<int32_t>(*price),
                               static_cast<int32_t>(*weight)};
}

Client::CTestSwitches& Current() {
  // A function-local static is built on the first call, so it is ready no matter how early another
  // source file's initialisation asks for it.
  static Client::CTestSwitches switches;
  return switches;
}

}  // namespace test_switches

namespace Client {

namespace ts = test_switches;

CTestSwitches CTestSwitches::Read(const Lookup& lookup, std::vector<std::string>& complaints) {
  const ts::CReader read(lookup, complaints);
  CTestSwitches switches;
  // Narrows without loss only because each range passed with it ends at kLargestInt32 or lower; a
  // new switch has to keep to that. An unset value stays unset and does not become 0.
  const auto int32 = [](std::optional<int64_t> value) -> std::optional<int32_t> {
    if (!value.has_value()) return std::nullopt;
    return static_cast<int32_t>(*value);
  };

  switches.fixedStep = read.Flag(kFixedStep);
  switches.stopEachFrame = read.Flag(kStopEachFrame);
  switches.exitAfterFrames =
      static_cast<uint64_t>(read.Whole(kExitAfterFrames, 0, std::numeric_limits<int64_t>::max()).value_or(0));
  switches.stateFile = std::string(read.Text(kStateFile).value_or(""));
  switches.tutorialStep = int32(read.Whole(kTutorialStep, 0, ts::kLargestInt32));

  switches.mercenaries = std::string(read.Text(kMercenaries).value_or(""));
  // Every name is taken as it stands, so the empty reason is never printed; whether a character of
  // that name exists is not checked here.
  read.List(kHire, "", [&switches](std::string_view name) {
    switches.hire.emplace_back(name);
    return true;
  });
  // The string made by NotWhole lives until the end of this whole statement, so the pointer stays
  // valid throughout the List call.
  read.List(kGiveItem, ts::CReader::NotWhole(1, ts::kLargestItem).c_str(), [&switches](std::string_view entry) {
    const std::optional<int64_t> index = ts::ParseWhole(entry, 1, ts::kLargestItem);
    if (index.has_value()) switches.giveItems.push_back(static_cast<int16_t>(*index));
    return index.has_value();
  });
  switches.experience = static_cast<int32_t>(read.Whole(kExperience, 0, ts::kMostExperience).value_or(0));
  switches.mail = int32(read.Whole(kMail, 0, ts::kLargestInt32));
  // Read as one text and not through List, because the commas here separate the parts of a single
  // item.
  if (const std::optional<std::string_view> text = read.Text(kShopItem)) {
    switches.shopItem = ts::ParseShopItem(*text);
    if (!switches.shopItem.has_value())
      read.Complain(kShopItem, *text,
                    "is not \"<item index 1 to 32767>,<price>,<weight>\" with a whole price and weight from 0");
  }

  switches.holdClock = read.Flag(kHoldClock);
  switches.enterLocation = std::string(read.Text(kEnterLocation).value_or(""));
  switches.loyalty = int32(read.Whole(kLoyalty, 0, 100));
  switches.recruit = std::string(read.Text(kRecruit).value_or(""));
  switches.takeQuest = int32(read.Whole(kTakeQuest, 1, ts::kLargestInt32));
  // Kinds must match exactly, including case. Order and repeats are kept, so "loot,loot" asks for
  // that screen twice.
  read.List(kItemScreens, "is not a screen (trade, loot or militia)", [&switches](std::string_view kind) {
    const bool known =
        std::find(std::begin(kItemScreenKinds), std::end(kItemScreenKinds), kind) != std::end(kItemScreenKinds);
    if (known) switches.itemScreens.emplace_back(kind);
    return known;
  });
  switches.defeatSide = int32(read.Whole(kDefeatSide, 0, ts::kLargestInt32));
  return switches;
}

CTestSwitches CTestSwitches::ReadEnvironment() {
  std::vector<std::string> complaints;
  CTestSwitches switches = Read([](const char* name) { return std::getenv(name); }, complaints);
  for (const std::string& line : complaints) std::fprintf(stderr, "test switches: %s\n", line.c_str());
  if (!complaints.empty()) std::fflush(stderr);
  return switches;
}

const CTestSwitches& TestSwitches() { return ts::Current(); }

// Assigns into the same instance, so references obtained earlier from TestSwitches() stay valid
// and show the new values.
void SetTestSwitches(CTestSwitches switches) { ts::Current() = std::move(switches); }

}  // namespace Client
