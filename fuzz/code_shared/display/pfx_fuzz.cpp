// Post-effect sequences: a sequence that reads must run, collect and list
// its effects and write each payload back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/post_effect_sequence.h"

namespace {

// Gives Update a real object to report events to; both arguments are ignored because only the call
// itself is counted.
struct CountingListener : CDspPostEffectEventListener {
  uint32_t calls = 0;
  void OnPostEffectEvent(uint32_t /*kind*/, const CDspPostEffectEventData& /*data*/) override { ++calls; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The 1 MiB cap bounds the work per input and also keeps the narrowing of size to 32 bits
  // lossless.
  if (size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CDspPostEffectSequence sequence(stream);
  CountingListener listener;
  sequence.SetLooping(true);
  sequence.Start();
  std::vector<CDspPostEffect*> active;
  // Eight steps of 0.37 add up to 2.96, past a duration of 2.0 such as the seeds use, which is why
  // looping is switched on first.
  for (int frame = 0; frame < 8; ++frame) {
    sequence.Update(0.37f, &listener);
    active.clear();
    sequence.CollectActiveEffects(active);
  }
  for (const CDspPostEffectEntry& entry : sequence.GetEntries()) {
    std::vector<CDspPostEffectTimedItem> items;
    entry.effect->ListTimedItems(items);
    // A fresh stream for each entry keeps one payload from piling onto the last.
    CBaseMemoryStreamOut out;
    entry.effect->Write(out);
  }
  return 0;
}
