// Feeds arbitrary bytes to the "Water Scene" section reader, with water
// kinds 1 and 2 known.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/mesh_grid.h"
#include "engine/visual/water_scene.h"
#include "engine/visual/water_templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The limit of 1 MiB also keeps the cast of the size to 32 bits lossless.
  if (size > (1u << 20)) return 0;
  Visual::CWaterTemplates templates("configs\\water\\", 50.0f);
  for (uint16_t id : {uint16_t{1}, uint16_t{2}}) {
    // Each template is built from a stream of no bytes, so only the scene depends on the input.
    CBaseMemoryStreamIn empty(nullptr, 0, false, false);
    templates.Add(id, std::make_unique<CMtlWaterTemplate>(empty), "kind", "kind.txt");
  }
  CDspMeshGrids grids(256 * 256, 1);
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  // The constructor gives no result to test, so both queries below run whatever the bytes held.
  Visual::CWaterScene scene(templates, grids, stream, 0);
  CMatTransform at;
  at.SetIdentity();
  Visual::CWaterSurfaceHit hit;
  // What the queries find is ignored; they only have to finish.
  scene.FindWaterSurface(CMatBoundingBox(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1)), at, hit);
  Visual::CWaterInstance* found = nullptr;
  scene.QueryInstance(CMatSphere(CMatVector3(), 10.0f), found);
  return 0;
}
