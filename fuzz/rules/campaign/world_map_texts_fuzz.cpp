// Hostile "sectors.txt" and "map_" settings texts (the first byte chooses):
// every sector read is found by number, name and point, and the map's
// record saves, loads into the same map read again and saves the same bytes.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"

namespace world_map_texts_fuzz {

class CFiles : public Logic::KS::CCatalogueFileSource {
 public:
  bool ReadWholeFile(const std::string& path, std::string& text) const override {
    const auto found = files.find(path);
    if (found == files.end()) return false;
    text = found->second;
    return true;
  }
  std::map<std::string, std::string> files;
};

std::vector<uint8_t> Save(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  if (!object.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace world_map_texts_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace world_map_texts_fuzz;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  CFiles files;
  const bool sectors = (data[0] & 1) == 0;
  files.files["c\\main_sectors.txt"] = sectors ? text : "Sector(1, City, \"A\") { Area 0 0 10 10 }";
  files.files["c\\main_locations.txt"] = "Location('L', 1, 1) { Area 0 0 5 5 }";
  files.files["c\\map_x.txt"] = sectors ? "" : text;
  Logic::KS::CWorldMap map("c\\", "main_", nullptr, nullptr, files);
  for (const auto& [number, sector] : map.GetSectors()) {
    if (sector.number != number || map.GetSectorSetting(number) == nullptr) std::abort();
    if (!map.FindSectorByName(sector.name)) std::abort();
    map.FindSectorAt({sector.area[0], sector.area[1]});
    map.GetSettingForLevel(sector.name);
    // A prepared record is one the save holds.
    map.GetSectorSetting(number)->GetDoorState(1).open = true;
  }
  if (map.GetSettingForLevel("levels\\x.lvl") == nullptr) std::abort();
  Logic::KS::CCatalogue catalogue;
  for (const auto& [number, sector] : map.GetSectors()) map.GetSectorSetting(number)->PrepareContainers(catalogue);
  const std::vector<uint8_t> first = Save(map);
  Logic::KS::CWorldMap again("c\\", "main_", nullptr, nullptr, files);
  CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!again.Load(in) || Save(again) != first) std::abort();
  return 0;
}
