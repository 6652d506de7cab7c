/*
 * Builds five seeds for the tactical records: three saved control queues behind byte 0 and two
 * saved characters behind byte 2, as the fuzz target tests bit 1 to tell them apart.
 */
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t queued : {0, 2, 8}) {
    tactical_test::CProbeWorld probes;
    tactical_test::CProbePlayer& player = probes.Add(1, 0, {});
    Logic::KS::CPlayerControlQueue control(&player, probes.world.combat.get(), false);
    control.QueueGoto({1.0f, 0.0f, 2.0f}, 1, 1.5f);
    control.Update(0.1f, *probes.world.combat);
    // Append mode goes on only after the goto has been queued and updated once, so the attacks
    // below are queued with a command already given.
    control.SetAppendMode(true);
    for (int32_t i = 0; i < queued; ++i) control.QueueAttackPlayer(i % 3, i);
    CBaseMemoryStreamOut out;
    control.Save(out);
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    seeds.push_back(seed);
  }
  // With 0 entries the body is saved as constructed; with 3 it gets effects with second argument
  // 10 to 12, charges 50 to 52 and approaches 20 to 22.
  for (int32_t entries : {0, 3}) {
    tactical_test::CProbeWorld probes;
    Logic::KS::CCharacterDefinition definition("seed", 0);
    Logic::KS::CWorldCharacter character(1, definition, probes.world.catalogue, nullptr, probes.world.random, nullptr);
    Logic::KS::CTacticalCharacter body({}, 0.0f, *probes.world.combat, nullptr, character, nullptr, nullptr);
    for (int32_t i = 0; i < entries; ++i) {
      body.ApplyEffect(2, 10 + i, 0.0f);
      body.GetPlantedCharges().push_back(static_cast<uint32_t>(50 + i));
      body.GetMakeWay().AddApproach(static_cast<uint32_t>(20 + i), {1.0f, 0.0f, 0.0f});
    }
    CBaseMemoryStreamOut out;
    body.Save(out);
    // The value 2 sets bit 1 and leaves bit 0, the swap flag, clear.
    std::vector<uint8_t> seed{2};
    seed.insert(seed.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    seeds.push_back(seed);
  }
  return seeds;
}
