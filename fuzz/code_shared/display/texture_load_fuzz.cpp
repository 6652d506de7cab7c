// Texture files as the registry meets them: the first byte picks the
// requested type and the second the level skip; the file follows.

#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/texture_registry.h"
#include "fuzz/code_shared/display/fuzz_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (OpenFuzzDisplay() == nullptr || CDspTextures::Instance == nullptr || size < 3 || size > (1u << 20)) return 0;
  const int32_t types[4] = {0, 3, 5, 2};
  const int32_t skips[4] = {0, 1, 2, 128};
  const int32_t type = types[data[0] % 4];
  const int32_t skip = skips[data[1] % 4];
  const int32_t format = (data[0] & 0x10) != 0 ? 0 : 26;
  CBaseMemoryStreamIn stream(data + 2, static_cast<uint32_t>(size - 2), false, false);
  int32_t handle = -1;
  if (CDspTextures::Instance->LoadTextureFromStream(stream, static_cast<uint32_t>(size - 2), 0, handle, skip, type,
                                                    format)) {
    CDspTextures::Instance->IsOpaque(handle);
    CDspTextures::Instance->ReleaseTexture(handle);
  }
  return 0;
}
