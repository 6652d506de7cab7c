#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writers of the water texts: a water template (keyword lines) and a level's
// water configuration (id, display name, template file per entry).
namespace Kit::Water {

struct TemplateLine {
  std::string keyword;
  std::vector<float> values;
};

struct Template {
  // Texture index 0 and 1 file names; empty ones are not written.
  std::array<std::string, 2> textures;
  std::vector<TemplateLine> lines;
};

// "Texture <i> "<name>"" lines, then one line per keyword with its values.
std::string WriteTemplate(const Template& text);

struct ConfigEntry {
  int32_t id = 0;
  std::string name;
  std::string file;
};

std::string WriteConfig(const std::vector<ConfigEntry>& entries);

}  // namespace Kit::Water
