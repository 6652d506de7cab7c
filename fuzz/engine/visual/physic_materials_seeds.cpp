/*
 * Writes two material texts as starting inputs, one well formed with both kinds of comment and one
 * with faulty lines.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/physic_materials/physic_materials_writer.h"

using namespace Kit::PhysicMaterials;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  CWriter full;
  full.Comment("user value, name, frictions, restitution, six flags")
      .Add({1, "ground", 0.8f, 0.6f, 0.0f, {1, 0, 0, 0, 0, 0}})
      .Add({2, "wood", 0.6f, 0.4f, 0.2f, {1, 0, 0, 1, 0, 1}})
      .Add({3, "glass", 0.3f, 0.2f, 0.1f, {0, 1, 1, 0, 1, 0}})
      .Raw("/* block */ 4 'metal' 0.4 0.3 0.1 0 0 0 0 0 0 // tail\n");
  CWriter broken;
  // The first line ends too early, the second has an empty name, and the third has a negative
  // number and a quote that never closes.
  broken.Raw("5 'short' 1 1\n6 '' 1 1 0 0 0 0 0 0 0\n-7 \"open 1 2 3");
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : {full.Text(), broken.Text()}) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
