// Feeds arbitrary bytes to the groups section reader, then resolves the
// groups without a scene or terrain and looks them up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "engine/visual/groups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  Visual::CGroups groups(stream);
  if (!groups.IsValid()) return 0;
  groups.Resolve(nullptr, nullptr);
  if (groups.GetGroups().size() != groups.GetRecords().size()) __builtin_trap();
  std::vector<Visual::CGroup*> found;
  groups.CollectByPrefix("building", found);
  for (Visual::CGroup* group : found) group->SetHidden(true);
  return 0;
}
