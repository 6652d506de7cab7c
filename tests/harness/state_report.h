#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// A window of the game's desktop as the report names it:
// `window <name> <x> <y> <w> <h> <enabled 0|1>`, in pixels of the game's
// screen (the inside of its window).
struct ReportedWindow {
  std::string name;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool enabled = false;

  int32_t CentreX() const { return x + width / 2; }
  int32_t CentreY() const { return y + height / 2; }
};

// A stack a squad member carries in a level:
// `squad_item <character> <place> <item> <count>`. Places 0-9 are the
// body's, 10-27 the bag's.
struct CarriedStack {
  static constexpr int32_t kFirstBagPlace = 10;
  int32_t character = 0;
  int32_t place = 0;
  int32_t item = 0;
  int64_t count = 0;
  bool InBag() const { return place >= kFirstBagPlace; }
  // The bag's place 0-17; meaningful only in the bag.
  int32_t BagIndex() const { return place - kFirstBagPlace; }
};

// A place of an item screen's store ("player", "other", a stall's name):
// `working_place <store> <place> <item> <amount>`.
struct WorkingPlace {
  std::string store;
  int32_t place = 0;
  int32_t item = 0;
  int64_t amount = 0;
};

// The game's state report as read back: lines of `key value...`.
class StateReport {
 public:
  static StateReport Parse(std::string_view text);

  const std::string& Text() const { return m_text; }
  // The `frame` line's number; 0 when the report has none.
  uint64_t Frame() const;
  // The values of the first line with that key; null when there is none.
  const std::vector<std::string>* Find(std::string_view key) const;
  // The values of every line with that key, in order.
  std::vector<const std::vector<std::string>*> FindAll(std::string_view key) const;
  // True when some line with that key starts with these values.
  bool Has(std::string_view key, std::initializer_list<std::string_view> values = {}) const;
  // The whole number at that place of the first line with that key.
  std::optional<int64_t> Number(std::string_view key, size_t index = 0) const;
  // Every well-formed `squad_item` line, in report order; those of one
  // character when `character` is given.
  std::vector<CarriedStack> SquadItems(std::optional<int32_t> character = std::nullopt) const;
  // Units of the item the character carries, body and bag.
  int64_t CarriedUnits(int32_t character, int32_t item) const;
  // Every well-formed `working_place` line, in report order; those of one
  // store when `store` is not empty.
  std::vector<WorkingPlace> WorkingPlaces(std::string_view store = {}) const;
  // The `window` line of that name; none when absent or malformed.
  std::optional<ReportedWindow> Window(std::string_view name) const;
  // Every well-formed `window` line of that name, in report order.
  std::vector<ReportedWindow> Windows(std::string_view name) const;

 private:
  struct Line {
    std::string key;
    std::vector<std::string> values;
  };

  std::string m_text;
  std::vector<Line> m_lines;
};

}  // namespace harness
