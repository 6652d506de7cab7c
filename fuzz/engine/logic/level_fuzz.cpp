// The logic part of a level file, as the level loader meets it, followed by
// the queries the game runs on a loaded level.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "engine/logic/detour_nav_mesh.h"
#include "engine/logic/level.h"
#include "engine/logic/level_nav_mesh.h"
#include "engine/logic/object.h"
#include "engine/logic/path.h"
#include "tests/engine/logic/blob_nav_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  // The first byte picks the byte order, so both typed-read paths are
  // covered, and the mesh: the program's Detour mesh or the light stand-in,
  // which lets mutations reach the objects and paths behind any mesh data.
  const bool swap = size > 0 && (data[0] & 0x80) != 0;
  const bool detour = size > 0 && (data[0] & 0x40) != 0;
  std::unique_ptr<Logic::CLevelNavMesh> mesh =
      detour ? Logic::CreateDetourLevelNavMesh(false, "fuzz") : logic_test::CreateBlobNavMesh(false, "fuzz");
  Logic::CLevel level(mesh.get(), 10);
  CBaseMemoryStreamIn stream(size > 0 ? data + 1 : data, size > 0 ? static_cast<uint32_t>(size - 1) : 0, false, swap);
  if (!level.Load(stream, nullptr)) return 0;

  std::vector<Logic::CObject*> objects;
  for (int16_t layer = -1; layer <= 10; ++layer) {
    level.GetObjectsOfLayer(layer, objects);
    level.GetObjectsOfLayerByType(layer, 1, objects);
    level.GetObjectsOfGroup(layer, "Door", objects);
  }
  for (Logic::CObject* object : objects) {
    object->Contains(object->position);
    object->GetHeading();
  }
  std::vector<uint32_t> ids;
  level.CollectDisabledEntityIds(ids);
  for (const auto& [name, path] : level.GetPaths()) level.FindPath(name);
  return 0;
}
