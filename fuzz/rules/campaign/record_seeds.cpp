/*
 * Saves three holders, with zero, one and three entries, and returns each record's bytes as a
 * seed.
 */
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "fuzz/rules/campaign/fuzz_records.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t entries : {0u, 1u, 3u}) {
    FuzzRecords::CHolder holder;
    holder.time = Logic::KS::CGameTime(Logic::KS::CGameTime::kCampaignStart + entries);
    holder.name = entries == 0 ? "" : "campaign";
    holder.entries.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) {
      // Three entries get the values -1, 0 and 1, so a negative number is saved too.
      holder.entries[i].value = static_cast<int32_t>(i) - 1;
      holder.entries[i].label = u"slot";
    }
    CBaseMemoryStreamOut out;
    holder.Save(out);
    // No flag byte goes in front, because the target loads the record from byte 0.
    seeds.emplace_back(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  }
  return seeds;
}
