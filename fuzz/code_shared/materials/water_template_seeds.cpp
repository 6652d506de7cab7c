/*
 * Provides three text inputs for the water template reader: a template with eight different lines,
 * a single line and an empty text.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/water/water_text_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::Water::Template full;
  full.textures = {"water\\normals.dds", "water\\foam.dds"};
  full.lines = {{"Wave", {2, 120, 341, 24.8f}},
                {"Ripple", {1, 65, 90, 3.9f}},
                {"Color", {0.1f, 0.2f, 0.3f, 0.5f}},
                {"FadeDeep", {70}},
                {"Foam", {-1.2f, 0.5f, 0.5f, 0.75f, 0.75f}},
                {"Flags", {3}},
                {"Fresnel", {0.1f, 0.6f, 1.5f}},
                {"YOffset", {2}}};
  std::vector<std::vector<uint8_t>> seeds;
  // The last two strings bypass the writer, so the reader also meets a line with no line end and
  // zero bytes of input.
  for (const std::string& text : {Kit::Water::WriteTemplate(full), std::string("YOffset 2"), std::string()})
    seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
