/*
 * Builds two texts in the perception settings format, one regular from the kit's writer and one
 * with irregular raw lines, and returns them as bytes.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/perception/perception_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::string> texts;
  Kit::Perception::CWriter full;
  full.Comment("stimulus weights in percent");
  // Kind 0 writes -20 and kind 17 writes 99, so both signs occur.
  for (int32_t kind = 0; kind < 18; ++kind) full.Noise(kind * 7 - 20);
  texts.push_back(full.Text());
  Kit::Perception::CWriter odd;
  odd.Noise(25).Raw("noise ( loud )\nVolume(3)\nNoise 4\n/* x */ Noise(-10)\n(5)\nNoise(6)\n");
  texts.push_back(odd.Text());
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
