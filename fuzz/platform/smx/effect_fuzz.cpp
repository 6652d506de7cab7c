// Effect files: a file the runtime takes must load as a template, make an
// effect with all its elements and run it to its end within bounds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/smx/smx.h"
#include "tests/platform/smx/recording_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // One runtime for every input, as the program has one: making its quad
  // buffers anew would be most of each run.
  static smx_test::RecordingLayer layer;
  static SMxManager* manager = SMxManager::Create(&layer, 0x37, 1.0f);
  if (manager == nullptr) return 0;
  smx_test::FileResponder responder(std::vector<uint8_t>(data, data + size));
  SMxEffectTemplate* effectTemplate = manager->LoadTemplate("fuzz.eft", &responder);
  if (effectTemplate != nullptr) {
    smx_test::CountingEffectResponder effects;
    SMxEffect* effect = effectTemplate->CreateEffect(&effects);
    if (effect != nullptr) {
      float bounds[6];
      for (int frame = 0; frame < 40 && effect->IsAlive(1); ++frame) {
        if (frame == 10) effect->Stop(1.0f);
        if (frame == 12) effect->Start(1, 0.0f);
        effect->Advance(0.25f);
        effect->GetBounds(bounds, bounds + 3);
        for (SMxRenderElement* render : effects.renders) {
          const SMxRenderData& renderData = render->GetRenderData();
          volatile float sum = 0.0f;
          for (uint32_t i = 0; i < 4 * renderData.quadCount; ++i) sum = sum + renderData.dynamicVertices[i];
        }
      }
      effect->Destroy();
    }
    effectTemplate->Destroy();
  }
  return 0;
}
