// Feeds arbitrary bytes to the light-scene section reader; the first byte
// picks the lighting variant (9 and above stand for one outside 0..7).
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "engine/visual/light_maps.h"
#include "engine/visual/light_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data + 1, static_cast<uint32_t>(size - 1), false, (data[0] & 0x80) != 0);
  const Visual::CLightScene scene(stream, data[0] & 0x0F);
  if (scene.GetInstances().size() > scene.GetInstanceCounter()) __builtin_trap();
  scene.GetLightMaps().RequestNear(CMatVector3(0, 0, 0), 1e30f);
  return 0;
}
