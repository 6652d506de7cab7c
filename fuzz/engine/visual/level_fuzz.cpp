// Feeds arbitrary bytes to the reader of a level's visual part.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "engine/visual/groups.h"
#include "engine/visual/level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CBaseProgress progress;
  Visual::CLevel level;
  const bool loaded = level.Load(stream, CMatVector3(0, 0, 0), 0.0f, 0, progress);
  // Success, a groups object and an empty error text must go together, so a refused level has no
  // groups and does give an error.
  if (loaded != (level.GetGroups() != nullptr) || loaded != level.GetError().empty()) __builtin_trap();
  // Progress steps opened while loading must be closed again, even when the load fails.
  if (progress.GetStepDepth() != 0) __builtin_trap();
  return 0;
}
