// Feeds arbitrary bytes to the terrain section reader with physics running,
// then asks every patch for heights around and beyond its border and makes
// its bake item (layer tiling from its patterns, the decals on it).
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "engine/terrain/bake_item.h"
#include "engine/terrain/decal_manager.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Made on the first input and kept for the whole process, so later inputs share this one physics
  // system.
  static CPskMainNX* physics = [] {
    auto* main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = main;
    return main;
  }();
  CPskMaterial* ground = physics->GetMaterial("ground");
  PatchGround::CMaterialLibrary library;
  {
    // The inner scope ends the world before the ground material is released and before the library
    // goes away, since the world was given pointers to both.
    PatchGround::CWorld world(5.0f, 819.175f, ground, &library);
    CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
    const bool loaded = world.Load(stream, "c", "n", "m", nullptr, 1);
    if (!loaded && !world.GetPatches().empty()) __builtin_trap();
    int64_t sum = 0;
    for (const PatchGround::CPatch* patch : world.GetPatches()) {
      const int32_t m = patch->GetColumns(), n = patch->GetRows();
      // Rows run from 3 before the patch to 3 past it. Outside 0 to n the columns go one by one;
      // inside, the step of m + 6 visits just the two ends, so with m = 4 the columns are -3 and
      // 7.
      for (int32_t r = -3; r <= n + 3; r += 1)
        for (int32_t c = -3; c <= m + 3; c += (r < 0 || r > n) ? 1 : m + 6) sum += patch->GetHeight(c, r, world);
      // These two lookups use a column or row of 300 in size, much further out than the band
      // walked above.
      patch->GetHeight(-300, n / 2, world);
      patch->GetHeight(m / 2, 300, world);
    }
    for (uint32_t i = 0; i < world.GetPatches().size(); ++i) {
      PatchGround::CBakeItem item(world.GetPatternManager(), world.EnsureInstance(i), 5.0f, world.GetTextureManager(),
                                  {1.0f / 100.0f, 1.0f / 100.0f});
      item.AddStaticDecals(world.GetDecalManager(), 1);
      item.AddDynamicDecals(world.GetDynamicDecals());
    }
    if (PatchGround::CDecalManager* decals = world.GetDecalManager()) {
      std::vector<PatchGround::CDecal*> found;
      decals->CollectInBox(world.GetBounds(), found);
    }
    (void)sum;
  }
  // Pairs with GetMaterial above; without it each input would leave one more reference on the
  // physics system that outlives the run.
  ground->Release();
  return 0;
}
