/*
 * Returns sector and map settings texts as seeds, each behind a character that tells the target
 * which of the two it is.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/world_texts/world_texts_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::MapSettingsText settings;
  settings.hasArea = true;
  settings.area = {0, 0, 100, 100};
  settings.doors = {{1, {0, 2, 30}}, {2, {1}}};
  settings.containers = {{3, {{10, 2}, {11, 1}}}};
  Kit::SectorFileEntry sector;
  sector.number = 4;
  sector.kind = "City";
  sector.name = "Town";
  sector.settings = settings;
  Kit::SectorFileEntry hills;
  hills.number = 5;
  hills.name = "Hills";
  // The target tests the low bit of the first byte: '0' is 0x30, an even value, and selects
  // sectors, while '1' is 0x31 and selects map settings.
  const std::vector<std::string> texts = {
      "0" + Kit::WriteSectorsFile({sector, hills}),
      "1" + Kit::WriteMapSettings(settings),
      "0/* x\nSector(2 Town 'a') {Container 1 { 12 3 4, 5 }}\nSector 3\n",
      "1Door 7 { 1 5 } } , Container 2 { , 4\n",
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
