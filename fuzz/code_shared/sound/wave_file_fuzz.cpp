/*
 * Opens the input as a wave file and reads its data twice, trapping if a pass does not add up to
 * the reported size or the rewind fails.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/sound/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  CSndWaveFile wave;
  if (!wave.OpenMemory(data, static_cast<uint32_t>(size))) return 0;
  // Read the data twice, in odd pieces, to walk the remaining count.
  std::vector<uint8_t> buffer(333);
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t total = 0;
    uint32_t count = 0;
    while (wave.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), count) && count != 0) total += count;
    if (total != wave.GetDataSize()) __builtin_trap();
    // The second pass can only match the full size if this restores the whole remaining count.
    if (!wave.Rewind()) __builtin_trap();
  }
  return 0;
}
