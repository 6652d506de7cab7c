// Loads hostile 'pctl' records into a control that already holds a command:
// a refused record must leave it as it was, an accepted one must hold no
// more than the queue's limit and write the same bytes after a second round
// trip. The first input byte sets the stream's swap flag.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/tactical/player_control_queue.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace tactical_records_fuzz {

std::vector<uint8_t> SaveRecord(Logic::KS::CFileObject& record) {
  CBaseMemoryStreamOut out;
  if (!record.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace tactical_records_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  tactical_test::CProbeWorld probes;
  tactical_test::CProbePlayer& player = probes.Add(1, 0, {});
  Logic::KS::CPlayerControlQueue control(&player, probes.world.combat.get(), false);
  control.QueueWait(1.0f);
  const std::vector<uint8_t> before = tactical_records_fuzz::SaveRecord(control);

  CBaseMemoryStreamIn in(data + 1, static_cast<uint32_t>(size - 1), false, (data[0] & 1) != 0);
  if (!control.Load(in)) {
    if (tactical_records_fuzz::SaveRecord(control) != before || player.actionsSet != 0) std::abort();
    return 0;
  }
  if (Logic::KS::CountQueueEntries(control.GetQueue()) > Logic::KS::CPlayerControlQueue::kMaxEntries) std::abort();
  const std::vector<uint8_t> first = tactical_records_fuzz::SaveRecord(control);
  tactical_test::CProbePlayer& other = probes.Add(2, 0, {});
  Logic::KS::CPlayerControlQueue copy(&other, probes.world.combat.get(), false);
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!copy.Load(again)) std::abort();
  if (tactical_records_fuzz::SaveRecord(copy) != first) std::abort();
  // The loaded queue keeps running.
  for (int i = 0; i < 3; ++i) copy.Update(0.1f, *probes.world.combat);
  return 0;
}
