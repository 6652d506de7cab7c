// Feeds arbitrary bytes to the campaign's rule-text tables: water effects,
// move effects and dynamic decals, each reading the same text.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "engine/game/dynamic_decal_rules.h"
#include "engine/game/move_effects.h"
#include "engine/game/water_effects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  CBaseMemoryStreamIn water(data, static_cast<uint32_t>(size), false, false);
  Game::CWaterEffectTable waterTable(nullptr);
  // Load has to accept whatever bytes come in, so a refusal is itself a failure; the same holds
  // for the two tables below.
  if (!waterTable.Load(water)) __builtin_trap();
  for (uint32_t material = 0; material < 4; ++material) {
    // Materials 0 to 3 are asked for even if the text names none of them, and a trigger handed
    // back must carry both a condition and an action.
    for (const Game::CWaterEffectTrigger& trigger : waterTable.GetTriggers(material))
      if (trigger.condition == nullptr || trigger.action == nullptr) __builtin_trap();
  }
  // Each table reads the same bytes through its own stream, because a stream already read no
  // longer stands at the start.
  CBaseMemoryStreamIn decalsText(data, static_cast<uint32_t>(size), false, false);
  Game::Ground::DynamicDecal::CTemplates decals(nullptr);
  if (!decals.Load(decalsText)) __builtin_trap();
  CBaseMemoryStreamIn moves(data, static_cast<uint32_t>(size), false, false);
  // The move table is given a pointer to decals, so decals is declared first to outlive it and is
  // loaded before the moves are read.
  Game::CMoveEffectTable moveTable(nullptr, &decals);
  if (!moveTable.Load(moves)) __builtin_trap();
  for (int32_t type = 0; type < 4; ++type) {
    for (const Game::CMoveEffectTrigger& trigger : moveTable.GetTriggers(type))
      if (trigger.condition == nullptr || trigger.action == nullptr) __builtin_trap();
  }
  return 0;
}
