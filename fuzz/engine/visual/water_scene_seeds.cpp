/*
 * Writes one "Water Scene" section for each of the versions 1 to 4, with two water records in
 * each.
 */
#include <cstdint>
#include <vector>

#include "tools/visual_sections/visual_section_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t version : {1, 2, 3, 4}) {
    VisualSections::WaterScene section;
    section.version = version;
    VisualSections::WaterRecord record;
    record.templateId = 1;
    record.cellsA = 4;
    record.cellsB = 3;
    record.cellSize = 2.0f;
    // Runs one ahead of the section version, from 2 to 5.
    record.waterVersion = static_cast<uint8_t>(version + 1);
    section.records = {record, record};
    // The records start as copies; the second gets its own key and the other template.
    section.records[1].key = 7;
    section.records[1].templateId = 2;
    section.environment = {1, 2, 3, 4};
    LevelStream::CByteWriter out;
    VisualSections::WriteWaterScene(out, section);
    seeds.push_back(out.TakeBytes());
  }
  return seeds;
}
