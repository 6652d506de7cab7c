// Reads an input as a program for the memory input stream: each step takes an
// operation byte from the stream and then its operands from the stream too,
// so that stored lengths, offsets and sizes come straight from the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"

namespace memory_stream_fuzz {

// `budget` bounds the steps of all nested runs together.
void Run(CBaseStreamInSeekable& stream, int depth, int& budget) {
  std::vector<std::unique_ptr<CBaseStreamInSeekable>> subs;
  while (budget-- > 0 && !stream.IsEnd()) {
    uint8_t op = 0;
    if (!stream.Read(&op, 1)) return;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint32_t size = 0;
    uint64_t u64 = 0;
    std::string text;
    std::u16string wide;
    switch (op % 11) {
      case 0: StreamReadU8(stream, u8); break;
      case 1: StreamReadU16(stream, u16); break;
      case 2: StreamReadU32(stream, u32); break;
      case 3: StreamReadU64(stream, u64); break;
      case 4: StreamReadString(stream, text); break;
      case 5: StreamReadWideString(stream, wide); break;
      case 6:
        StreamReadU32(StreamReadU32(stream, u32), size);
        if (auto sub = stream.CreateSubStream(u32, size)) {
          if (depth < 4) Run(*sub, depth + 1, budget);
          subs.push_back(std::move(sub));
        }
        break;
      case 7:
        StreamReadU32(stream, u32);
        stream.Skip(u32);
        break;
      case 8:
        StreamReadU32(stream, u32);
        stream.Seek(u32);
        break;
      case 9: stream.SetSwap(!stream.GetSwap()); break;
      default:
        // Drop a sub-stream out of order, to move block ownership around.
        if (!subs.empty()) subs.erase(subs.begin() + static_cast<ptrdiff_t>(op % subs.size()));
        break;
    }
    (void)stream.Tell();
  }
}

}  // namespace memory_stream_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  // Once over an owned copy (sub-streams share it through the sharing list),
  // once in place over the caller's bytes with the swap flag set.
  auto owner = std::make_unique<CBaseMemoryStreamIn>(data, static_cast<uint32_t>(size), true, false);
  int budget = 4096;
  memory_stream_fuzz::Run(*owner, 0, budget);
  CBaseMemoryStreamIn borrowed(data, static_cast<uint32_t>(size), false, true);
  budget = 4096;
  memory_stream_fuzz::Run(borrowed, 0, budget);
  return 0;
}
