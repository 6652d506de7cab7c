// The mixer's sound decoders (WAV of every sample format, MP3) on any bytes:
// they must refuse or decode, never read outside the block.

#include <cstddef>
#include <cstdint>

#include "platform/fmodex/fmod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FmodDecoded decoded;
  if (FmodDecode(data, size, decoded)) {
    // Every frame is whole and the format is one the mixer can play.
    if (decoded.channels < 1 || decoded.channels > 2 || decoded.samples.size() % decoded.channels != 0)
      __builtin_trap();
  }
  return 0;
}
