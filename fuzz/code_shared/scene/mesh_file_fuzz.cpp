// "meshfile" chunks on their own: parts, materials, the shadow mesh with its
// edge list and face data, and the part names.

#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/mesh.h"
#include "code_shared/scene/mesh_file.h"
#include "fuzz/code_shared/display/fuzz_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (OpenFuzzDisplay() == nullptr || size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CDspMeshFile meshFile(stream);
  if (CDspStaticMesh* shadow = meshFile.GetShadowMesh()) {
    CDspMeshGeometry geometry;
    shadow->ExtractGeometry(geometry);
    CDspArray<CDspSkinRecord, true> blend;
    shadow->ExtractBlendData(blend);
  }
  return 0;
}
