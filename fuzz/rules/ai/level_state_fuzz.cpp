// Reads hostile saved level states (the level description and the state
// block) into a freshly started level; a refused state must be reported, and
// an accepted one must run and save again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/level_info.h"
#include "tests/rules/ai/level_instance_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static level_instance_test::CLevelWorld* world = new level_instance_test::CLevelWorld();
  auto instance = world->Start();
  if (!instance) std::abort();
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  Logic::KS::CLevelInfo info;
  if (!info.Load(stream)) return 0;
  std::string error;
  if (!instance->LoadLevelState(stream, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (int i = 0; i < 3; ++i) instance->Update(1.0f / 60.0f);
  CBaseMemoryStreamOut out;
  if (!instance->SaveLevel(out)) std::abort();
  return 0;
}
