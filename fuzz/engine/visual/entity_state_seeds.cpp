#include <cstdint>
#include <vector>

#include "tools/level_stream/level_stream_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // Nothing saved; one record with a present group; two records, one group
  // absent.
  seeds.push_back({0});
  for (uint8_t records : {1, 2}) {
    Kit::LevelStream::CByteWriter out;
    out.U8(1);
    out.U8(records);
    for (uint8_t r = 0; r < records; ++r) {
      out.U8(2);
      out.U8(1);
      for (uint32_t word = 0; word < 10; ++word) out.U32(word == 0 ? 7u : 0x3F800000u);
      out.U8(0);
    }
    seeds.push_back(out.TakeBytes());
  }
  return seeds;
}
