// Saved-object records from hostile bytes: a load either fails or yields an
// object whose save reads back and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "fuzz/rules/campaign/fuzz_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  FuzzRecords::CHolder holder;
  if (!holder.Load(stream)) return 0;

  CBaseMemoryStreamOut first;
  if (!holder.Save(first)) std::abort();
  CBaseMemoryStreamIn again(first.GetBuffer(), first.GetPosition(), false, false);
  FuzzRecords::CHolder copy;
  if (!copy.Load(again) || !again.IsEnd()) std::abort();
  CBaseMemoryStreamOut second;
  if (!copy.Save(second) || second.GetPosition() != first.GetPosition() ||
      std::memcmp(first.GetBuffer(), second.GetBuffer(), first.GetPosition()) != 0) {
    std::abort();
  }
  return 0;
}
