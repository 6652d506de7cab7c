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
