// Feeds arbitrary bytes to the ground material table reader, once in each
// byte order.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "engine/terrain/material_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  for (bool swap : {false, true}) {
    PatchGround::CMaterialLibrary library;
    CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, swap);
    const bool loaded = library.Load(stream);
    // A refused table must end up empty, with no entries left from before the failure.
    if (!loaded && library.GetCount() != 0) __builtin_trap();
    for (uint32_t i = 0; i < library.GetCount(); ++i) {
      const PatchGround::CMaterial* entry = library.GetMaterial(i);
      // An entry's index must equal its position. Its name must be findable, but with duplicate
      // names the match may be another entry, so only null is an error.
      if (entry->index != i || library.FindMaterial(entry->name) == nullptr) __builtin_trap();
    }
  }
  return 0;
}
