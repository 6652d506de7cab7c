// Feeds arbitrary bytes to the light-map image decoder; what decodes must
// have the size its header gives, and is encoded again (which may refuse
// sides the library cannot transform, but must not crash).
#include <cstddef>
#include <cstdint>

#include "engine/visual/light_map_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CLightMapImage image;
  if (!image.Decode(data, static_cast<uint32_t>(size))) return 0;
  if (image.GetSize() != image.GetWidth() * image.GetHeight() * image.GetChannels()) __builtin_trap();
  CLightMapImage again;
  if (!again.Encode(image.GetBuffer(), image.GetWidth(), image.GetHeight(), image.GetChannels(), image.GetQuality()) &&
      again.GetError().empty())
    __builtin_trap();
  return 0;
}
