/*
 * Writes two "VolumeFX" sections as seeds: one with nothing in it, and one with five templates and
 * six instances. A single section object serves both, so the empty one has to be written before
 * the loop fills it.
 */
#include <cstdint>
#include <vector>

#include "tools/visual_sections/visual_section_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  VisualSections::VolumeFX section;
  LevelStream::CByteWriter empty;
  VisualSections::WriteVolumeFX(empty, section);
  seeds.push_back(empty.TakeBytes());
  const uint16_t codes[] = {0x434D, 0x5432, 0x5646, 0x5859};
  for (uint8_t kind = 0; kind < 5; ++kind) {
    VisualSections::VolumeFXTemplate templ;
    templ.name = "kind" + std::to_string(kind);
    // Four codes serve five kinds, so kind 4 wraps round to the first code.
    templ.typeCode = codes[kind % 4];
    templ.slicing = kind;
    templ.slices = static_cast<uint16_t>(kind + 1);
    templ.layerMask = 5;
    templ.vectors = {{1, 0.5f, 0}, {20, 0, 20}};
    templ.scalars = {0.1f, 0.75f};
    templ.words = {kind};
    templ.strings = {"main.dds"};
    section.templates.push_back(templ);
    VisualSections::VolumeFXInstance box;
    box.templateName = templ.name;
    box.id = kind;
    box.name = "box";
    box.size = {2, 3, 4};
    section.instances.push_back(box);
  }
  section.instances.push_back(section.instances.front());
  // The sixth box copies the first but names a template the section doesn't hold.
  section.instances.back().templateName = "missing";
  LevelStream::CByteWriter out;
  VisualSections::WriteVolumeFX(out, section);
  seeds.push_back(out.TakeBytes());
  return seeds;
}
