/*
 * Writes bone files as seeds: an empty one, one with bones, actors and nodes filled in, and that
 * one with its end missing.
 */
#include <cstdint>
#include <vector>

#include "tools/bone_map/bone_map_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace Kit::BoneMap;
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(Write(BoneFile{}));
  BoneFile file;
  file.bones.resize(3);
  file.bones[0].influences.push_back({0, 0.5f, 0.0f});
  file.bones[0].influences.push_back({1, 0.5f, 0.0f});
  // One actor record per version, so a single file takes the reader through all three.
  for (uint32_t version : {1u, 2u, 3u}) {
    ActorRecord actor;
    actor.version = version;
    actor.influences.push_back({1, 0, 0, 0, 1.0f});
    actor.influences.push_back({2, 1, 0, 0, 0.5f});
    file.actors.push_back(actor);
  }
  Node node;
  node.pairs[0] = 1;
  file.nodes[0] = node;
  file.nodes[1] = node;
  seeds.push_back(Write(file));
  std::vector<uint8_t> cut = seeds.back();
  cut.resize(cut.size() - 7);
  seeds.push_back(cut);
  return seeds;
}
