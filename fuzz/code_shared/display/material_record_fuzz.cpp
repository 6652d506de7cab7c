// Stored material records as a mesh-file reader meets them: ReadMaterial on
// the bytes, with the display's own kinds and no family callbacks.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/material.h"
#include "fuzz/code_shared/display/fuzz_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (OpenFuzzDisplay() == nullptr || size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  std::unique_ptr<CDspMaterial> material(ReadMaterial(stream));
  // The reader never passes the end it was given.
  if (stream.Tell() < 0 || static_cast<size_t>(stream.Tell()) > size) __builtin_trap();
  return 0;
}
