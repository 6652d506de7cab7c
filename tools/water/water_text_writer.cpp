/*
 * Formats water templates and configuration entries as text in memory, one line per item.
 */
#include "tools/water/water_text_writer.h"

#include <sstream>

namespace Kit::Water {

std::string WriteTemplate(const Template& text) {
  std::ostringstream out;
  // The number is the slot, not a running count: with slot 0 empty, the first line written is for
  // Texture 1.
  for (size_t i = 0; i < text.textures.size(); ++i)
    if (!text.textures[i].empty()) out << "Texture " << i << " \"" << text.textures[i] << "\"\n";
  for (const TemplateLine& line : text.lines) {
    out << line.keyword;
    // Default stream formatting keeps six significant digits: 0.1234567 becomes 0.123457.
    for (float value : line.values) out << ' ' << value;
    out << '\n';
  }
  return out.str();
}

std::string WriteConfig(const std::vector<ConfigEntry>& entries) {
  std::ostringstream out;
  for (const ConfigEntry& entry : entries) out << entry.id << " \"" << entry.name << "\" \"" << entry.file << "\"\n";
  return out.str();
}

}  // namespace Kit::Water
