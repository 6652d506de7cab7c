#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/random_source.h"
#include "code_shared/math/transform.h"
#include "code_shared/sound/ambient_scene.h"
#include "code_shared/sound/main_null.h"

// Reads a level's ambient section, then lets the listener visit each place a
// few times so that every channel read from the input schedules and plays.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  static CSndMainNull* main = [] {
    auto* made = new CSndMainNull();
    // Nowhere that exists: playlist files are not found, sounds are templates.
    made->AddSearchPath("/nonexistent-kestrano-fuzz/");
    return made;
  }();
  CSndMain::Instance = main;
  BaseSrand(1);
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), true, false);
  {
    CSndAmbientScene scene(stream, 0);
    for (const auto& instance : scene.GetInstances()) {
      CMatTransform listener;
      listener.position = instance->GetPosition();
      main->SetListener(listener, 0.0f);
      for (int step = 0; step < 4; ++step) scene.Update(0.75f);
    }
    CMatTransform away;
    away.position = CMatVector3(1e30f, 0.0f, 0.0f);
    main->SetListener(away, 0.0f);
    scene.Update(0.1f);
  }
  CSndMain::Instance = nullptr;
  return 0;
}
