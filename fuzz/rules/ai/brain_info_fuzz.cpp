// Loads hostile 'brnf' records into a brain description; a refused record
// must leave the description as it was.
#include <cstdint>
#include <cstdlib>

#include "code_shared/base/memory_stream_in.h"
#include "rules/ai/brain_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Logic::KS::CBrainInfo info(nullptr, Logic::KS::CNPCGroupOrders(), Logic::KS::CBrainAssignment());
  info.WaypointIndex = 77;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  if (!info.Load(stream)) {
    if (info.WaypointIndex != 77 || !info.Current.Commands.empty()) std::abort();
    return 0;
  }
  if (info.Current.Commands.size() > Logic::KS::CBrainInfo::kMaxSavedCommands) std::abort();
  return 0;
}
