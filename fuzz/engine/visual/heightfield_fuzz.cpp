// Feeds arbitrary bytes to the heightfield section reader.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "engine/visual/heightfield.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  const Visual::CHeightfield heightfield(stream);
  // The product is taken in 64 bits: in 32 bits, 65536 columns by 65536 rows would wrap to 0 and
  // match an empty height list.
  if (heightfield.IsValid() && heightfield.m_heights.size() != uint64_t{heightfield.m_columns} * heightfield.m_rows) {
    __builtin_trap();
  }
  return 0;
}
