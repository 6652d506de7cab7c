// Seeds for the memory stream program: each is a short sequence of
// operations written with the memory output stream.
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_out.h"

namespace memory_stream_seeds {

// Copies out the bytes from the start of the buffer up to the write position, so the seed holds
// exactly what was written and doesn't depend on the stream afterwards.
std::vector<uint8_t> Take(const CBaseMemoryStreamOut& out) {
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace memory_stream_seeds

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using memory_stream_seeds::Take;
  std::vector<std::vector<uint8_t>> seeds;

  CBaseMemoryStreamOut typed;
  // Gives each of the codes 0 to 3 the same 64-bit operand, whose eight bytes all differ, so a
  // read of another width or byte order yields a different value.
  for (uint8_t op = 0; op < 4; ++op) {
    StreamWriteU8(typed, op);
    StreamWriteU64(typed, 0x0102030405060708ull);
  }
  StreamWriteU8(typed, 9);
  StreamWriteU8(typed, 2);
  StreamWriteU32(typed, 7);
  seeds.push_back(Take(typed));

  CBaseMemoryStreamOut strings;
  StreamWriteU8(strings, 4);
  StreamWriteString(strings, std::string("bone_head"));
  StreamWriteU8(strings, 5);
  StreamWriteWideString(strings, std::u16string(u"Kestrano"));
  StreamWriteU8(strings, 4);
  // Stands where a string's length is expected; the seed ends right after it, so no characters
  // back the claim.
  StreamWriteU32(strings, 0xFFFFFFF0u);  // a corrupt length
  seeds.push_back(Take(strings));

  CBaseMemoryStreamOut subs;
  StreamWriteU8(subs, 6);
  StreamWriteU32(subs, 9);
  StreamWriteU32(subs, 12);
  StreamWriteU8(subs, 2);
  StreamWriteU32(subs, 1);
  StreamWriteU8(subs, 6);
  StreamWriteU32(subs, 0);
  StreamWriteU32(subs, 4);
  StreamWriteU8(subs, 10);
  StreamWriteU8(subs, 7);
  StreamWriteU32(subs, 3);
  StreamWriteU8(subs, 8);
  StreamWriteU32(subs, 0);
  seeds.push_back(Take(subs));
  return seeds;
}
