/*
 * Saves an empty and a busy brain description as seeds, then derives a third from the busy one by
 * patching its version byte.
 */
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "rules/ai/brain_info.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  const auto save = [&seeds](Logic::KS::CBrainInfo& info) {
    CBaseMemoryStreamOut out;
    info.Save(out);
    // The write position marks the end of the record, so spare room in the buffer stays out of the
    // seed.
    seeds.emplace_back(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  };
  Logic::KS::CBrainInfo empty(nullptr, Logic::KS::CNPCGroupOrders(), Logic::KS::CBrainAssignment());
  save(empty);
  Logic::KS::CBrainInfo busy = empty;
  busy.WaypointIndex = 4;
  busy.Current = Logic::KS::CBehaviour(8, Logic::KS::BehaviourId::kTakeAttackPos);
  busy.Current.Priority = 4;
  busy.Current.Commands = {Logic::KS::CPlayerCommand::MakeTakeStance(1),
                           Logic::KS::CPlayerCommand::MakeGoto(CMatVector3(10, 0, 20), 0, 1.5f),
                           Logic::KS::CPlayerCommand::MakeRotateTo(CMatVector3(50, 0, 60), CMatVector3())};
  save(busy);
  // The last seed is the busy record, so the patched copy still holds the value that version 1
  // does not read.
  std::vector<uint8_t> old = seeds.back();
  old[4] = 1;  // version 1 reads one value less
  seeds.push_back(old);
  return seeds;
}
