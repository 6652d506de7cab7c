// Feeds arbitrary bytes to the template pack reader, then walks the
// templates it kept.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/physics/main_nx.h"
#include "engine/visual/template_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Made on the first input and kept, with CPskMain::Instance left pointing at it for later
  // inputs.
  static CPskMainNX* physics = [] {
    auto* main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = main;
    return main;
  }();
  (void)physics;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CBaseProgress progress;
  Visual::CTemplateManager manager(false);
  if (manager.ReadPack(stream, progress)) {
    for (const Visual::CTemplate* templ : manager.GetAll()) {
      for (const auto& [index, part] : templ->GetParts()) {
        // When the template's own name leads to the id under which this part is stored, the part
        // must carry that same index.
        if (templ->FindPartId(templ->GetName()) == index && part.index != index) __builtin_trap();
      }
    }
  } else if (manager.GetError().empty() || !manager.GetAll().empty()) {
    // A refused pack must give an error text and keep no templates.
    __builtin_trap();
  }
  return 0;
}
