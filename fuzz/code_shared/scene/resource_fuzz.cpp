// Chunk files as the resource loader meets them: the directory, every chunk
// the loader reads, the CPU caches, and a walk over the whole tree.

#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/scene/chunk_directory.h"
#include "code_shared/scene/geo_mesh.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/skin_info.h"
#include "fuzz/code_shared/display/fuzz_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (OpenFuzzDisplay() == nullptr || size > (1u << 20)) return 0;
  {
    CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
    CScnChunkDirectory directory(stream);
    for (uint32_t flags : {0u, 1u, 2u, 3u, 5u, 7u}) {
      CScnChunkIterator walk(directory, "", flags);
      for (uint32_t steps = 0; steps < 4096 && walk.Next(); ++steps) walk.Find("a/b//c");
    }
  }
  CScnResource resource("fuzz.fknc", 0, data, static_cast<uint32_t>(size));
  resource.GetCpuGeometry();
  CScnGeoMesh* geometry = nullptr;
  CScnSkinInfo* skinning = nullptr;
  resource.GetCpuSkinnedGeometry(geometry, skinning);
  return 0;
}
