/*
 * Writes ambient sections as seeds: a full one with two templates and three instances, one with a
 * template but no instance, and one with an instance but no template.
 */
#include <cstdint>
#include <vector>

#include "tools/level_stream/ambient_section_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace Kit::LevelStream;
  AmbientChannelRecord weighted;
  weighted.entries = {{1.0f, "bird1.wav"}, {3.0f, "bird2.wav"}};
  weighted.intervalMin = 0.5f;
  weighted.position = 1;
  // Starts as a copy, so the entries and the 0.5 minimum interval carry over and only selection,
  // position and flags differ.
  AmbientChannelRecord inTurn = weighted;
  inTurn.selection = 2;
  inTurn.position = 2;
  inTurn.flags = 1;
  AmbientChannelRecord keepOne = weighted;
  keepOne.selection = 3;
  AmbientChannelRecord playlist;
  playlist.intervalMin = 0.0f;
  playlist.intervalMax = 0.0f;
  playlist.entries = {{1.0f, "wind1.mp3"}, {1.0f, "wind2.mp3"}};
  const AmbientTemplateRecord birds{"Birds", 5.0f, false, 0, {weighted, inTurn, keepOne}};
  const AmbientTemplateRecord wind{"Wind", 8.0f, true, 77, {playlist}};
  AmbientInstanceRecord grove{"grove", "Birds", {1, 2, 3}, 2.0f, 11};
  AmbientInstanceRecord pass{"pass", "Wind", {-4, 0, 9}, 0.5f, 0};
  // No template is called "Missing", so this instance's reference cannot be resolved.
  AmbientInstanceRecord stray{"stray", "Missing", {0, 0, 0}, 1.0f, 0};
  return {WriteAmbientSection({birds, wind}, {grove, pass, stray}), WriteAmbientSection({birds}, {}),
          WriteAmbientSection({}, {grove})};
}
