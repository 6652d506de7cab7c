/*
 * Builds the campaign's locations from a text, answers searches over them, and saves and loads
 * their state. The constructor reads an entry's name and numbers, lets ReadBlock fill a
 * CDescription and has CreateLocation turn that into an object kept under its number. Searches
 * walk this map and hand out pointers that the container still owns. Loading changes only
 * locations that the text has defined, so the text must be parsed before a save is read.
 */
#include "rules/campaign/world_locations.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/base/stream_in.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/text_reading.h"
#include "rules/campaign/world_object_location.h"

namespace Logic::KS {

namespace world_locations_detail {

constexpr CBaseKeyword kTopLevelKeywords[] = {
    {"Location", 0},
    {"end", -1},
};

enum : int32_t {
  kKeyArea,
  kKeyFaction,
  kKeyCity,
  kKeyFunction,
  kKeyIncome,
  kKeyMilSlots,
  kKeyDefSlots,
  kKeyDefenders,
  kKeyConquestAchievement,
  kKeyDescription,
  kKeyPicture,
};

constexpr CBaseKeyword kBlockKeywords[] = {
    {"Area", kKeyArea},
    {"Faction", kKeyFaction},
    {"City", kKeyCity},
    {"Function", kKeyFunction},
    {"Income", kKeyIncome},
    {"MilSlots", kKeyMilSlots},
    {"DefSlots", kKeyDefSlots},
    {"Defenders", kKeyDefenders},
    {"ConquestAchievement", kKeyConquestAchievement},
    {"Description", kKeyDescription},
    {"Picture", kKeyPicture},
    {"end", -1},
};

// These numbers are what a location stores as its function. RoadBlock stands twice with the same
// 7, so either match gives the same result, and the closing row's -1 is negative like the result
// ReadBlock reports as unknown.
constexpr CBaseKeyword kFunctionKeywords[] = {
    {"Airport", 0},     {"Housing", 1},   {"Barracks", 2},    {"Shop", 3},       {"Industry", 4},  {"Oasis", 5},
    {"Bar", 6},         {"RoadBlock", 7}, {"JunkYard", 8},    {"Prison", 9},     {"Hospital", 10}, {"Farm", 11},
    {"SAM", 12},        {"Mine", 13},     {"HideOut", 14},    {"Cave", 15},      {"RoadBlock", 7}, {"Laboratory", 16},
    {"GasStation", 17}, {"Harbor", 18},   {"PlayerBase", 19}, {"EnemyBase", 20}, {"end", -1},
};

constexpr int32_t kPictureCellWidth = 256;
constexpr int32_t kPictureCellHeight = 128;
// Number and the smallest record a location can have: tag, version, the
// world object's body, loyalty and an empty history.
constexpr uint32_t kSmallestEntryBytes = 4 + 4 + 2 + 25 + 4 + 4;

// Collects one entry before its location exists. A key missing from the block leaves the default
// here, so a location without Function becomes Housing (1) and one without Faction belongs to side
// 2.
struct CDescription {
  int32_t number = 0;
  int32_t sectorNumber = 0;
  std::string name;
  std::vector<CWorldObjectLocation::CArea> areas;
  int32_t side = 2;
  bool city = false;
  int32_t function = 1;
  uint32_t income = 0;
  uint32_t militiaSlots = 0;
  uint32_t defenderSlots = 0;
  std::array<uint32_t, 5> defenders{};
  int32_t conquestAchievement = CWorldObjectLocation::kNoAchievement;
  int16_t description = -1;
  int16_t picture = -1;
  std::array<int16_t, 4> pictureCell{};
};

using CIssueSink = CTextIssueSink<CLocationFileIssue>;

// The most men a slot count or a defender count may name. The garrison is
// made man by man, so a count like 4294967295 (what "-1" reads as) would
// keep the world busy for hours; no location needs more than this.
constexpr uint32_t kMaxTroopCount = 1000;

// Reads one count; a larger one is noted and the limit used.
bool ReadTroopCount(CUtlScriptParser& parser, const char* key, const std::string& location, int32_t line,
                    CIssueSink& sink, uint32_t& count) {
  // False means that no number could be read. A count over the limit still returns true, so a list
  // of defenders goes on to its next number.
  if (!parser.ReadUInt(count)) return false;
  if (count > kMaxTroopCount) {
    sink.Add(line, std::string(key) + " " + std::to_string(count) + " in location " + location + " is more than " +
                       std::to_string(kMaxTroopCount) + "; using " + std::to_string(kMaxTroopCount));
    count = kMaxTroopCount;
  }
  return true;
}

// Keeps the low 16 bits and reads them as signed: 70000 becomes 4464 and 65535 becomes -1.
int16_t Low16(int32_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// Multiplies as unsigned because signed overflow is undefined; a product too large for 32 bits
// wraps instead.
int32_t WrappingProduct(int32_t value, int32_t factor) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(factor));
}

// The values of one location's block; `firstLine` numbers the issues.
void ReadBlock(const std::string& block, int32_t firstLine, CDescription& entry, CIssueSink& sink) {
  CUtlScriptParser parser(block);
  std::string word;
  int32_t line = firstLine;
  while (NextBlockWord(parser, firstLine, "location " + entry.name, sink, word, line)) {
    const int32_t key = LookupKeyword(word, kBlockKeywords);
    switch (key) {
      case kKeyArea: {
        // Reading stops at the first missing number, and only a complete area is added. Several
        // Area lines in one block add up rather than replace each other.
        CWorldObjectLocation::CArea area{};
        if (parser.ReadFloat(area[0]) && parser.ReadFloat(area[1]) && parser.ReadFloat(area[2]) &&
            parser.ReadFloat(area[3])) {
          entry.areas.push_back(area);
        } else {
          sink.Add(line, "Area without four numbers in location " + entry.name);
        }
        break;
      }
      case kKeyFaction: {
        uint32_t side = 0;
        parser.ReadUInt(side);
        entry.side = static_cast<int32_t>(side);
        break;
      }
      case kKeyCity: entry.city = true; break;
      case kKeyFunction: {
        std::string kind;
        parser.ReadName(kind);
        // An unknown word leaves the function negative and is noted, but the location is still
        // created.
        entry.function = LookupKeyword(kind, kFunctionKeywords);
        if (entry.function < 0) sink.Add(line, "unknown function " + kind + " in location " + entry.name);
        break;
      }
      case kKeyIncome: parser.ReadUInt(entry.income); break;
      case kKeyMilSlots: ReadTroopCount(parser, "MilSlots", entry.name, line, sink, entry.militiaSlots); break;
      case kKeyDefSlots: ReadTroopCount(parser, "DefSlots", entry.name, line, sink, entry.defenderSlots); break;
      case kKeyDefenders:
        // The break inside leaves only this loop: a line with two numbers fills the first two
        // counts, and those after the failed read keep their values.
        for (uint32_t& count : entry.defenders) {
          if (!ReadTroopCount(parser, "Defenders", entry.name, line, sink, count)) break;
        }
        break;
      case kKeyConquestAchievement: {
        int32_t achievement = 0;
        if (parser.ReadInt(achievement)) {
          // The text counts achievements from 1 and the location from 0, so 5 is stored as 4 and 0
          // as -1. The unsigned subtraction keeps the smallest integer from overflowing.
          entry.conquestAchievement = static_cast<int32_t>(static_cast<uint32_t>(achievement) - 1u);
        }
        break;
      }
      case kKeyDescription: {
        int32_t text = 0;
        if (parser.ReadInt(text)) entry.description = Low16(text);
        break;
      }
      case kKeyPicture: {
        int32_t picture = 0;
        int32_t column = 0;
        int32_t row = 0;
        if (!parser.ReadInt(picture)) break;
        entry.picture = Low16(picture);
        // Without both column and row the picture number already stored stays, while the cell
        // keeps its earlier values, zeros by default.
        if (!parser.ReadInt(column) || !parser.ReadInt(row)) break;
        const int32_t left = WrappingProduct(column, kPictureCellWidth);
        const int32_t top = WrappingProduct(row, kPictureCellHeight);
        // The order is left, top, right, bottom. Column 2 and row 1 give 512, 128, 768, 256.
        entry.pictureCell = {Low16(left), Low16(top), Low16(left + kPictureCellWidth), Low16(top + kPictureCellHeight)};
        break;
      }
      default: sink.Add(line, "unknown key " + word + " in location " + entry.name); break;
    }
  }
}

// Moves the areas out of the entry, so the caller must not use them afterwards. Side 0's locations
// start out known; the others keep what the constructor set.
std::unique_ptr<CWorldObjectLocation> CreateLocation(CDescription& entry, CWorldEventLog* eventLog,
                                                     CNetwork* achievements) {
  auto location = std::make_unique<CWorldObjectLocation>(
      entry.number, entry.sectorNumber, std::move(entry.areas), entry.name, entry.city, entry.function, entry.income,
      entry.militiaSlots, entry.defenderSlots, entry.defenders, entry.conquestAchievement, eventLog, achievements);
  location->SetPictureInfo(entry.description, entry.picture, entry.pictureCell);
  location->SetSide(entry.side);
  if (entry.side == 0) location->SetKnown(true);
  return location;
}

}  // namespace world_locations_detail

// Shares ReadBlock's table, so a word looked up here gives the same number that a location stores;
// an unknown word gives a negative one.
int32_t LookupLocationFunction(const std::string& word) {
  return LookupKeyword(word, world_locations_detail::kFunctionKeywords);
}

CWorldLocations::CWorldLocations(const std::string& text, CWorldEventLog* eventLog, CNetwork* achievements,
                                 std::vector<CLocationFileIssue>* issues)
    : CFileObject(FileTag::kWorldLocations, FileVersion::kWorldLocations) {
  using namespace world_locations_detail;
  CIssueSink sink(issues);
  CUtlScriptParser parser(text);
  while (parser.SkipWhitespace(false) && parser.SkipComments()) {
    // Taken before the entry is read, so that issues about its header point to where it starts.
    const int32_t line = parser.GetLine();
    const ETextEntryStart start = BeginTextEntry(parser, kTopLevelKeywords, "Location", sink);
    if (start == ETextEntryStart::kEnd) break;
    if (start == ETextEntryStart::kSkipped) continue;
    CDescription entry;
    if (!parser.ReadQuotedString(entry.name)) sink.Add(line, "Location without a quoted name");
    parser.SkipComma();
    parser.ReadInt(entry.number);
    parser.SkipComma();
    parser.ReadInt(entry.sectorNumber);
    std::string block;
    int32_t blockLine = 0;
    // An entry whose block cannot be read still becomes a location, made from its header and the
    // defaults.
    if (ReadTextEntryBlock(parser, line, "Location " + entry.name, sink, block, blockLine)) {
      ReadBlock(block, blockLine, entry, sink);
    }
    const int32_t number = entry.number;
    // When two entries have the same number, the later one replaces and destroys the earlier.
    m_locations[number] = CreateLocation(entry, eventLog, achievements);
  }
}

// Defined here because destroying the owned locations needs their complete type.
CWorldLocations::~CWorldLocations() = default;

CWorldObjectLocation* CWorldLocations::GetLocation(int32_t number) const {
  const auto found = m_locations.find(number);
  return found == m_locations.end() ? nullptr : found->second.get();
}

std::vector<CWorldObjectLocation*> CWorldLocations::GetLocationsInSector(int32_t sectorNumber) const {
  std::vector<CWorldObjectLocation*> found;
  for (const auto& [number, location] : m_locations) {
    if (location->GetSectorNumber() == sectorNumber) found.push_back(location.get());
  }
  return found;
}

// Where areas overlap, the first match in the map's order wins; null when no location contains the
// point.
CWorldObjectLocation* CWorldLocations::GetLocationAt(const CMatVector2& point) const {
  for (const auto& [number, location] : m_locations) {
    if (location->ContainsPoint(point)) return location.get();
  }
  return nullptr;
}

// Returns null if there is no location to consider, for instance when only cities are wanted and
// none exists. Of equally distant ones the first met stays, since only a smaller distance replaces
// it.
CWorldObjectLocation* CWorldLocations::FindNearestLocation(const CMatVector2& point, bool citiesOnly) const {
  float best = std::numeric_limits<float>::max();
  CWorldObjectLocation* nearest = nullptr;
  for (const auto& [number, location] : m_locations) {
    if (citiesOnly && !location->IsCity()) continue;
    const float distance = location->GetDistance(point);
    if (distance < best) {
      best = distance;
      nearest = location.get();
      // Nothing can be noticeably nearer than a distance of practically zero, so the search ends
      // early.
      if (distance < std::numeric_limits<float>::epsilon()) return nearest;
    }
  }
  return nearest;
}

std::vector<CWorldObjectLocation*> CWorldLocations::GetLocationsInRadius(const CMatVector2& point, float radius) const {
  std::vector<CWorldObjectLocation*> found;
  for (const auto& [number, location] : m_locations) {
    const float dx = location->GetPosition().x - point.x;
    const float dy = location->GetPosition().y - point.y;
    // Measures to the location's position, not through GetDistance as FindNearestLocation does.
    // The edge counts as inside: offsets 3 and 4 give 5, which a radius of 5 still includes.
    if (radius >= std::sqrt(dx * dx + dy * dy)) found.push_back(location.get());
  }
  return found;
}

int32_t CWorldLocations::CountCityLocations(int32_t side) const {
  int32_t count = 0;
  for (const auto& [number, location] : m_locations) {
    if (location->GetSide() == side && location->IsCity()) ++count;
  }
  return count;
}

int32_t CWorldLocations::CountLocations(int32_t side, int32_t function) const {
  int32_t count = 0;
  for (const auto& [number, location] : m_locations) {
    // With kAnyFunction the side alone decides.
    if (location->GetSide() == side && (function == kAnyFunction || location->GetFunction() == function)) ++count;
  }
  return count;
}

bool CWorldLocations::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  uint32_t count = 0;
  // A record takes at least 43 bytes; the count is read against that figure and must pass before
  // reserve uses it.
  if (!BaseStreamDetail::ReadStoredCount(stream, world_locations_detail::kSmallestEntryBytes, count)) return false;
  // Each record is read into a copy, so that a record that fails halfway
  // leaves every location as it was.
  std::vector<std::pair<CWorldObjectLocation*, CWorldObjectLocation>> loaded;
  loaded.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t number = 0;
    StreamReadI32(stream, number);
    if (stream.HasFailed()) return false;
    // A location that "locations.txt" does not define has nothing to load
    // into: the save does not belong to this map.
    CWorldObjectLocation* target = GetLocation(number);
    if (target == nullptr) return false;
    // Copying the present location first means that whatever Load does not read keeps its value.
    CWorldObjectLocation copy(*target);
    if (!copy.Load(stream)) return false;
    loaded.emplace_back(target, std::move(copy));
  }
  // Reached only when all records were read. Assigning into the existing objects keeps pointers
  // handed out earlier valid, and locations the save does not mention stay unchanged.
  for (auto& [target, copy] : loaded) *target = std::move(copy);
  return true;
}

// Writes what LoadBody expects: the count, then for each location its number followed by its own
// record. A change to this order must be made in both.
bool CWorldLocations::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.U32(static_cast<uint32_t>(m_locations.size()));
  for (const auto& [number, location] : m_locations) {
    // The number has to precede the record in the stream; the language evaluates the I32 call
    // before the argument of Nested, so chaining them keeps that order.
    out.I32(number).Nested(location->Save(stream));
  }
  return out.Ok();
}

}  // namespace Logic::KS
