// Feeds arbitrary bytes to the navigation mesh loader and, when they load,
// runs a few queries over the result.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) {
    return 0;
  }
  CBaseMemoryStreamIn stream(data, uint32_t(size), false, false);
  CNavMeshRECAST mesh("fuzz");
  if (!mesh.Load(stream, nullptr)) {
    return 0;
  }
  CMatVector3 min;
  CMatVector3 max;
  mesh.GetBounds(min, max);
  CNavPath path(min, max);
  mesh.FindPath(path, 7);
  float fraction = 0.0f;
  mesh.Raycast(max, min, fraction, 7);
  std::vector<CNavPolyCircleEntry> found;
  mesh.FindPolysAroundCircle(found, (min + max) * 0.5f, 50.0f, 7, false);
  for (const CNavPolyCircleEntry& entry : found) {
    float height = 0.0f;
    mesh.GetPolyHeight(entry.ref, entry.entry, height);
    mesh.GetOffMeshConnectionUserId(entry.ref);
  }
  return 0;
}
