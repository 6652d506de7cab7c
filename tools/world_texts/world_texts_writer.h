#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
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

// The values of a settings text: a sector's block or a whole "map_" file.
struct MapSettingsText {
  struct Door {
    uint32_t number = 0;
    std::vector<int32_t> values;  // up to: open flag, lock, lock difficulty
  };
  struct Container {
    uint32_t number = 0;
    std::vector<std::pair<int32_t, int32_t>> items;  // item index, amount
  };
  bool hasArea = false;
  std::array<float, 4> area{};  // x y width height, as written
  std::vector<Door> doors;
  std::vector<Container> containers;
};

inline std::string WriteMapSettings(const MapSettingsText& settings, const std::string& indent = "") {
  std::string text;
  if (settings.hasArea) {
    text += indent + "Area";
    for (const float value : settings.area) text += " " + WriteWorldFloat(value);
    text += "\n";
  }
  for (const auto& door : settings.doors) {
    text += indent + "Door " + std::to_string(door.number);
    if (!door.values.empty()) {
      text += " {";
      for (const int32_t value : door.values) text += " " + std::to_string(value);
      text += " }";
    }
    text += "\n";
  }
  for (const auto& container : settings.containers) {
    text += indent + "Container " + std::to_string(container.number) + " {";
    for (size_t i = 0; i < container.items.size(); ++i) {
      text += (i == 0 ? " " : ", ") + std::to_string(container.items[i].first);
      if (container.items[i].second != 1) text += " " + std::to_string(container.items[i].second);
    }
    text += " }\n";
  }
  return text;
}

struct SectorFileEntry {
  int32_t number = 0;
  std::string kind = "Country";  // "City" or "Country"
  std::string name;
  MapSettingsText settings;
};

inline std::string WriteSectorsFile(const std::vector<SectorFileEntry>& entries) {
  std::string text = "// Sectors of the strategic map\n";
  for (const SectorFileEntry& entry : entries) {
    text += "Sector(" + std::to_string(entry.number) + ", " + entry.kind + ", " + QuoteWorldText(entry.name) +
            ")\n{\n" + WriteMapSettings(entry.settings, "    ") + "}\n";
  }
  return text;
}

inline std::string WriteLocationsFile(const std::vector<LocationFileEntry>& entries) {
  std::string text = "// Locations of the strategic map\n";
  for (const LocationFileEntry& entry : entries) text += WriteLocationEntry(entry);
  return text;
}

}  // namespace Kit
