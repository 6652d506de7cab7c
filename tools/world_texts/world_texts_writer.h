#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Writers of the strategic map's configuration texts for tests, fuzz seeds
// and demo content. Header-only: they need nothing but the standard library.
namespace Kit {

struct LocationFileEntry {
  std::string name;
  int32_t number = 0;
  int32_t sector = 0;
  std::vector<std::array<float, 4>> areas;  // x0 y0 x1 y1
  int32_t faction = 2;
  bool city = false;
  std::string function = "Housing";
  uint32_t income = 0;
  uint32_t militiaSlots = 0;
  uint32_t defenderSlots = 0;
  std::array<uint32_t, 5> defenders{};
  int32_t conquestAchievement = 0;  // one-based as written; 0 writes none
  // Further lines as they appear in the block ("Picture 3 1 2").
  std::vector<std::string> lines;
};

// Shortest text that reads back as the same float.
inline std::string WriteWorldFloat(float value) {
  char text[32];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(text, sizeof(text), "%.*g", precision, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// Either quote ends a name and there are no escapes, so names hold neither.
inline std::string QuoteWorldText(const std::string& text) { return '"' + text + '"'; }

inline std::string WriteLocationEntry(const LocationFileEntry& entry) {
  std::string text = "Location(" + QuoteWorldText(entry.name) + ", " + std::to_string(entry.number) + ", " +
                     std::to_string(entry.sector) + ")\n{\n";
  for (const auto& area : entry.areas) {
    text += "    Area";
    for (const float value : area) text += " " + WriteWorldFloat(value);
    text += "\n";
  }
  text += "    Faction " + std::to_string(entry.faction) + "\n";
  if (entry.city) text += "    City\n";
  text += "    Function " + entry.function + "\n";
  if (entry.income != 0) text += "    Income " + std::to_string(entry.income) + "\n";
  if (entry.militiaSlots != 0) text += "    MilSlots " + std::to_string(entry.militiaSlots) + "\n";
  if (entry.defenderSlots != 0) text += "    DefSlots " + std::to_string(entry.defenderSlots) + "\n";
  bool anyDefender = false;
  for (const uint32_t count : entry.defenders) anyDefender = anyDefender || count != 0;
  if (anyDefender) {
    text += "    Defenders";
    for (const uint32_t count : entry.defenders) text += " " + std::to_string(count);
    text += "\n";
  }
  if (entry.conquestAchievement != 0) {
    text += "    ConquestAchievement " + std::to_string(entry.conquestAchievement) + "\n";
  }
  for (const std::string& line : entry.lines) text += "    " + line + "\n";
  text += "}\n";
  return text;
}

inline std::string WriteLocationsFile(const std::vector<LocationFileEntry>& entries) {
  std::string text = "// Locations of the strategic map\n";
  for (const LocationFileEntry& entry : entries) text += WriteLocationEntry(entry);
  return text;
}

}  // namespace Kit
