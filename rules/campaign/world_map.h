#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "code_shared/math/vector2.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/world_locations.h"

class CNavMesh;
class CUtlScriptParser;

namespace Logic::KS {

class CCatalogueFileSource;
class CNetwork;
class CWorldEventLog;
class CWorldMapSetting;

// The strategic map of a campaign: the sectors of "sectors.txt" with their
// settings records, settings of other levels read on demand from "map_"
// files, the locations and the world navigation mesh. Saved as the record
// `wmap`, version 1: the locations record, then the settings records of the
// sectors whose level was set up, by sector number.
class CWorldMap : public CFileObject {
 public:
  static constexpr int32_t kKindCity = 0;
  static constexpr int32_t kKindCountry = 1;

  struct CSector {
    int32_t number = 0;
    int32_t kind = -1;
    std::string name;
    std::array<float, 4> area{};  // x0, y0, x1, y1
  };

  // `configFolder` ends with a backslash ("...\configs\"); `prefix` names
  // the campaign ("main_"). The file source, event log and achievements are
  // the world's and outlive the map. Files that cannot be read are noted in
  // the issues and leave their part empty.
  CWorldMap(std::string configFolder, const std::string& prefix, CWorldEventLog* eventLog, CNetwork* achievements,
            const CCatalogueFileSource& files);
  ~CWorldMap() override;

  const CSector* FindSector(int32_t number) const;
  const CSector* FindSectorAt(const CMatVector2& point) const;
  std::optional<int32_t> FindSectorByName(const std::string& name) const;
  // The settings of the level with this map name: its sector's, or those of
  // the "map_" file named after the path's file name.
  CWorldMapSetting* GetSettingForLevel(const std::string& mapName);
  CWorldMapSetting* GetMapSetting(const std::string& name);
  CWorldMapSetting* GetSectorSetting(int32_t number) const;

  const std::map<int32_t, CSector>& GetSectors() const { return m_sectors; }
  CWorldLocations& GetLocations() { return *m_locations; }
  const CWorldLocations& GetLocations() const { return *m_locations; }
  // Null when the mesh could not be created.
  CNavMesh* GetNavMesh() const { return m_navMesh; }
  bool IsNavMeshLoaded() const { return m_navMeshLoaded; }
  const std::vector<CLocationFileIssue>& GetIssues() const { return m_issues; }

  // Reads a settings text (a sector block or a whole "map_" file) into the
  // record; `firstLine` numbers the issues.
  static void ReadSettingsText(const std::string& text, int32_t firstLine, CWorldMapSetting& setting,
                               std::vector<CLocationFileIssue>* issues);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  void ReadSectors(const std::string& text);

  std::string m_configFolder;
  const CCatalogueFileSource& m_files;
  std::vector<CLocationFileIssue> m_issues;
  std::unique_ptr<CWorldLocations> m_locations;
  CNavMesh* m_navMesh = nullptr;
  bool m_navMeshLoaded = false;
  std::map<int32_t, CSector> m_sectors;
  std::map<int32_t, std::unique_ptr<CWorldMapSetting>> m_sectorSettings;
  std::map<std::string, std::unique_ptr<CWorldMapSetting>> m_levelSettings;
};

}  // namespace Logic::KS
