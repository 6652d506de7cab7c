#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "rules/tactical/player_control_queue.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t queued : {0, 2, 8}) {
    tactical_test::CProbeWorld probes;
    tactical_test::CProbePlayer& player = probes.Add(1, 0, {});
    Logic::KS::CPlayerControlQueue control(&player, probes.world.combat.get(), false);
    control.QueueGoto({1.0f, 0.0f, 2.0f}, 1, 1.5f);
    control.Update(0.1f, *probes.world.combat);
    control.SetAppendMode(true);
    for (int32_t i = 0; i < queued; ++i) control.QueueAttackPlayer(i % 3, i);
    CBaseMemoryStreamOut out;
    control.Save(out);
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    seeds.push_back(seed);
  }
  return seeds;
}
