/*
 * Checks a running 32-bit checksum register against known values and against a slow bit-by-bit
 * reference. The tests feed the same bytes through the constructor, through split or typed writes
 * and through the static update, and expect one answer for all routes. No inversion is applied
 * inside, so callers wanting the common CRC-32 invert before and after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code_shared/base/checksum32.h"
#include "code_shared/base/stream_out.h"

namespace checksum32_test {

// The definition, one byte and one bit at a time.
uint32_t BitwiseCrc(uint32_t c, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    c ^= data[i];
    // A byte 0x80 on a zero register takes seven plain shifts to reach bit 0, and the eighth step
    // then leaves 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return c;
}

TEST(Checksum32, known_values_have_no_inversion) {
  EXPECT_EQ(CBaseChecksum32("abc", 3, 0).GetValue(), 0xCA6598D0u);
  // With the usual inversions around it, the same register gives the common CRC-32.
  EXPECT_EQ(~CBaseChecksum32("abc", 3, 0xFFFFFFFFu).GetValue(), 0x352441C2u);
  EXPECT_EQ(~CBaseChecksum32("123456789", 9, 0xFFFFFFFFu).GetValue(), 0xCBF43926u);
}

TEST(Checksum32, empty_and_zero_inputs_keep_the_register) {
  // A null pointer leaves the register as it was, even with a count of 100.
  EXPECT_EQ(CBaseChecksum32(nullptr, 100, 0x1234u).GetValue(), 0x1234u);
  EXPECT_EQ(CBaseChecksum32("x", 0, 0x1234u).GetValue(), 0x1234u);
  const std::vector<uint8_t> zeros(1000, 0);
  EXPECT_EQ(CBaseChecksum32(zeros.data(), 1000, 0).GetValue(), 0u);
}

TEST(Checksum32, split_writes_and_typed_values_match_one_write) {
  CBaseChecksum32 split;
  split.Write("a", 1);
  split.Write("bc", 2);
  EXPECT_EQ(split.GetValue(), 0xCA6598D0u);

  CBaseChecksum32 typed;
  typed.SetValue(7);
  StreamWriteU32(typed, 0x04030201u);  // never byte-swapped
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(typed.GetValue(), CBaseChecksum32(bytes, 4, 7).GetValue());
}

TEST(Checksum32, fast_update_matches_the_bitwise_definition_at_every_length_and_alignment) {
  std::vector<uint8_t> data(1200);
  uint32_t x = 99;
  for (auto& b : data) {
    x = x * 1103515245u + 12345u;
    // Bits 23 to 30 are taken because the low bits of such a generator repeat after very few
    // steps.
    b = static_cast<uint8_t>(x >> 23);
  }
  for (size_t offset = 0; offset < 8; ++offset) {
    // Steps of 7 pass through every remainder modulo 8.
    for (size_t length = 0; length + offset <= data.size(); length += length < 300 ? 7 : 61) {
      const uint32_t start = static_cast<uint32_t>(length * 2654435761u);
      ASSERT_EQ(CBaseChecksum32::Update(start, data.data() + offset, static_cast<uint32_t>(length)),
                BitwiseCrc(start, data.data() + offset, length))
          << "offset " << offset << " length " << length;
    }
  }
  std::vector<uint8_t> big(1u << 20);
  for (auto& b : big) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 23);
  }
  EXPECT_EQ(CBaseChecksum32(big.data(), static_cast<uint32_t>(big.size()), 0xDEADBEEFu).GetValue(),
            BitwiseCrc(0xDEADBEEFu, big.data(), big.size()));
}

}  // namespace checksum32_test
