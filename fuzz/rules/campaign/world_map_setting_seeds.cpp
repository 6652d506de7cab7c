/*
 * Saves sector records with zero, one and three entries of each kind and returns them as seeds,
 * each behind a zero byte that the target reads as an unswapped stream.
 */
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/world_map_setting.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t entries : {0, 1, 3}) {
    Logic::KS::CWorldMapSetting setting;
    setting.SetArea({1.0f, 2.0f, 3.0f, 4.0f});
    for (int32_t i = 0; i < entries; ++i) {
      // For i = 1 this is door 2 with {true, false, 1, 51}.
      setting.GetDoorState(i + 1) = {true, i % 2 == 0, i, 50 + i};
      setting.GetSpotUsed(i + 1) = i % 2 == 1;
      Logic::KS::CItemSlot slot;
      slot.itemIndex = static_cast<int16_t>(10 + i);
      slot.amount = static_cast<int16_t>(i + 1);
      // Container 100 + i gets i + 1 copies of the slot: 102 holds three, each with item 12 and
      // amount 3.
      setting.GetContainerState(100 + i).items.assign(static_cast<size_t>(i + 1), slot);
      setting.GetLooseContainers().push_back({CMatVector3(1, 2, 3), {slot}, 4, true});
      setting.GetMines().push_back({CMatVector3(4, 5, 6), false, i});
    }
    CBaseMemoryStreamOut out;
    setting.Save(out);
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    seeds.push_back(seed);
  }
  return seeds;
}
