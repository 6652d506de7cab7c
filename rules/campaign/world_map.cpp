/*
 * Builds the strategic map of a campaign from its text files and navigation mesh, and keeps one
 * settings record per sector and per other level asked for. The constructor reads sectors, then
 * locations, then the mesh, and gathers what goes wrong as issues instead of stopping. A sector's
 * block passes through ReadSettingsText into its record, whose area is then copied into the sector
 * for lookups by point; the "map_" texts take the same path on first request. Saving covers the
 * locations and the prepared sector records, but not the records of other levels. Loading changes
 * sector records only after the whole body has been read.
 */
#include "rules/campaign/world_map.h"

#include <strings.h>

#include <utility>

#include "code_shared/base/keyword.h"
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/navigation/mesh.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/text_reading.h"
#include "rules/campaign/world_map_setting.h"

namespace Logic::KS {

namespace world_map_detail {

using CIssueSink = CTextIssueSink<CLocationFileIssue>;

constexpr CBaseKeyword kTopLevelKeywords[] = {
    {"Sector", 0},
    {"end", -1},
};

// ReadSectors treats a negative lookup result as an unknown kind, so the kinds themselves must
// stay at 0 or above.
constexpr CBaseKeyword kKindKeywords[] = {
    {"City", CWorldMap::kKindCity},
    {"Country", CWorldMap::kKindCountry},
    {"end", -1},
};

enum : int32_t { kKeyArea, kKeyDoor, kKeyContainer };

constexpr CBaseKeyword kSettingsKeywords[] = {
    {"Area", kKeyArea},
    {"Door", kKeyDoor},
    {"Container", kKeyContainer},
    {"end", -1},
};

// A sector number and the smallest settings record: tag, version and an
// empty body's fixed part.
constexpr uint32_t kSmallestSettingBytes = 4 + 4 + 2;

// After the opening brace: the block's text without comments, the cursor
// past its closing brace. False (the text so far kept) when it never closes.
bool ReadBraces(CUtlScriptParser& parser, std::string& block) {
  // On failure the cursor is not advanced past a brace, and the caller still reads the values
  // gathered so far.
  if (!parser.ReadBlock(block, false)) return false;
  parser.Advance();
  return true;
}

// An optional braced block after a door or container number.
bool OpenOptionalBlock(CUtlScriptParser& parser) { return parser.SkipWhitespace(false) && ExpectTextChar(parser, '{'); }

// Cuts at the last slash of either sort first, so a dot in a folder name is not taken for an
// extension. Only the last dot counts: "levels\camp.old.map" gives "camp.old".
std::string FileNameWithoutExtension(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace world_map_detail

CWorldMap::CWorldMap(std::string configFolder, const std::string& prefix, CWorldEventLog* eventLog,
                     CNetwork* achievements, const CCatalogueFileSource& files)
    : CFileObject(FileTag::kWorldMap, FileVersion::kWorldMap), m_configFolder(std::move(configFolder)), m_files(files) {
  std::string text;
  const std::string sectorsPath = m_configFolder + prefix + "sectors.txt";
  if (m_files.ReadWholeFile(sectorsPath, text)) {
    ReadSectors(text);
  } else {
    m_issues.push_back({0, "cannot read " + sectorsPath});
  }

  // Emptied so that a failed read of the locations cannot hand the sectors text to the location
  // reader.
  text.clear();
  const std::string locationsPath = m_configFolder + prefix + "locations.txt";
  const bool locationsRead = m_files.ReadWholeFile(locationsPath, text);
  if (!locationsRead) m_issues.push_back({0, "cannot read " + locationsPath});
  // Created even when the file could not be read, because GetLocations, LoadBody and SaveBody
  // dereference the pointer without a check.
  m_locations = std::make_unique<CWorldLocations>(text, eventLog, achievements, &m_issues);
  // A text that reads but holds nothing leaves the map without a garrison
  // anywhere; say so rather than let the fights go missing.
  if (locationsRead && m_locations->GetLocations().empty()) {
    m_issues.push_back({0, locationsPath + " defines no location: the map has no town, mine or camp, nor a garrison"});
  }

  m_navMesh = CreateNavMesh(false, m_configFolder);
  std::string mesh;
  const std::string meshPath = m_configFolder + prefix + "worldnavmesh.nav";
  if (!m_files.ReadWholeFile(meshPath, mesh)) {
    m_issues.push_back({0, "cannot read " + meshPath});
  } else if (m_navMesh != nullptr) {
    // The stream is given the address of the string's bytes, so `mesh` has to stay unchanged until
    // Load returns.
    CBaseMemoryStreamIn stream(mesh.data(), static_cast<uint32_t>(mesh.size()), false, false);
    CBaseProgress progress;
    // Both tests are needed for the flag: Load must report success and the stream must not have
    // failed on the way. If either is missing, the mesh object stays but IsNavMeshLoaded returns
    // false.
    m_navMeshLoaded = m_navMesh->Load(stream, &progress) && !stream.HasFailed();
    if (!m_navMeshLoaded) m_issues.push_back({0, "cannot load the navigation mesh " + meshPath});
  }
}

CWorldMap::~CWorldMap() { DestroyNavMesh(m_navMesh); }

// Reads entries of the form: Sector number, kind, "name", then an optional settings block. An
// unknown kind or a missing name is noted, yet the sector is still stored. When a number occurs
// twice, the later entry replaces the sector, while its block is applied on top of the settings
// record the first one left.
void CWorldMap::ReadSectors(const std::string& text) {
  using namespace world_map_detail;
  CIssueSink sink(&m_issues);
  CUtlScriptParser parser(text);
  while (parser.SkipWhitespace(false)) {
    const int32_t line = parser.GetLine();
    if (parser.IsChar('/')) {
      if (!parser.SkipLine()) break;
      continue;
    }
    const ETextEntryStart start = BeginTextEntry(parser, kTopLevelKeywords, "Sector", sink);
    if (start == ETextEntryStart::kEnd) break;
    if (start == ETextEntryStart::kSkipped) continue;
    CSector sector;
    parser.ReadInt(sector.number);
    parser.SkipComma();
    std::string kind;
    parser.ReadIdentifier(kind);
    sector.kind = LookupKeyword(kind, kKindKeywords);
    if (sector.kind < 0) sink.Add(line, "unknown sector kind " + kind);
    parser.SkipComma();
    if (!parser.ReadQuotedString(sector.name)) sink.Add(line, "Sector without a quoted name");
    // Every sector gets a settings record, so that every sector level has
    // one; without a block it keeps the default area.
    std::unique_ptr<CWorldMapSetting>& setting = m_sectorSettings[sector.number];
    if (setting == nullptr) setting = std::make_unique<CWorldMapSetting>();
    std::string block;
    int32_t blockLine = 0;
    if (ReadTextEntryBlock(parser, line, "Sector " + sector.name, sink, block, blockLine)) {
      ReadSettingsText(block, blockLine, *setting, &m_issues);
    }
    // Taken only after the block was read, since an Area key in it changes the setting.
    // FindSectorAt tests this copy and not the record.
    sector.area = setting->GetArea();
    m_sectors[sector.number] = std::move(sector);
  }
}

// Works on any record and issue list, without touching a map object. A faulty entry is noted and
// reading goes on with the next word, so one mistake does not cost the rest of the block. A
// repeated Area replaces the earlier one.
void CWorldMap::ReadSettingsText(const std::string& text, int32_t firstLine, CWorldMapSetting& setting,
                                 std::vector<CLocationFileIssue>* issues) {
  using namespace world_map_detail;
  CIssueSink sink(issues);
  CUtlScriptParser parser(text);
  std::string word;
  int32_t line = firstLine;
  while (NextBlockWord(parser, firstLine, "settings", sink, word, line)) {
    const int32_t key = LookupKeyword(word, kSettingsKeywords);
    if (key == kKeyArea) {
      float values[4] = {};
      if (parser.ReadFloat(values[0]) && parser.ReadFloat(values[1]) && parser.ReadFloat(values[2]) &&
          parser.ReadFloat(values[3])) {
        // The text gives a corner and a size, the record keeps two corners: "10 20 30 40" becomes
        // 10, 20, 40, 60.
        setting.SetArea({values[0], values[1], values[0] + values[2], values[1] + values[3]});
      } else {
        sink.Add(line, "Area without four numbers");
      }
    } else if (key == kKeyDoor || key == kKeyContainer) {
      uint32_t number = 0;
      parser.ReadUInt(number);
      const auto index = static_cast<int32_t>(number);
      // Fetching the state creates the entry, so a door or container that is written without a
      // block is still known to the record, with default values.
      if (key == kKeyDoor) setting.GetDoorState(index);
      if (key == kKeyContainer) setting.GetContainerState(index);
      if (!OpenOptionalBlock(parser)) continue;
      std::string block;
      if (!ReadBraces(parser, block)) sink.Add(line, word + " without a closing }");
      // A second parser limited to the block's text keeps the value readers from running on into
      // the next key of the settings.
      CUtlScriptParser values(block);
      if (key == kKeyDoor) {
        CWorldMapSetting::ReadDoorValues(values, setting.GetDoorState(index));
      } else if (!CWorldMapSetting::ReadContainerItems(values, setting.GetContainerState(index).items)) {
        sink.Add(line, "Container " + std::to_string(number) + " has an amount without a comma after it");
      }
    } else {
      sink.Add(line, "unknown key " + word + " in settings");
    }
  }
}

const CWorldMap::CSector* CWorldMap::FindSector(int32_t number) const {
  const auto found = m_sectors.find(number);
  return found == m_sectors.end() ? nullptr : &found->second;
}

// The lower edges belong to a sector and the upper ones do not, so a point on a shared border has
// one owner: with areas 0 to 100 and 100 to 200, x = 100 falls in the second. Where areas overlap,
// the lowest sector number wins, and an area without width or height holds no point.
const CWorldMap::CSector* CWorldMap::FindSectorAt(const CMatVector2& point) const {
  for (const auto& [number, sector] : m_sectors) {
    const auto& a = sector.area;
    if (a[0] <= point.x && point.x < a[2] && a[1] <= point.y && point.y < a[3]) return &sector;
  }
  return nullptr;
}

// Compares without regard to case. If two sectors share a name, the lower number is returned, as
// the map is walked in number order.
std::optional<int32_t> CWorldMap::FindSectorByName(const std::string& name) const {
  for (const auto& [number, sector] : m_sectors) {
    if (strcasecmp(sector.name.c_str(), name.c_str()) == 0) return number;
  }
  return std::nullopt;
}

CWorldMapSetting* CWorldMap::GetSectorSetting(int32_t number) const {
  const auto found = m_sectorSettings.find(number);
  return found == m_sectorSettings.end() ? nullptr : found->second.get();
}

// The whole map name is compared with the sector names first; only without a match is it cut down
// to a file name. "levels\camp.map" thus leads to "map_camp.txt" unless a sector bears that full
// name.
CWorldMapSetting* CWorldMap::GetSettingForLevel(const std::string& mapName) {
  if (const std::optional<int32_t> number = FindSectorByName(mapName)) return GetSectorSetting(*number);
  return GetMapSetting(world_map_detail::FileNameWithoutExtension(mapName));
}

CWorldMapSetting* CWorldMap::GetMapSetting(const std::string& name) {
  // The entry is filled before the file is read, so a missing file is noted once and later calls
  // get the same default record. Names differing only in case are separate entries.
  std::unique_ptr<CWorldMapSetting>& setting = m_levelSettings[name];
  if (setting != nullptr) return setting.get();
  setting = std::make_unique<CWorldMapSetting>();
  std::string text;
  const std::string path = m_configFolder + "map_" + name + ".txt";
  if (m_files.ReadWholeFile(path, text)) {
    ReadSettingsText(text, 1, *setting, &m_issues);
  } else {
    m_issues.push_back({0, "cannot read " + path});
  }
  return setting.get();
}

bool CWorldMap::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  // The locations load in place; their state before is kept to put back
  // when a later part of the body fails.
  CBaseMemoryStreamOut before;
  if (!m_locations->Save(before)) return false;
  if (!m_locations->Load(stream)) return false;
  const auto restore = [&]() {
    CBaseMemoryStreamIn back(before.GetBuffer(), before.GetPosition(), false, false);
    m_locations->Load(back);
    return false;
  };
  uint32_t count = 0;
  // The smallest size of an entry lets the count be checked before it is used to reserve memory.
  if (!BaseStreamDetail::ReadStoredCount(stream, world_map_detail::kSmallestSettingBytes, count)) return restore();
  std::vector<std::pair<CWorldMapSetting*, CWorldMapSetting>> loaded;
  loaded.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t number = 0;
    StreamReadU32(stream, number);
    // Tested before the lookup, so that a number from a failed read never selects a sector.
    if (stream.HasFailed()) return restore();
    // A sector that "sectors.txt" does not define: the save belongs to
    // another map.
    CWorldMapSetting* target = GetSectorSetting(static_cast<int32_t>(number));
    if (target == nullptr) return restore();
    // Loading into a copy leaves the live record alone while later entries can still fail.
    CWorldMapSetting copy(*target);
    if (!copy.Load(stream)) return restore();
    loaded.emplace_back(target, std::move(copy));
  }
  // Reached once every entry has been read. The targets are still valid, because nothing in this
  // method adds or removes sector records.
  for (auto& [target, copy] : loaded) *target = std::move(copy);
  return true;
}

bool CWorldMap::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.Nested(m_locations->Save(stream));
  uint32_t count = 0;
  // The count must use the same test as the writing loop below, or LoadBody would read too many or
  // too few records.
  for (const auto& [number, setting] : m_sectorSettings) count += setting->IsPrepared() ? 1u : 0u;
  out.U32(count);
  for (const auto& [number, setting] : m_sectorSettings) {
    if (setting->IsPrepared()) out.I32(number).Nested(setting->Save(stream));
  }
  return out.Ok();
}

}  // namespace Logic::KS
