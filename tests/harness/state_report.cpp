/*
 * Turns the text of a state report into typed answers for the tests. Parse cuts the text once into
 * lines of a key and its values, and the queries then look lines up by key and convert the values
 * on each call, keeping no results between calls. Conversion is strict: a line with the wrong
 * number of values or a malformed number is passed over in lists, and single answers come back
 * empty. The helpers in state_report do this checking, and several of them demand that the numbers
 * run to the end of the list they are given.
 */
#include "tests/harness/state_report.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstdint>

namespace harness {
namespace state_report {

// The whole text has to be one number: "12a" stops before the end and is refused, as are an empty
// text, a leading space, a leading '+' and a number too large for 64 bits. After a refusal such as
// "12a" the value may already have been written, so it must not be used.
bool ParseNumber(const std::string& text, int64_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// A `window` line's values (name, x, y, width, height, enabled); none when
// a number is malformed or out of range.
std::optional<harness::ReportedWindow> ParseWindow(const std::vector<std::string>& values) {
  // Reads values[0] to values[5] without looking at the size, so callers check for six values
  // first. The loop stops at the first bad number and leaves the rest of the array unset; the test
  // of `valid` comes first below so that those are not read.
  int64_t numbers[5];
  bool valid = true;
  for (size_t i = 0; i < 5 && valid; ++i) valid = ParseNumber(values[i + 1], numbers[i]);
  // A position may be negative, for a window partly off the screen, but a size may not, and the
  // enabled flag has to be exactly 0 or 1.
  if (!valid || numbers[2] < 0 || numbers[3] < 0 || (numbers[4] != 0 && numbers[4] != 1)) return std::nullopt;
  // The four numbers are held to 32 bits here so that the casts below lose nothing.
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
  // The exact count also keeps the reads below inside the list: first 1 and count 3 need a line of
  // four values, the first of which the caller reads itself.
  if (values.size() != first + count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!ParseNumber(values[first + i], numbers[i])) return false;
    // The last number keeps its full 64 bits, so a caller casts the ones before it and takes the
    // last as it is.
    if (i + 1 < count && (numbers[i] < INT32_MIN || numbers[i] > INT32_MAX)) return false;
  }
  return true;
}

// A whole number within 32 bits; a screen's text may show it with its '+'.
bool ParseInt(const std::string& text, int32_t& value) {
  int64_t wide = 0;
  // The number parser knows no '+', so it is cut off first: "+5" reads as 5. "+-5" and a lone "+"
  // keep theirs and are refused.
  const bool plus = text.size() > 1 && text[0] == '+' && text[1] != '-';
  if (!ParseNumber(plus ? text.substr(1) : text, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  // Written only after the range check, so a refused text leaves the caller's value as it was.
  value = static_cast<int32_t>(wide);
  return true;
}

// A number as the report writes floats.
bool ParseFloat(const std::string& text, float& value) {
  // This conversion does not depend on the locale: the decimal mark is a point everywhere. Text
  // left over after the number makes it fail, as with whole numbers.
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// A number as the report writes floats, read at double precision.
bool ParseDouble(const std::string& text, double& value) {
  // The same strict reading as ParseFloat, for fields where rounding to float would lose digits.
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// Numbers at values[first..], to the line's end.
bool ParseFloats(const std::vector<std::string>& values, size_t first, std::initializer_list<float*> numbers) {
  // A line with more or fewer values is refused before anything is read. Numbers ahead of a
  // malformed one are already written when false comes back, so callers fill a local object and
  // drop it on failure.
  if (values.size() != first + numbers.size()) return false;
  size_t at = first;
  for (float* number : numbers) {
    if (!ParseFloat(values[at++], *number)) return false;
  }
  return true;
}

// Whole numbers within 32 bits at values[first..], to the line's end.
bool ParseInts(const std::vector<std::string>& values, size_t first, std::initializer_list<int32_t*> numbers) {
  // The count has to match exactly, so a caller that wants only the middle of a line passes a
  // shortened copy of it. Each number goes through ParseInt, which brings the 32-bit range and the
  // optional '+'.
  if (values.size() != first + numbers.size()) return false;
  size_t at = first;
  for (int32_t* number : numbers) {
    if (!ParseInt(values[at++], *number)) return false;
  }
  return true;
}

}  // namespace state_report

// Only the newline and the space separate. "window  ok 10" gives the key "window" and the values
// "ok" and "10"; a tab or a carriage return would stay part of its token. The tokens are copies,
// so the report does not depend on the text passed in.
StateReport StateReport::Parse(std::string_view text) {
  StateReport report;
  report.m_text = std::string(text);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line counts even when no newline ends it.
    if (end == std::string_view::npos) end = text.size();
    Line line;
    size_t at = start;
    while (at < end) {
      // The search runs over the whole text and may find a space in a later line, or none at all;
      // the minimum brings both back to this line's end.
      const size_t space = std::min(text.find(' ', at), end);
      // Two spaces in a row, or one at the start of a line, would give an empty token here; these
      // are skipped, so values keep their positions.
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
    // A line that is blank or holds only spaces has no key and is left out.
    if (!line.key.empty()) report.m_lines.push_back(std::move(line));
    start = end + 1;
  }
  return report;
}

// Gives 0 for a report without a readable frame line as well as for frame 0 and below, so 0 cannot
// be told from "not known".
uint64_t StateReport::Frame() const {
  const std::optional<int64_t> frame = Number("frame");
  return frame && *frame > 0 ? static_cast<uint64_t>(*frame) : 0;
}

// The first line with the key wins. The pointer leads into the report's own lines and holds only
// as long as the report does; null means no such line, while a line of the key alone gives an
// empty list.
const std::vector<std::string>* StateReport::Find(std::string_view key) const {
  for (const Line& line : m_lines) {
    if (line.key == key) return &line.values;
  }
  return nullptr;
}

// Keeps the lines in the report's order and does not look at their shape, so callers check the
// number of values before indexing. The pointers live as long as the report's lines.
std::vector<const std::vector<std::string>*> StateReport::FindAll(std::string_view key) const {
  std::vector<const std::vector<std::string>*> found;
  for (const Line& line : m_lines) {
    if (line.key == key) found.push_back(&line.values);
  }
  return found;
}

// The given values need only match the start of a line: {"ok"} finds "window ok 1 2 3 4 1". With
// an empty list, a line with the key is enough.
bool StateReport::Has(std::string_view key, std::initializer_list<std::string_view> values) const {
  for (const Line& line : m_lines) {
    // Lines with fewer values than asked for are skipped, which keeps the index below in range.
    if (line.key != key || line.values.size() < values.size()) continue;
    size_t i = 0;
    for (const std::string_view value : values) {
      if (line.values[i] != value) break;
      ++i;
    }
    // The count reaches the full size only if no value broke off the loop.
    if (i == values.size()) return true;
  }
  return false;
}

bool StateReport::HasNumber(std::string_view key, int64_t value) const {
  // The number is compared as text, so a line that writes 5 as "+5" or "05" does not match. The
  // text needs a name because Has only views it and must find it alive during the call.
  const std::string text = std::to_string(value);
  return Has(key, {text});
}

std::optional<int32_t> StateReport::Module() const { return OnlyInt("module"); }

std::optional<int32_t> StateReport::Fader() const { return OnlyInt("fader"); }

// The line must hold this one value and nothing else: "module 3" gives 3, "module 3 4" gives
// nothing.
std::optional<int32_t> StateReport::OnlyInt(std::string_view key) const {
  const std::vector<std::string>* values = Find(key);
  int32_t value = 0;
  if (values == nullptr || !state_report::ParseInts(*values, 0, {&value})) return std::nullopt;
  return value;
}

// The index counts the values after the key, from 0. Unlike OnlyInt it ignores what else the line
// holds, and it allows 64 bits.
std::optional<int64_t> StateReport::Number(std::string_view key, size_t index) const {
  const std::vector<std::string>* values = Find(key);
  int64_t value = 0;
  if (values == nullptr || index >= values->size() || !state_report::ParseNumber((*values)[index], value)) {
    return std::nullopt;
  }
  return value;
}

std::vector<CarriedStack> StateReport::SquadItems(std::optional<int32_t> character) const {
  return Stacks("squad_item", character);
}

std::vector<CarriedStack> StateReport::MercenaryItems() const { return Stacks("mercenary_item", std::nullopt); }

// Shared by the queries whose lines carry four whole numbers, the character first. Without a
// character every readable line is returned; the fourth number may exceed 32 bits, the others may
// not.
std::vector<CarriedStack> StateReport::Stacks(std::string_view key, std::optional<int32_t> character) const {
  std::vector<CarriedStack> stacks;
  for (const std::vector<std::string>* values : FindAll(key)) {
    int64_t n[4];
    if (!state_report::ParseFields(*values, 0, 4, n)) continue;
    const CarriedStack stack{static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2]), n[3]};
    if (!character || stack.character == *character) stacks.push_back(stack);
  }
  return stacks;
}

// One item can lie in several stacks, so their counts are added: stacks of 30 and 12 give 42. A
// character without the item, or one the report does not list, gives 0.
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
    // Reading three numbers from position 1 to the end proves that the line has four values, so
    // the store's name at position 0 can be read below. An empty store name asks for the places of
    // all stores.
    if (!state_report::ParseFields(*values, 1, 3, n)) continue;
    if (store.empty() || (*values)[0] == store)
      places.push_back(WorkingPlace{(*values)[0], static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), n[2]});
  }
  return places;
}

// The first line of that name with six values decides. If its numbers are malformed the answer is
// empty, even if a later line of the same name could be read; Windows passes over such a line and
// goes on.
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
    // The size test has to come first: it guards both the name read here and the five numbers
    // ParseWindow takes.
    if (values->size() != 6 || (*values)[0] != name) continue;
    if (std::optional<ReportedWindow> window = state_report::ParseWindow(*values)) found.push_back(*window);
  }
  return found;
}

// The six values are id, side, x, z, standing and alert. Whole numbers and floats alternate, so
// the size is checked once and each field is read by its own position.
std::vector<ReportedCharacter> StateReport::Characters() const {
  std::vector<ReportedCharacter> found;
  for (const std::vector<std::string>* values : FindAll("character")) {
    ReportedCharacter c;
    int32_t standing = 0;
    if (values->size() != 6 || !state_report::ParseInt((*values)[0], c.id) ||
        !state_report::ParseInt((*values)[1], c.side) || !state_report::ParseFloat((*values)[2], c.x) ||
        !state_report::ParseFloat((*values)[3], c.z) || !state_report::ParseInt((*values)[4], standing) ||
        !state_report::ParseInt((*values)[5], c.alert))
      continue;
    // Any number but 0 counts as standing.
    c.standing = standing != 0;
    found.push_back(c);
  }
  return found;
}

// Reads all the character lines again on each call and takes the first with this id; a test that
// needs several characters does better with one call of Characters.
std::optional<ReportedCharacter> StateReport::Character(int32_t id) const {
  for (const ReportedCharacter& character : Characters()) {
    if (character.id == id) return character;
  }
  return std::nullopt;
}

std::vector<ReportedDoor> StateReport::Doors() const {
  std::vector<ReportedDoor> found;
  for (const std::vector<std::string>* values : FindAll("door")) {
    ReportedDoor door;
    if (state_report::ParseInts(*values, 0, {&door.id, &door.state})) found.push_back(door);
  }
  return found;
}

// An empty answer means that no readable line names the door, which is different from a door whose
// state is 0.
std::optional<int32_t> StateReport::DoorState(int32_t id) const {
  for (const ReportedDoor& door : Doors()) {
    if (door.id == id) return door.state;
  }
  return std::nullopt;
}

std::vector<DoorLeaf> StateReport::DoorLeaves() const {
  std::vector<DoorLeaf> found;
  for (const std::vector<std::string>* values : FindAll("door_leaf")) {
    DoorLeaf leaf;
    if (state_report::ParseInts(*values, 0, {&leaf.door, &leaf.entity, &leaf.degrees})) found.push_back(leaf);
  }
  return found;
}

std::vector<ReportedScreenPoint> StateReport::ScreenPoints(std::string_view what) const {
  std::vector<ReportedScreenPoint> found;
  for (const std::vector<std::string>* values : FindAll("screen_point")) {
    ReportedScreenPoint point;
    // The label is compared before the numbers are read, and the three numbers must then end the
    // line, so a usable line has exactly four values.
    if (values->empty() || (*values)[0] != what ||
        !state_report::ParseInts(*values, 1, {&point.id, &point.x, &point.y}))
      continue;
    point.what = (*values)[0];
    found.push_back(point);
  }
  return found;
}

std::vector<SpeechBubble> StateReport::SpeechBubbles() const {
  std::vector<SpeechBubble> found;
  for (const std::vector<std::string>* values : FindAll("speech_bubble")) {
    SpeechBubble bubble;
    if (state_report::ParseInts(*values, 0, {&bubble.character, &bubble.x, &bubble.y, &bubble.letters}))
      found.push_back(bubble);
  }
  return found;
}

std::optional<SpeechBubble> StateReport::BubbleOver(int32_t character) const {
  for (const SpeechBubble& bubble : SpeechBubbles()) {
    if (bubble.character == character) return bubble;
  }
  return std::nullopt;
}

// A malformed line is passed over even if it begins with the right number, and the search goes on
// to the next.
std::optional<ReportedQuest> StateReport::Quest(int32_t number) const {
  for (const std::vector<std::string>* values : FindAll("quest")) {
    ReportedQuest quest;
    int32_t fulfilled = 0;
    if (state_report::ParseInts(*values, 0, {&quest.number, &quest.state, &fulfilled}) && quest.number == number) {
      quest.fulfilled = fulfilled != 0;
      return quest;
    }
  }
  return std::nullopt;
}

std::vector<SelectedCharacter> StateReport::SelectedCharacters() const {
  std::vector<SelectedCharacter> found;
  for (const std::vector<std::string>* values : FindAll("selected_character")) {
    SelectedCharacter selected;
    int32_t count = 0;
    if (values->size() != 3 || !state_report::ParseInt((*values)[0], selected.id) ||
        !state_report::ParseInt((*values)[1], count))
      continue;
    // The kinds joined by commas, "-" for an empty queue.
    const std::string& list = (*values)[2];
    bool valid = true;
    // Walks the list from comma to comma: "3,7" gives the kinds 3 and 7, while "-" adds nothing
    // and leaves the queue empty. An empty part, as in "3,,7", is no number and makes the whole
    // line be dropped.
    for (size_t at = 0; at < list.size() && valid;) {
      // The last part has no comma after it; the minimum makes it end with the list.
      const size_t comma = std::min(list.find(',', at), list.size());
      const std::string kind = list.substr(at, comma - at);
      int32_t value = 0;
      if (kind != "-") {
        valid = state_report::ParseInt(kind, value);
        // Added even when the part was malformed, which does no harm: the loop ends there and the
        // entry is dropped below.
        selected.queuedKinds.push_back(value);
      }
      at = comma + 1;
    }
    if (valid) found.push_back(std::move(selected));
  }
  return found;
}

std::vector<ReportedVoice> StateReport::Voices() const {
  std::vector<ReportedVoice> found;
  for (const std::vector<std::string>* values : FindAll("voice")) {
    ReportedVoice voice;
    int32_t started = 0;
    // ParseInts fills only 32-bit fields, so `started` is read into a local and then handed over.
    if (state_report::ParseInts(*values, 0, {&voice.id, &started, &voice.sounding})) {
      voice.started = started;
      found.push_back(voice);
    }
  }
  return found;
}

std::optional<ReportedVoice> StateReport::Voice(int32_t id) const {
  for (const ReportedVoice& voice : Voices()) {
    if (voice.id == id) return voice;
  }
  return std::nullopt;
}

// A line is the character's id followed by eight counts, returned in slot order.
std::optional<std::vector<int32_t>> StateReport::BodyParts(int32_t id) const {
  constexpr size_t kSlots = 8;
  for (const std::vector<std::string>* values : FindAll("body_parts")) {
    int32_t owner = 0;
    if (values->size() != 1 + kSlots || !state_report::ParseInt((*values)[0], owner) || owner != id) continue;
    std::vector<int32_t> counts(kSlots);
    for (size_t slot = 0; slot < kSlots; ++slot) {
      // Once the character's line is found, one bad count empties the whole answer; no later line
      // is tried.
      if (!state_report::ParseInt((*values)[1 + slot], counts[slot])) return std::nullopt;
    }
    return counts;
  }
  return std::nullopt;
}

// All five numbers must be readable and the character must match. An empty list can therefore mean
// that the character has no such lines or that none of them could be read.
std::vector<MemberSlot> StateReport::MemberSlots(int32_t character) const {
  std::vector<MemberSlot> found;
  for (const std::vector<std::string>* values : FindAll("member_slot")) {
    MemberSlot s;
    if (state_report::ParseInts(*values, 0, {&s.character, &s.slot, &s.bagIndex, &s.item, &s.amount}) &&
        s.character == character)
      found.push_back(s);
  }
  return found;
}

std::vector<ShownStat> StateReport::Stats() const {
  std::vector<ShownStat> found;
  for (const std::vector<std::string>* values : FindAll("stat")) {
    ShownStat stat;
    // The numbers go through ParseInt, so a value written with its '+', such as "+2", is read as
    // 2.
    if (state_report::ParseInts(*values, 0, {&stat.row, &stat.value, &stat.raise})) found.push_back(stat);
  }
  return found;
}

std::vector<ReportedWindow> StateReport::WindowsStartingWith(std::string_view prefix) const {
  std::vector<ReportedWindow> found;
  for (const std::vector<std::string>* values : FindAll("window")) {
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix without scanning the name. An empty prefix takes every window.
    if (values->size() != 6 || (*values)[0].rfind(prefix, 0) != 0) continue;
    if (std::optional<ReportedWindow> window = state_report::ParseWindow(*values)) found.push_back(*window);
  }
  return found;
}

std::vector<ReportedContainer> StateReport::Containers() const {
  std::vector<ReportedContainer> found;
  for (const std::vector<std::string>* values : FindAll("container")) {
    int64_t n[3];
    // The first two numbers are held to 32 bits by ParseFields, which makes the casts lossless;
    // the third is passed on with all 64.
    if (state_report::ParseFields(*values, 0, 3, n))
      found.push_back(ReportedContainer{static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), n[2]});
  }
  return found;
}

std::optional<ItemInfo> StateReport::ShownItemInfo() const {
  const std::vector<std::string>* values = Find("item_info");
  // Both values are kept as text. A value with a space in it would have been split by Parse and
  // would fail this count.
  if (values == nullptr || values->size() != 2) return std::nullopt;
  return ItemInfo{(*values)[0], (*values)[1]};
}

std::vector<std::string> StateReport::StatisticTexts() const {
  std::vector<std::string> texts;
  for (const std::vector<std::string>* values : FindAll("statistic")) {
    if (values->size() == 2) texts.push_back((*values)[1]);
  }
  return texts;
}

std::vector<ReportedMember> StateReport::SquadMembers() const {
  std::vector<ReportedMember> found;
  for (const std::vector<std::string>* values : FindAll("squad_member")) {
    ReportedMember member;
    // The emptiness test protects the read of the id; ParseFloats then makes sure that exactly
    // four numbers follow it.
    if (!values->empty() && state_report::ParseInt((*values)[0], member.id) &&
        state_report::ParseFloats(*values, 1, {&member.x, &member.y, &member.z, &member.health}))
      found.push_back(member);
  }
  return found;
}

std::optional<ViewProjection> StateReport::View() const {
  const std::vector<std::string>* values = Find("view_projection");
  ViewProjection view;
  // The expected length comes from the matrix array itself: width and height, then one value for
  // each element, in the array's order. Changing the array's size changes which lines are
  // accepted.
  if (values == nullptr || values->size() != 2 + view.m.size()) return std::nullopt;
  bool valid =
      state_report::ParseFloat((*values)[0], view.width) && state_report::ParseFloat((*values)[1], view.height);
  // The elements start behind the two sizes, hence the offset of 2; the first malformed one ends
  // the loop and voids the view.
  for (size_t i = 0; i < view.m.size() && valid; ++i) valid = state_report::ParseFloat((*values)[2 + i], view.m[i]);
  if (!valid) return std::nullopt;
  return view;
}

// All five numbers have to be there and nothing after them; the camera is not returned in part.
std::optional<ReportedCamera> StateReport::Camera() const {
  const std::vector<std::string>* values = Find("camera");
  ReportedCamera camera;
  if (values == nullptr ||
      !state_report::ParseFloats(*values, 0, {&camera.x, &camera.y, &camera.z, &camera.yaw, &camera.distance}))
    return std::nullopt;
  return camera;
}

std::vector<GroundDecal> StateReport::GroundDecals() const {
  std::vector<GroundDecal> found;
  for (const std::vector<std::string>* values : FindAll("ground_decal")) {
    GroundDecal mark;
    // The first two values are read by ParseNumber, without the 32-bit limit, and ParseFloats
    // takes the other three from position 2 to the line's end.
    if (values->size() != 5 || !state_report::ParseNumber((*values)[0], mark.serial) ||
        !state_report::ParseNumber((*values)[1], mark.state) ||
        !state_report::ParseFloats(*values, 2, {&mark.opacity, &mark.x, &mark.z}))
      continue;
    found.push_back(mark);
  }
  return found;
}

// An empty answer means that no line tells of this character; a character with nothing queued can
// still have a line that says 0.
std::optional<int64_t> StateReport::QueuedOrders(int32_t id) const {
  for (const std::vector<std::string>* values : FindAll("queued")) {
    int64_t n[2];
    if (state_report::ParseFields(*values, 0, 2, n) && n[0] == id) return n[1];
  }
  return std::nullopt;
}

std::optional<std::array<float, 3>> StateReport::CursorPoint() const {
  const std::vector<std::string>* values = Find("cursor_point");
  std::array<float, 3> point{};
  if (values == nullptr || !state_report::ParseFloats(*values, 0, {&point[0], &point[1], &point[2]}))
    return std::nullopt;
  return point;
}

// Malformed lines are passed over, so this is the first squad that can be read, not necessarily
// the first line with the key.
std::optional<MapSquad> StateReport::FirstMapSquad() const {
  for (const std::vector<std::string>* values : FindAll("squad")) {
    MapSquad squad;
    if (values->size() == 6 && state_report::ParseInt((*values)[0], squad.id) &&
        state_report::ParseFloats({(*values)[1], (*values)[2]}, 0, {&squad.x, &squad.y}) &&
        state_report::ParseInts(*values, 3, {&squad.members, &squad.state, &squad.routePoints}))
      return squad;
  }
  return std::nullopt;
}

std::optional<LevelLoading> StateReport::Loading() const {
  const std::vector<std::string>* values = Find("level_loading");
  LevelLoading loading;
  if (values == nullptr ||
      !state_report::ParseInts(*values, 0, {&loading.redraws, &loading.picture, &loading.hint, &loading.ringFrame}))
    return std::nullopt;
  return loading;
}

// The number is compared only after the whole line has been read, so a malformed line for this
// location counts as none.
std::optional<ReportedLocation> StateReport::Location(int32_t number) const {
  for (const std::vector<std::string>* values : FindAll("location")) {
    ReportedLocation location;
    if (state_report::ParseInts(*values, 0, {&location.number, &location.side, &location.garrison}) &&
        location.number == number)
      return location;
  }
  return std::nullopt;
}

std::vector<SidePresence> StateReport::Sides() const {
  std::vector<SidePresence> found;
  for (const std::vector<std::string>* values : FindAll("side")) {
    SidePresence presence;
    if (state_report::ParseInts(*values, 0, {&presence.side, &presence.present, &presence.standing, &presence.shots}))
      found.push_back(presence);
  }
  return found;
}

// Empty when no readable line names the side, which a test can tell from a side reported with
// nobody standing.
std::optional<SidePresence> StateReport::Side(int32_t side) const {
  for (const SidePresence& presence : Sides()) {
    if (presence.side == side) return presence;
  }
  return std::nullopt;
}

std::optional<Outro> StateReport::ShownOutro() const {
  const std::vector<std::string>* values = Find("outro");
  Outro outro;
  int32_t playing = 0;
  if (values == nullptr || !state_report::ParseInts(*values, 0, {&outro.clip, &playing})) return std::nullopt;
  // Any number but 0 counts as playing.
  outro.playing = playing != 0;
  return outro;
}

std::optional<ShownTooltip> StateReport::Tooltip() const {
  const std::vector<std::string>* values = Find("tooltip");
  ShownTooltip tip;
  if (values == nullptr || values->size() != 6 ||
      !state_report::ParseInts({values->begin(), values->begin() + 5}, 0,
                               {&tip.alpha, &tip.x, &tip.y, &tip.width, &tip.height}))
    return std::nullopt;
  // The text is a single token: a tooltip with spaces in it would have made more than six values
  // and been refused above.
  tip.text = (*values)[5];
  return tip;
}

std::optional<MiniMap> StateReport::ShownMiniMap() const {
  const std::vector<std::string>* values = Find("minimap");
  MiniMap map;
  if (values == nullptr || values->size() != 8 ||
      !state_report::ParseInts({values->begin(), values->begin() + 4}, 0,
                               {&map.left, &map.top, &map.right, &map.bottom}) ||
      !state_report::ParseFloats(*values, 4, {&map.centreX, &map.centreY, &map.zoom, &map.rotation}))
    return std::nullopt;
  return map;
}

std::vector<MiniMapCharacter> StateReport::MiniMapCharacters() const {
  std::vector<MiniMapCharacter> found;
  for (const std::vector<std::string>* values : FindAll("minimap_character")) {
    MiniMapCharacter marker;
    if (state_report::ParseInts(*values, 0, {&marker.id, &marker.x, &marker.y})) found.push_back(marker);
  }
  return found;
}

std::vector<MiniMapTarget> StateReport::MiniMapTargets() const {
  std::vector<MiniMapTarget> found;
  for (const std::vector<std::string>* values : FindAll("minimap_target")) {
    MiniMapTarget marker;
    if (state_report::ParseInts(*values, 0, {&marker.x, &marker.y})) found.push_back(marker);
  }
  return found;
}

// The fourth value has four forms: "(30)" gives 0 rounds and a magazine of 30, "12/30" gives 12
// and 30, a plain number is checked but not kept, and "-" leaves both fields at their defaults.
std::vector<QuickBar> StateReport::QuickBars() const {
  std::vector<QuickBar> found;
  for (const std::vector<std::string>* values : FindAll("quickbar")) {
    QuickBar bar;
    if (values->size() != 4 ||
        !state_report::ParseInts({values->begin(), values->begin() + 3}, 0, {&bar.row, &bar.character, &bar.health}))
      continue;
    const std::string& ammo = (*values)[3];
    const size_t slash = ammo.find('/');
    bool valid = true;
    // More than two characters are asked for so that "()" does not pass as an empty number; it
    // falls through to the last branch, fails there as no number, and the line is dropped.
    if (ammo.size() > 2 && ammo.front() == '(' && ammo.back() == ')') {
      bar.rounds = 0;
      valid = state_report::ParseInt(ammo.substr(1, ammo.size() - 2), bar.magazine);
    } else if (slash != std::string::npos) {
      // Both sides of the slash must be numbers: "12/" or "/30" makes the whole bar be left out.
      valid = state_report::ParseInt(ammo.substr(0, slash), bar.rounds) &&
              state_report::ParseInt(ammo.substr(slash + 1), bar.magazine);
    } else if (ammo != "-") {
      int32_t count = 0;
      valid = state_report::ParseInt(ammo, count);
    }
    if (valid) found.push_back(bar);
  }
  return found;
}

std::vector<QuickBarPortrait> StateReport::QuickBarPortraits() const {
  std::vector<QuickBarPortrait> found;
  for (const std::vector<std::string>* values : FindAll("quickbar_portrait")) {
    int64_t n[3];
    if (state_report::ParseFields(*values, 0, 3, n))
      found.push_back(QuickBarPortrait{static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), n[2]});
  }
  return found;
}

// The id is the first of the six numbers and is compared once all are read, so the answer is
// either complete or empty.
std::optional<MemberItems> StateReport::ItemsOfMember(int32_t id) const {
  for (const std::vector<std::string>* values : FindAll("member_items")) {
    MemberItems items;
    if (state_report::ParseInts(*values, 0,
                                {&items.id, &items.weapon, &items.hand, &items.loaded, &items.slots, &items.units}) &&
        items.id == id)
      return items;
  }
  return std::nullopt;
}

std::vector<FloatingNumber> StateReport::FloatingNumbers() const {
  std::vector<FloatingNumber> found;
  for (const std::vector<std::string>* values : FindAll("floating_number")) {
    FloatingNumber number;
    // The middle three values may exceed 32 bits and are read one by one; the two screen
    // coordinates then have to end the line, which the size of six already ensures.
    if (values->size() == 6 && state_report::ParseInt((*values)[0], number.character) &&
        state_report::ParseNumber((*values)[1], number.kind) && state_report::ParseNumber((*values)[2], number.value) &&
        state_report::ParseNumber((*values)[3], number.age) &&
        state_report::ParseInts(*values, 4, {&number.x, &number.y}))
      found.push_back(number);
  }
  return found;
}

std::vector<CombatMarker> StateReport::CombatMarkers() const {
  std::vector<CombatMarker> found;
  for (const std::vector<std::string>* values : FindAll("combat_marker")) {
    CombatMarker marker;
    int32_t selected = 0;
    if (state_report::ParseInts(
            *values, 0,
            {&marker.index, &marker.character, &marker.x, &marker.y, &marker.angle, &selected, &marker.icon})) {
      // Only 1 means selected here: another number leaves the marker in the list but not selected.
      marker.selected = selected == 1;
      found.push_back(marker);
    }
  }
  return found;
}

std::vector<LevelItem> StateReport::LevelItems() const {
  std::vector<LevelItem> found;
  for (const std::vector<std::string>* values : FindAll("level_item")) {
    LevelItem item;
    if (state_report::ParseInts(*values, 0, {&item.id, &item.kind, &item.state, &item.number})) found.push_back(item);
  }
  return found;
}

std::optional<TargetPanel> StateReport::ShownTargetPanel() const {
  const std::vector<std::string>* values = Find("target_panel");
  TargetPanel p;
  // Twelve values: ten whole numbers, a float distance and a whole stance. The first ten go
  // through a copy because ParseInts reads to the end of its list. The order of the pointers is
  // the order on the line, so a new field has to be put in at the same place in both.
  if (values == nullptr || values->size() != 12 ||
      !state_report::ParseInts(
          {values->begin(), values->begin() + 10}, 0,
          {&p.left, &p.top, &p.width, &p.height, &p.rows, &p.hit, &p.chance, &p.zone, &p.share, &p.aimingMs}) ||
      !state_report::ParseFloat((*values)[10], p.distance) || !state_report::ParseInt((*values)[11], p.stance))
    return std::nullopt;
  return p;
}

std::vector<CommandStack> StateReport::CommandStacks() const {
  std::vector<CommandStack> found;
  for (const std::vector<std::string>* values : FindAll("command_stack")) {
    CommandStack stack;
    int32_t last = 0;
    if (state_report::ParseInts(*values, 0, {&stack.member, &stack.x, &stack.y, &stack.orders, &last})) {
      // As with the combat markers, only 1 sets the flag.
      stack.last = last == 1;
      found.push_back(stack);
    }
  }
  return found;
}

std::vector<CommandIcon> StateReport::CommandIcons() const {
  std::vector<CommandIcon> found;
  for (const std::vector<std::string>* values : FindAll("command_icon")) {
    CommandIcon icon;
    if (state_report::ParseInts(*values, 0, {&icon.character, &icon.key, &icon.x, &icon.y})) found.push_back(icon);
  }
  return found;
}

std::vector<CommandGroup> StateReport::CommandGroups() const {
  std::vector<CommandGroup> found;
  for (const std::vector<std::string>* values : FindAll("command_group")) {
    CommandGroup group;
    if (state_report::ParseInts(*values, 0, {&group.character, &group.group, &group.key})) found.push_back(group);
  }
  return found;
}

std::optional<HandMode> StateReport::HandModeOf(int32_t id) const {
  for (const std::vector<std::string>* values : FindAll("hand_mode")) {
    int64_t n[4];
    // The id is compared as the 64-bit number it was read into. The second and third values are
    // limited to 32 bits by ParseFields, the last is not.
    if (state_report::ParseFields(*values, 0, 4, n) && n[0] == id) return HandMode{id, n[1], n[2], n[3]};
  }
  return std::nullopt;
}

std::optional<int64_t> StateReport::BodyHeight(int32_t id) const {
  for (const std::vector<std::string>* values : FindAll("body_height")) {
    int64_t n[2];
    if (state_report::ParseFields(*values, 0, 2, n) && n[0] == id) return n[1];
  }
  return std::nullopt;
}

// The lines have the layout of the carried stacks, so they share that reader; the `count` of each
// result then holds the fourth number of this key's lines, not a number of units. The same goes
// for the uses below.
std::vector<CarriedStack> StateReport::SquadItemConditions(std::optional<int32_t> character) const {
  return Stacks("squad_item_condition", character);
}

std::vector<CarriedStack> StateReport::SquadItemUses(std::optional<int32_t> character) const {
  return Stacks("squad_item_uses", character);
}

std::optional<TutorialProgress> StateReport::Tutorial() const {
  const std::vector<std::string>* values = Find("tutorial");
  TutorialProgress t;
  int32_t finished = 0, waiting = 0, mainShown = 0, resultShown = 0;
  // Eight numbers in a fixed order, four of them flags. The flags are read into locals first
  // because ParseInts writes only whole numbers.
  if (values == nullptr ||
      !state_report::ParseInts(
          *values, 0, {&t.step, &t.status, &t.failed, &finished, &waiting, &t.shown, &mainShown, &resultShown}))
    return std::nullopt;
  // A flag is set by 1 alone; another number does not void the line but reads as false.
  t.finished = finished == 1;
  t.waiting = waiting == 1;
  t.mainShown = mainShown == 1;
  t.resultShown = resultShown == 1;
  return t;
}

std::vector<TutorialMarker> StateReport::TutorialMarkers() const {
  std::vector<TutorialMarker> found;
  for (const std::vector<std::string>* values : FindAll("tutorial_marker")) {
    TutorialMarker marker;
    if (values->size() == 5 &&
        state_report::ParseFloats({values->begin(), values->begin() + 3}, 0, {&marker.x, &marker.y, &marker.z}) &&
        state_report::ParseInts(*values, 3, {&marker.pixelX, &marker.pixelY}))
      found.push_back(marker);
  }
  return found;
}

std::vector<TutorialMerc> StateReport::TutorialMercs() const {
  std::vector<TutorialMerc> found;
  for (const std::vector<std::string>* values : FindAll("tutorial_merc")) {
    TutorialMerc merc;
    if (values->size() == 4 &&
        state_report::ParseFloats({values->begin(), values->begin() + 3}, 1, {&merc.x, &merc.z}) &&
        state_report::ParseInt((*values)[3], merc.stance)) {
      merc.name = (*values)[0];
      found.push_back(merc);
    }
  }
  return found;
}

std::vector<ReportedFighter> StateReport::Fighters() const {
  std::vector<ReportedFighter> found;
  for (const std::vector<std::string>* values : FindAll("fighter")) {
    ReportedFighter fighter;
    // Health is a float between whole numbers, so the id and the health are read singly and the
    // two counts after them as the line's end.
    if (values->size() == 4 && state_report::ParseInt((*values)[0], fighter.id) &&
        state_report::ParseFloat((*values)[1], fighter.health) &&
        state_report::ParseInts(*values, 2, {&fighter.fired, &fighter.hit}))
      found.push_back(fighter);
  }
  return found;
}

std::optional<ReportedFighter> StateReport::Fighter(int32_t id) const {
  for (const ReportedFighter& fighter : Fighters()) {
    if (fighter.id == id) return fighter;
  }
  return std::nullopt;
}

std::vector<ReportedGrenade> StateReport::Grenades() const {
  std::vector<ReportedGrenade> found;
  for (const std::vector<std::string>* values : FindAll("grenade")) {
    ReportedGrenade grenade;
    if (values->size() == 5 && state_report::ParseInt((*values)[0], grenade.id) &&
        state_report::ParseFloats({values->begin(), values->begin() + 4}, 1, {&grenade.x, &grenade.y, &grenade.z}) &&
        state_report::ParseInt((*values)[4], grenade.thrower))
      found.push_back(grenade);
  }
  return found;
}

std::vector<ReportedVehicle> StateReport::Vehicles() const {
  std::vector<ReportedVehicle> found;
  for (const std::vector<std::string>* values : FindAll("vehicle")) {
    ReportedVehicle vehicle;
    int32_t drawn = 0;
    if (values->size() == 10 &&
        state_report::ParseInts({values->begin(), values->begin() + 3}, 0,
                                {&vehicle.id, &vehicle.kind, &vehicle.side}) &&
        state_report::ParseFloats({values->begin(), values->begin() + 6}, 3, {&vehicle.x, &vehicle.y, &vehicle.z}) &&
        state_report::ParseInts(*values, 6, {&vehicle.heading, &vehicle.turretState, &drawn, &vehicle.hitPoints})) {
      vehicle.drawn = drawn != 0;
      found.push_back(vehicle);
    }
  }
  return found;
}

std::optional<IntroVideo> StateReport::Intro() const {
  const std::vector<std::string>* values = Find("intro");
  IntroVideo intro;
  if (values == nullptr || values->size() != 2 || !state_report::ParseInt((*values)[0], intro.video) ||
      !state_report::ParseFloat((*values)[1], intro.seconds))
    return std::nullopt;
  return intro;
}

// Only lines of eight values describe a saved game. The two-value line with "new" has the same key
// and is left out here by its size; NewSaveRow reads that one.
std::vector<SaveRow> StateReport::SaveRows() const {
  std::vector<SaveRow> found;
  for (const std::vector<std::string>* values : FindAll("save_row")) {
    SaveRow row;
    if (values->size() == 8 &&
        state_report::ParseInts({values->begin(), values->begin() + 4}, 0, {&row.row, &row.slot, &row.key, &row.day}) &&
        state_report::ParseNumber((*values)[4], row.money) &&
        state_report::ParseInts(*values, 5, {&row.team, &row.fallen, &row.conquest}))
      found.push_back(row);
  }
  return found;
}

std::optional<int32_t> StateReport::NewSaveRow() const {
  for (const std::vector<std::string>* values : FindAll("save_row")) {
    int32_t row = 0;
    // The word is compared before the number is read; the first such line with a readable row is
    // the answer.
    if (values->size() == 2 && (*values)[1] == "new" && state_report::ParseInt((*values)[0], row)) return row;
  }
  return std::nullopt;
}

std::optional<LitStance> StateReport::Stance() const {
  const std::vector<std::string>* values = Find("stance");
  LitStance lit;
  if (values == nullptr || !state_report::ParseInts(*values, 0, {&lit.character, &lit.stance})) return std::nullopt;
  return lit;
}

std::optional<MapView> StateReport::ShownMapView() const {
  const std::vector<std::string>* values = Find("map_view");
  MapView view;
  // The order in this table is the order of the values on the line, and its length is the number
  // of values expected, so a field added here changes both the check and the loop.
  double* fields[] = {&view.centreX, &view.centreY, &view.zoom, &view.size, &view.left, &view.top, &view.width};
  if (values == nullptr || values->size() != std::size(fields)) return std::nullopt;
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (!state_report::ParseDouble((*values)[i], *fields[i])) return std::nullopt;
  }
  return view;
}

std::optional<ThrowArc> StateReport::ShownThrowArc() const {
  const std::vector<std::string>* values = Find("throw_arc");
  ThrowArc arc;
  int32_t inReach = 0;
  // Three values of three kinds, each read by its own helper; one that fails leaves the answer
  // empty.
  if (values == nullptr || values->size() != 3 || !state_report::ParseNumber((*values)[0], arc.points) ||
      !state_report::ParseInt((*values)[1], inReach) || !state_report::ParseFloat((*values)[2], arc.alpha))
    return std::nullopt;
  arc.inReach = inReach == 1;
  return arc;
}

std::vector<SightCone> StateReport::SightCones() const {
  std::vector<SightCone> found;
  for (const std::vector<std::string>* values : FindAll("sight_cone")) {
    SightCone cone;
    // The first two values are handed over as a list of their own, because a float and another
    // whole number follow them on the line.
    if (values->size() == 4 && state_report::ParseInts({(*values)[0], (*values)[1]}, 0, {&cone.id, &cone.relation}) &&
        state_report::ParseFloat((*values)[2], cone.alpha) && state_report::ParseInt((*values)[3], cone.batch))
      found.push_back(cone);
  }
  return found;
}

// All or nothing: one value that is no whole number empties the answer. A line of the key alone
// gives an empty list, while no line at all gives no list.
std::optional<std::vector<int64_t>> StateReport::Numbers(std::string_view key) const {
  const std::vector<std::string>* values = Find(key);
  if (values == nullptr) return std::nullopt;
  std::vector<int64_t> numbers(values->size());
  for (size_t i = 0; i < values->size(); ++i) {
    if (!state_report::ParseNumber((*values)[i], numbers[i])) return std::nullopt;
  }
  return numbers;
}

// Looks for a line whose first value is the name and returns the second. A line with the name but
// nothing after it is passed over, and further values are ignored.
std::optional<std::string> StateReport::ValueAfter(std::string_view key, std::string_view name) const {
  for (const std::vector<std::string>* values : FindAll(key)) {
    if (values->size() >= 2 && (*values)[0] == name) return (*values)[1];
  }
  return std::nullopt;
}

bool StateReport::HasStarting(std::string_view key, std::string_view prefix) const {
  for (const std::vector<std::string>* values : FindAll(key)) {
    // A value shorter than the prefix is cut to its own length and so compares unequal. An empty
    // prefix matches a line with at least one value.
    if (!values->empty() && std::string_view((*values)[0]).substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// ValueAfter settles on one line first; if the value there is no number the answer is empty, and
// no later line with the same name is tried.
std::optional<int64_t> StateReport::NumberAfter(std::string_view key, std::string_view name) const {
  const std::optional<std::string> value = ValueAfter(key, name);
  int64_t number = 0;
  if (!value || !state_report::ParseNumber(*value, number)) return std::nullopt;
  return number;
}

std::optional<std::string> StateReport::Notice() const {
  const std::vector<std::string>* values = Find("notice");
  if (values == nullptr) return std::nullopt;
  std::string text;
  // Parse has split the sentence at its spaces; it is put together again with one space between
  // words, so runs of spaces in the report come out as one. A notice line without words gives an
  // empty text, not an empty answer.
  for (const std::string& word : *values) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Lines too short to have this value are left out, so the n-th entry need not belong to the n-th
// line, and two columns of the same key may not line up.
std::vector<std::string> StateReport::Column(std::string_view key, size_t index) const {
  std::vector<std::string> found;
  for (const std::vector<std::string>* values : FindAll(key)) {
    if (values->size() > index) found.push_back((*values)[index]);
  }
  return found;
}

std::vector<int64_t> StateReport::NumberColumn(std::string_view key, size_t index) const {
  std::vector<int64_t> found;
  for (const std::string& value : Column(key, index)) {
    int64_t number = 0;
    // Values that are no numbers are dropped as well, which can shorten the list further than
    // Column does.
    if (state_report::ParseNumber(value, number)) found.push_back(number);
  }
  return found;
}

// The lines are rebuilt from the key and its values with single spaces between them, so they can
// differ from the report's text in spacing but not in their words.
std::vector<std::string> StateReport::Lines(std::string_view key) const {
  std::vector<std::string> found;
  for (const std::vector<std::string>* values : FindAll(key)) {
    std::string line(key);
    for (const std::string& value : *values) line += " " + value;
    found.push_back(std::move(line));
  }
  return found;
}

// The first door that could be read, in the report's order; empty when there is none.
std::optional<int32_t> StateReport::FirstDoorState() const {
  const std::vector<ReportedDoor> doors = Doors();
  if (doors.empty()) return std::nullopt;
  return doors.front().state;
}

// Takes the first line with the key whoever it belongs to, where HandModeOf searches for an id. If
// that line is malformed the answer is empty and later ones are not tried.
std::optional<HandMode> StateReport::SelectedHandMode() const {
  const std::vector<std::string>* values = Find("hand_mode");
  int64_t n[4];
  if (values == nullptr || !state_report::ParseFields(*values, 0, 4, n)) return std::nullopt;
  return HandMode{static_cast<int32_t>(n[0]), n[1], n[2], n[3]};
}

std::optional<GuardButton> StateReport::Guard() const {
  const std::vector<std::string>* values = Find("guard_mode");
  GuardButton button;
  int32_t lit = 0;
  // The character and the flag have to be the whole line; the flag is set by 1 alone.
  if (values == nullptr || !state_report::ParseInts(*values, 0, {&button.character, &lit})) return std::nullopt;
  button.lit = lit == 1;
  return button;
}

std::optional<SplitCount> StateReport::Split() const {
  const std::vector<std::string>* values = Find("split");
  SplitCount split;
  if (values == nullptr || !state_report::ParseInts(*values, 0, {&split.count, &split.maximum})) return std::nullopt;
  return split;
}

std::optional<CallPortrait> StateReport::ShownCallPortrait() const {
  const std::vector<std::string>* values = Find("call_portrait");
  if (values == nullptr || values->size() != 2) return std::nullopt;
  CallPortrait face;
  // Both numbers are read with the full 64 bits, so ParseInts cannot be used and the size is
  // checked by hand above.
  if (!state_report::ParseNumber((*values)[0], face.expression) || !state_report::ParseNumber((*values)[1], face.heads))
    return std::nullopt;
  return face;
}

std::optional<HiringText> StateReport::CallTexts() const {
  const std::vector<std::string>* values = Find("hiring_text");
  HiringText said;
  int32_t statusShown = 0, spokenShown = 0;
  if (values == nullptr ||
      !state_report::ParseInts(*values, 0, {&said.status, &statusShown, &said.spoken, &spokenShown}) ||
      (statusShown != 0 && statusShown != 1) || (spokenShown != 0 && spokenShown != 1))
    return std::nullopt;
  said.statusShown = statusShown == 1;
  said.spokenShown = spokenShown == 1;
  return said;
}

std::optional<ReportedMouse> StateReport::Mouse() const {
  const std::vector<std::string>* values = Find("mouse");
  ReportedMouse mouse;
  if (values == nullptr || values->size() != 5 ||
      !state_report::ParseInts({(*values)[0], (*values)[1]}, 0, {&mouse.x, &mouse.y}) ||
      !state_report::ParseNumber((*values)[2], mouse.left) || !state_report::ParseNumber((*values)[3], mouse.right) ||
      !state_report::ParseNumber((*values)[4], mouse.middle))
    return std::nullopt;
  return mouse;
}

std::optional<TransactionsPage> StateReport::Transactions() const {
  const std::vector<std::string>* values = Find("transactions_page");
  TransactionsPage page;
  if (values == nullptr || !state_report::ParseInts(*values, 0, {&page.page, &page.pages})) return std::nullopt;
  return page;
}

std::vector<AgencyOffer> StateReport::AgencyOffers() const {
  std::vector<AgencyOffer> offers;
  for (const std::vector<std::string>* values : FindAll("agency_offer")) {
    AgencyOffer offer;
    // The cost is read first and the name stored only if it is good. The name is one token, so an
    // offer whose name has a space makes three values and is passed over.
    if (values->size() != 2 || !state_report::ParseNumber((*values)[1], offer.cost)) continue;
    offer.name = values->front();
    offers.push_back(std::move(offer));
  }
  return offers;
}

std::optional<ShopCart> StateReport::Cart() const {
  const std::vector<std::string>* values = Find("shop_cart");
  int64_t numbers[3] = {};
  // Exactly three numbers; ParseFields holds the first two to 32 bits and leaves the third its
  // full range, although all three are stored unchanged.
  if (values == nullptr || !state_report::ParseFields(*values, 0, 3, numbers)) return std::nullopt;
  return ShopCart{numbers[0], numbers[1], numbers[2]};
}

}  // namespace harness
