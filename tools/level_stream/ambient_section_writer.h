#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writer of a level's "Ambient sounds" section: templates of channels, then
// the instances placed in the level, for tests, fuzz seeds and the demo.
namespace Kit::LevelStream {

struct AmbientChannelRecord {
  uint32_t flags = 0;
  float volume = 0.5f;
  float minDistance = 1.0f;
  float maxDistance = 4.0f;
  float intervalMin = 1.0f;
  float intervalMax = 1.0f;
  uint8_t selection = 0;
  uint8_t position = 0;
  std::vector<std::pair<float, std::string>> entries;  // weight, sound file
};

struct AmbientTemplateRecord {
  std::string name;
  float radius = 5.0f;
  bool hasTag = false;
  uint32_t tag = 0;
  std::vector<AmbientChannelRecord> channels;
};

struct AmbientInstanceRecord {
  std::string name;
  std::string templateName;
  float position[3] = {0, 0, 0};
  float scale = 1.0f;
  uint32_t tag = 0;
};

class CByteWriter;

// One channel record (the reserved byte first), as a template holds it.
void WriteAmbientChannel(CByteWriter& w, const AmbientChannelRecord& c);

std::vector<uint8_t> WriteAmbientSection(const std::vector<AmbientTemplateRecord>& templates,
                                         const std::vector<AmbientInstanceRecord>& instances);

}  // namespace Kit::LevelStream
