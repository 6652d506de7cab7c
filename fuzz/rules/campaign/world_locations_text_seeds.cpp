/*
 * Returns four location texts as byte seeds, two from the kit's writer and two irregular ones
 * written by hand.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/world_texts/world_texts_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::LocationFileEntry town;
  town.name = "Town";
  town.number = 1;
  town.sector = 2;
  town.areas = {{0, 0, 100, 50}, {100, 0, 120, 20}};
  town.city = true;
  town.faction = 0;
  town.income = 500;
  town.defenders = {1, 2, 0, 0, 1};
  town.conquestAchievement = 4;
  town.lines = {"Picture 3 1 2", "Description 40"};
  // Only name, number and function are set and the rest keeps the entry's defaults, so the first
  // text pairs a full entry with a sparse one, and the second holds the sparse one alone.
  Kit::LocationFileEntry mine;
  mine.name = "Mine";
  mine.number = 2;
  mine.function = "Mine";
  std::vector<std::string> texts = {
      Kit::WriteLocationsFile({town, mine}),
      Kit::WriteLocationsFile({mine}),
      "Location('x', 1, 1) { /* c */ Area 1 2 3 4 Faction\n",
      "Location(\"y\" 5 6)\nLocation\nBogus\n",
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
