// Loads hostile `wsst` records into a sector record that already holds
// entries: a refused record must leave it as it was, an accepted one must
// write bytes that load again into the same bytes. The first input byte
// sets the stream's swap flag.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/world_map_setting.h"

namespace world_map_setting_fuzz {

std::vector<uint8_t> SaveSetting(Logic::KS::CWorldMapSetting& setting) {
  CBaseMemoryStreamOut out;
  if (!setting.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace world_map_setting_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Logic::KS::CWorldMapSetting setting;
  setting.GetDoorState(4).open = true;
  setting.GetContainerState(2).items.resize(3);
  setting.GetMines().push_back({});
  const std::vector<uint8_t> before = world_map_setting_fuzz::SaveSetting(setting);

  CBaseMemoryStreamIn in(data + 1, static_cast<uint32_t>(size - 1), false, (data[0] & 1) != 0);
  if (!setting.Load(in)) {
    if (world_map_setting_fuzz::SaveSetting(setting) != before || setting.IsPrepared()) std::abort();
    return 0;
  }
  if (!setting.IsPrepared()) std::abort();
  const std::vector<uint8_t> first = world_map_setting_fuzz::SaveSetting(setting);
  Logic::KS::CWorldMapSetting copy;
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!copy.Load(again)) std::abort();
  if (world_map_setting_fuzz::SaveSetting(copy) != first) std::abort();
  return 0;
}
