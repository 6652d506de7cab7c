// Feeds arbitrary text to the physics description reader and to the ragdoll
// description reader, which build layouts, materials and joint templates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/ragdoll.h"
#include "code_shared/physics/ragdoll_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // Made on the first call and kept for the life of the process, so later inputs reuse one physics
  // instance.
  static CPskMainNX* physics = [] {
    auto* main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = main;
    return main;
  }();
  // Built from pointer and length, so zero bytes within the input stay in the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CPskActorLayout* layout = physics->CreateActorLayout("fuzz", false, false, 10);
  layout->LoadFromScript(text, 1.5f);
  // CreateActor can still give null for a valid layout, hence the second check.
  if (layout->IsValid()) {
    CPskActor* actor = physics->CreateActor(layout, kMatIdentityTransform);
    if (actor != nullptr) actor->Release();
  }
  layout->Release();
  {
    // The ragdoll reader gets the same text whatever the first reader made of it. The ragdoll is
    // declared last and so destroyed before its layout.
    const CPskRagdollLayout ragdollLayout(text, 1.0f);
    const CPskRagdoll ragdoll(ragdollLayout, kMatIdentityTransform);
    (void)ragdoll.AreAllActorsSleeping();
  }
  return 0;
}
