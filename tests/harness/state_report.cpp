#include "tests/harness/state_report.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace harness {
namespace state_report {

bool ParseNumber(const std::string& text, int64_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// A `window` line's values (name, x, y, width, height, enabled); none when
// a number is malformed or out of range.
std::optional<harness::ReportedWindow> ParseWindow(const std::vector<std::string>& values) {
  int64_t numbers[5];
  bool valid = true;
  for (size_t i = 0; i < 5 && valid; ++i) valid = ParseNumber(values[i + 1], numbers[i]);
  if (!valid || numbers[2] < 0 || numbers[3] < 0 || (numbers[4] != 0 && numbers[4] != 1)) return std::nullopt;
  for (size_t i = 0; i < 4 && valid; ++i) valid = numbers[i] >= INT32_MIN && numbers[i] <= INT32_MAX;
  if (!valid) return std::nullopt;
  return harness::ReportedWindow{values[0],
                                 static_cast<int32_t>(numbers[0]),
                                 static_cast<int32_t>(numbers[1]),
                                 static_cast<int32_t>(numbers[2]),
                                 static_cast<int32_t>(numbers[3]),
                                 numbers[4] == 1};
}

// Whole numbers at values[first..first+count), each within 32 bits but the
// last (an amount); false when one is malformed or out of range.
bool ParseFields(const std::vector<std::string>& values, size_t first, size_t count, int64_t* numbers) {
  if (values.size() != first + count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!ParseNumber(values[first + i], numbers[i])) return false;
    if (i + 1 < count && (numbers[i] < INT32_MIN || numbers[i] > INT32_MAX)) return false;
  }
  return true;
}

}  // namespace state_report

StateReport StateReport::Parse(std::string_view text) {
  StateReport report;
  report.m_text = std::string(text);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Line line;
    size_t at = start;
    while (at < end) {
      const size_t space = std::min(text.find(' ', at), end);
      if (space > at) {
        std::string token(text.substr(at, space - at));
        if (line.key.empty()) {
          line.key = std::move(token);
        } else {
          line.values.push_back(std::move(token));
        }
      }
      at = space + 1;
    }
    if (!line.key.empty()) report.m_lines.push_back(std::move(line));
    start = end + 1;
  }
  return report;
}

uint64_t StateReport::Frame() const {
  const std::optional<int64_t> frame = Number("frame");
  return frame && *frame > 0 ? static_cast<uint64_t>(*frame) : 0;
}

const std::vector<std::string>* StateReport::Find(std::string_view key) const {
  for (const Line& line : m_lines) {
    if (line.key == key) return &line.values;
  }
  return nullptr;
}

std::vector<const std::vector<std::string>*> StateReport::FindAll(std::string_view key) const {
  std::vector<const std::vector<std::string>*> found;
  for (const Line& line : m_lines) {
    if (line.key == key) found.push_back(&line.values);
  }
  return found;
}

bool StateReport::Has(std::string_view key, std::initializer_list<std::string_view> values) const {
  for (const Line& line : m_lines) {
    if (line.key != key || line.values.size() < values.size()) continue;
    size_t i = 0;
    for (const std::string_view value : values) {
      if (line.values[i] != value) break;
      ++i;
    }
    if (i == values.size()) return true;
  }
  return false;
}

std::optional<int64_t> StateReport::Number(std::string_view key, size_t index) const {
  const std::vector<std::string>* values = Find(key);
  int64_t value = 0;
  if (values == nullptr || index >= values->size() || !state_report::ParseNumber((*values)[index], value)) {
    return std::nullopt;
  }
  return value;
}

std::vector<CarriedStack> StateReport::SquadItems(std::optional<int32_t> character) const {
  std::vector<CarriedStack> stacks;
  for (const std::vector<std::string>* values : FindAll("squad_item")) {
    int64_t n[4];
    if (!state_report::ParseFields(*values, 0, 4, n)) continue;
    const CarriedStack stack{static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2]), n[3]};
    if (!character || stack.character == *character) stacks.push_back(stack);
  }
  return stacks;
}

int64_t StateReport::CarriedUnits(int32_t character, int32_t item) const {
  int64_t units = 0;
  for (const CarriedStack& stack : SquadItems(character)) {
    if (stack.item == item) units += stack.count;
  }
  return units;
}

std::vector<WorkingPlace> StateReport::WorkingPlaces(std::string_view store) const {
  std::vector<WorkingPlace> places;
  for (const std::vector<std::string>* values : FindAll("working_place")) {
    int64_t n[3];
    if (!state_report::ParseFields(*values, 1, 3, n)) continue;
    if (store.empty() || (*values)[0] == store)
      places.push_back(WorkingPlace{(*values)[0], static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), n[2]});
  }
  return places;
}

std::optional<ReportedWindow> StateReport::Window(std::string_view name) const {
  for (const std::vector<std::string>* values : FindAll("window")) {
    if (values->size() != 6 || (*values)[0] != name) continue;
    return state_report::ParseWindow(*values);
  }
  return std::nullopt;
}

std::vector<ReportedWindow> StateReport::Windows(std::string_view name) const {
  std::vector<ReportedWindow> found;
  for (const std::vector<std::string>* values : FindAll("window")) {
    if (values->size() != 6 || (*values)[0] != name) continue;
    if (std::optional<ReportedWindow> window = state_report::ParseWindow(*values)) found.push_back(*window);
  }
  return found;
}

}  // namespace harness
