// Feeds arbitrary bytes to the "VolumeFX" section reader, then slices every
// view-facing box of what it read.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "engine/visual/volume_fx_material.h"
#include "engine/visual/volume_fx_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  Visual::VolumeFX::CDefaultMaterialFactory factory;
  Visual::VolumeFX::CScene scene(factory);
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  if (!scene.Load(stream, 3)) return 0;
  for (const auto& instance : scene.GetInstances()) {
    Visual::VolumeFX::CTemplate& templ = *instance->GetTemplate();
    templ.StartIndex(CMatVector3(0.3f, -0.5f, 0.8f));
    templ.BuildViewSlices(CMatVector3(0.3f, -0.5f, 0.8f).GetNormalized(), instance->GetSize());
  }
  return 0;
}
