// Feeds arbitrary text to the water template reader.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/materials/water.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  const CMtlWaterTemplate water(stream);
  float height = 0.0f;
  CMatVector3 normal;
  water.GetHeight(1.5f, CMatVector3(3.0f, 0.0f, -7.0f), height, normal);
  // Whatever the text, the lowest level is never above the top.
  if (water.GetLowestLevel() > water.GetTopLevel()) __builtin_trap();
  return 0;
}
