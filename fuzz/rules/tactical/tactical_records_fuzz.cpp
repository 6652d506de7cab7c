// Loads hostile 'pctl' records into a control that already holds a command,
// or 'cply' records into a new character: a refused record must leave the
// control as it was, an accepted one must keep the queue's limit and write
// the same bytes after a second round trip. The first input byte sets the
// stream's swap flag (bit 0) and picks the record (bit 1: 'cply').
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace tactical_records_fuzz {

std::vector<uint8_t> SaveRecord(Logic::KS::CFileObject& record) {
  CBaseMemoryStreamOut out;
  if (!record.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

void LoadCharacter(tactical_test::CProbeWorld& probes, const uint8_t* data, size_t size, bool swap) {
  Logic::KS::CCharacterDefinition definition("fuzzed", 1);
  Logic::KS::CWorldCharacter character(1, definition, probes.world.catalogue, nullptr, probes.world.random, nullptr);
  CBaseMemoryStreamIn in(data, static_cast<uint32_t>(size), false, swap);
  Logic::KS::CTacticalCharacter body({}, 0.0f, *probes.world.combat, nullptr, character, nullptr, &in);
  if (!body.IsLoaded()) {
    if (body.GetStance() != 2 || !body.GetAttackers().empty() || !body.GetMakeWay().GetApproaches().empty()) {
      std::abort();
    }
    return;
  }
  const std::vector<uint8_t> first = SaveRecord(body);
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  Logic::KS::CTacticalCharacter copy({}, 0.0f, *probes.world.combat, nullptr, character, nullptr, &again);
  if (!copy.IsLoaded() || SaveRecord(copy) != first) std::abort();
  // The loaded character keeps running.
  for (int i = 0; i < 3; ++i) copy.Update(0.1f, *probes.world.combat);
}

}  // namespace tactical_records_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  tactical_test::CProbeWorld probes;
  if ((data[0] & 2) != 0) {
    tactical_records_fuzz::LoadCharacter(probes, data + 1, size - 1, (data[0] & 1) != 0);
    return 0;
  }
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
