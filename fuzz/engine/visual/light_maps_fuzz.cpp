// Feeds arbitrary bytes to the light-map block reader, then queues every
// entry and takes the block down while the workers may still be at it.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "engine/visual/light_maps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  Visual::CLightMaps maps(stream);
  if (maps.GetEntries().size() > maps.GetEntryCount()) __builtin_trap();
  maps.RequestNear(CMatVector3(0, 0, 0), 1e30f);
  return 0;
}
