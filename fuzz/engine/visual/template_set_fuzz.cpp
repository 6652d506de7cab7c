// Reads a template pack, then a template set's identifiers from the bytes
// after it, and makes the set's instances.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/physics/main_nx.h"
#include "engine/visual/animation.h"
#include "engine/visual/physic.h"
#include "engine/visual/template_manager.h"
#include "engine/visual/template_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static CPskMainNX* physics = [] {
    auto* main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = main;
    return main;
  }();
  (void)physics;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CBaseProgress progress;
  Visual::CTemplateManager manager(false);
  if (!manager.ReadPack(stream, progress)) return 0;
  // The set is read from the same stream, so this marks where the pack ended and the identifiers
  // begin.
  const int32_t start = stream.Tell();
  Visual::CTemplateSet set;
  const bool whole = set.Read(manager, stream);
  // A set takes 20 bytes, so Read must succeed exactly when that many remain: with size 100 it
  // succeeds from start 80 and fails from 81.
  if (whole != (size - static_cast<size_t>(start) >= 20)) __builtin_trap();
  if (whole && stream.Tell() != start + 20) __builtin_trap();
  // The identifiers come from the input and may name a template of another kind; such a template
  // must not come back as the animation or, below, the physic.
  if (set.GetAnimation() != nullptr && set.GetAnimation()->GetKind() != Visual::kKindAnimation) __builtin_trap();
  if (set.GetPhysic() != nullptr && set.GetPhysic()->GetKind() != Visual::kKindPhysic) __builtin_trap();
  // These are declared after the set and the manager, so they are destroyed before the templates
  // they were made from.
  std::unique_ptr<Visual::CAnimation> animation(set.CreateAnimation());
  std::unique_ptr<Visual::CPhysic> physic(set.CreatePhysic());
  if (animation != nullptr) animation->Play("walk", true, 0.25f, true);
  return 0;
}
