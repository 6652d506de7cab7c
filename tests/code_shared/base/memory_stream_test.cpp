/*
 * Tests reading and writing typed values and strings in memory blocks. Values are little-endian
 * unless the swap flag is set, and strings carry a four-byte count in front. A read that cannot be
 * satisfied changes neither its target nor the position and marks the stream as failed. Input
 * streams either borrow the caller's block or own a copy, which they share with their sub-streams
 * until the last one is gone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/small_object_stl_allocator.h"
#include "code_shared/base/stream.h"

namespace memory_stream_test {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

TEST(MemoryStreamIn, typed_reads_are_little_endian_and_swapped_by_the_flag) {
  const auto data = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  for (bool swap : {false, true}) {
    CBaseMemoryStreamIn in(data.data(), static_cast<uint32_t>(data.size()), false, swap);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    // Each read returns its stream, so the innermost call runs first: 8, 4, 2 and then 1 byte use
    // up all 15.
    StreamReadU8(StreamReadU16(StreamReadU32(StreamReadU64(in, u64), u32), u16), u8);
    EXPECT_EQ(u64, swap ? 0x0102030405060708ull : 0x0807060504030201ull);
    EXPECT_EQ(u32, swap ? 0x090A0B0Cu : 0x0C0B0A09u);
    EXPECT_EQ(u16, swap ? 0x0D0E : 0x0E0D);
    EXPECT_EQ(u8, 15);
    EXPECT_TRUE(in.IsEnd());
    EXPECT_FALSE(in.HasFailed());
  }
}

TEST(MemoryStreamIn, signed_and_float_values_read_the_same_bytes_as_unsigned) {
  CBaseMemoryStreamOut out;
  StreamWriteI16(out, -2);
  StreamWriteI32(out, -123456);
  StreamWriteF32(out, 1.5f);
  StreamWriteF64(out, -0.25);
  StreamWriteI64(out, -5);
  // The input stream borrows this buffer, so the output stream must stay alive and unchanged while
  // it is read.
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  int16_t i16 = 0;
  int32_t i32 = 0;
  float f32 = 0;
  double f64 = 0;
  int64_t i64 = 0;
  StreamReadI64(StreamReadF64(StreamReadF32(StreamReadI32(StreamReadI16(in, i16), i32), f32), f64), i64);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(i32, -123456);
  EXPECT_EQ(f32, 1.5f);
  EXPECT_EQ(f64, -0.25);
  EXPECT_EQ(i64, -5);
  // -2 is 0xFFFE in 16 bits, and its low byte is stored first.
  EXPECT_EQ(out.GetBuffer()[0], 0xFE);
}

TEST(MemoryStreamIn, read_past_the_end_leaves_value_and_position_and_marks_failure) {
  const auto data = Bytes({0xAA, 0xBB, 0xCC});
  CBaseMemoryStreamIn in(data.data(), 3, false, false);
  uint32_t value = 0x12345678;
  StreamReadU32(in, value);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(in.Tell(), 0);
  EXPECT_FALSE(in.IsEnd());
  EXPECT_TRUE(in.HasFailed());

  // The bytes that are there can still be read after a failed read.
  uint16_t half = 0;
  StreamReadU16(in, half);
  EXPECT_EQ(half, 0xBBAA);
  EXPECT_EQ(in.Tell(), 2);
}

TEST(MemoryStreamIn, strings_read_their_stored_length) {
  CBaseMemoryStreamOut out;
  StreamWriteString(out, std::string("hello"));
  StreamWriteString(out, std::string());
  StreamWriteWideString(out, std::u16string(u"\u00e9t\u20ac"));
  const uint32_t written = out.GetPosition();
  // Each string has a four-byte count; the wide one counts 3 units, not its 6 bytes. The total is
  // 23.
  EXPECT_EQ(written, 4u + 5u + 4u + 4u + 6u);

  CBaseMemoryStreamIn in(out.GetBuffer(), written, true, false);
  std::string text = "old";
  // A stored length of zero must replace the old contents, not leave them.
  std::string empty = "something";
  std::u16string wide;
  StreamReadString(in, text);
  StreamReadString(in, empty);
  StreamReadWideString(in, wide);
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(wide, u"\u00e9t\u20ac");
  EXPECT_TRUE(in.IsEnd());
  EXPECT_FALSE(in.HasFailed());

  // The engine's strings read the same way.
  in.Seek(0);
  CBaseString engineText;
  CBaseWideString engineWide;
  StreamReadString(in, engineText);
  // Reading into the same string again shows that the empty second string clears "hello".
  StreamReadString(in, engineText);
  StreamReadWideString(in, engineWide);
  EXPECT_EQ(engineText, "");
  EXPECT_EQ(std::u16string_view(engineWide), u"\u00e9t\u20ac");
}

TEST(MemoryStreamIn, wide_string_units_are_not_swapped_but_the_count_is) {
  // Count 3 big-endian, then three little-endian units.
  const auto data = Bytes({0, 0, 0, 3, 'a', 0, 'b', 0, 'c', 0});
  CBaseMemoryStreamIn in(data.data(), static_cast<uint32_t>(data.size()), false, true);
  std::u16string wide;
  StreamReadWideString(in, wide);
  EXPECT_EQ(wide, u"abc");
  // Four bytes of count plus three units of two bytes each.
  EXPECT_EQ(in.Tell(), 10);
}

TEST(MemoryStreamIn, corrupt_stored_length_fails_without_touching_the_string) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    bool wide;
  };
  // Every stored length asks for more than the block holds. In the odd case, a count of 2 needs
  // four bytes and only three remain; in the last, the length itself has two of its four bytes.
  const std::vector<Case> cases = {
      {"huge narrow length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}), false},
      {"one byte short", Bytes({3, 0, 0, 0, 'a', 'b'}), false},
      {"huge wide count", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), true},
      {"odd bytes for the wide count", Bytes({2, 0, 0, 0, 'a', 0, 'b'}), true},
      {"truncated length", Bytes({5, 0}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBaseMemoryStreamIn in(c.data.data(), static_cast<uint32_t>(c.data.size()), false, false);
    std::string text = "keep";
    std::u16string wide = u"keep";
    if (c.wide) {
      StreamReadWideString(in, wide);
    } else {
      StreamReadString(in, text);
    }
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(wide, u"keep");
  }
}

// A stream that cannot tell its size, like a file being read sequentially.
class SequentialStream : public CBaseStreamIn {
 public:
  explicit SequentialStream(std::vector<uint8_t> data) : m_data(std::move(data)) {}
  bool Read(void* destination, uint32_t count) override {
    // The position never passes the size, so this subtraction cannot wrap, whereas adding a huge
    // count to the position could on a 32-bit size type.
    if (m_data.size() - m_position < count) return false;
    std::memcpy(destination, m_data.data() + m_position, count);
    m_position += count;
    return true;
  }
  bool IsEnd() override { return m_position >= m_data.size(); }

 private:
  std::vector<uint8_t> m_data;
  size_t m_position = 0;
};

TEST(StreamIn, corrupt_length_on_a_stream_of_unknown_size_fails_without_a_huge_allocation) {
  // The length reads as 0xFFFFFFF0, almost 4 GiB, with three bytes behind it. The stream cannot
  // reveal this beforehand, so the reader has to find out while reading.
  SequentialStream in(Bytes({0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}));
  std::string text = "keep";
  StreamReadString(in, text);
  EXPECT_TRUE(in.HasFailed());
  EXPECT_EQ(text, "keep");

  SequentialStream good(Bytes({3, 0, 0, 0, 'a', 'b', 'c'}));
  StreamReadString(good, text);
  EXPECT_FALSE(good.HasFailed());
  EXPECT_EQ(text, "abc");
}

TEST(MemoryStreamIn, sub_stream_counts_from_its_own_start) {
  std::vector<uint8_t> data(32);
  // Each byte holds its own index, so a value read shows which position it came from.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  CBaseMemoryStreamIn in(data.data(), 32, false, false);
  auto sub = in.CreateSubStream(16, 8);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Tell(), 0);
  uint32_t value = 0;
  StreamReadU32(*sub, value);
  // Offsets 16 to 19 hold 0x10 to 0x13, lowest byte first.
  EXPECT_EQ(value, 0x13121110u);
  EXPECT_FALSE(sub->IsEnd());
  StreamReadU32(*sub, value);
  EXPECT_TRUE(sub->IsEnd());
  EXPECT_TRUE(sub->Seek(0));
  uint8_t first = 0;
  StreamReadU8(*sub, first);
  EXPECT_EQ(first, 16);
  // A sub-stream's sub-stream is placed relative to its parent's start.
  auto inner = sub->CreateSubStream(2, 2);
  ASSERT_NE(inner, nullptr);
  // The inner stream starts at 16 + 2 = 18 in the whole block.
  StreamReadU8(*inner, first);
  EXPECT_EQ(first, 18);
  // Sub-streams keep their own positions, so reading them does not move the parent.
  EXPECT_EQ(in.Tell(), 0);
}

TEST(MemoryStreamIn, ranges_outside_the_stream_are_refused) {
  std::vector<uint8_t> data(16);
  CBaseMemoryStreamIn in(data.data(), 16, false, false);
  EXPECT_EQ(in.CreateSubStream(10, 7), nullptr);
  // In 32 bits this start and length add up to 0x10, which would pass a plain check of the sum
  // against the size of 16.
  EXPECT_EQ(in.CreateSubStream(0xFFFFFFF0u, 0x20), nullptr);
  // An empty range exactly at the end is valid.
  EXPECT_NE(in.CreateSubStream(16, 0), nullptr);

  EXPECT_TRUE(in.Skip(10));
  // 10 + 7 is past 16, so the skip is refused whole and does not stop at the end.
  EXPECT_FALSE(in.Skip(7));
  EXPECT_EQ(in.Tell(), 10);
  EXPECT_TRUE(in.Skip(6));
  EXPECT_TRUE(in.IsEnd());

  EXPECT_FALSE(in.Seek(17));
  EXPECT_EQ(in.Tell(), 16);
  EXPECT_TRUE(in.Seek(4));
  EXPECT_EQ(in.Tell(), 4);
}

TEST(MemoryStreamIn, owned_block_lives_until_its_last_sub_stream_is_gone) {
  // Run under AddressSanitizer, a use after free or a leak here is a failure.
  std::vector<uint8_t> data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  // The third argument makes the stream own a copy of the block.
  auto owner = std::make_unique<CBaseMemoryStreamIn>(data.data(), 64, true, false);
  auto a = owner->CreateSubStream(8, 8);
  auto b = owner->CreateSubStream(16, 8);
  // This one is made from a sub-stream, so it tests that the block outlives both the owner and the
  // direct parent.
  auto c = a->CreateSubStream(4, 4);
  std::fill(data.begin(), data.end(), 0);  // the streams read their own copy

  owner.reset();
  EXPECT_TRUE(static_cast<CBaseMemoryStreamIn*>(a.get())->OwnsBlock());
  a.reset();
  uint8_t value = 0;
  StreamReadU8(*b, value);
  EXPECT_EQ(value, 16);
  b.reset();
  StreamReadU8(*c, value);
  // The start is 8 + 4 = 12, and the value survives although a, from which c was made, is already
  // gone.
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(static_cast<CBaseMemoryStreamIn*>(c.get())->OwnsBlock());
  c.reset();
}

TEST(MemoryStreamIn, sub_streams_destroyed_in_any_order_keep_the_block) {
  std::vector<uint8_t> data(24, 7);
  auto owner = std::make_unique<CBaseMemoryStreamIn>(data.data(), 24, true, false);
  std::vector<std::unique_ptr<CBaseStreamInSeekable>> subs;
  for (uint32_t i = 0; i < 3; ++i) subs.push_back(owner->CreateSubStream(i * 8, 8));
  // The middle stream goes first, then the owner, then the last, so removal is tried from
  // different places among the sharers.
  subs[1].reset();
  owner.reset();
  subs[2].reset();
  uint8_t value = 0;
  StreamReadU8(*subs[0], value);
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(static_cast<CBaseMemoryStreamIn*>(subs[0].get())->OwnsBlock());
}

TEST(MemoryStreamIn, sub_streams_of_a_borrowed_block_own_nothing) {
  std::vector<uint8_t> data(8, 1);
  CBaseMemoryStreamIn in(data.data(), 8, false, false);
  auto sub = in.CreateSubStream(0, 4);
  // Ownership follows the parent: a stream that only borrows has no block to share out.
  EXPECT_FALSE(static_cast<CBaseMemoryStreamIn*>(sub.get())->OwnsBlock());
  EXPECT_FALSE(in.OwnsBlock());
}

TEST(MemoryStreamOut, grows_to_the_larger_of_need_and_double_capacity) {
  CBaseMemoryStreamOut out(0);
  EXPECT_EQ(out.GetCapacity(), 0u);
  const uint8_t bytes[50] = {};
  out.Write(bytes, 10);
  // Growth takes the larger of the needed size and twice the capacity: 10 against 0, then 11
  // against 20, then 61 against 40.
  EXPECT_EQ(out.GetCapacity(), 10u);
  out.Write(bytes, 1);
  EXPECT_EQ(out.GetCapacity(), 20u);
  out.Write(bytes, 50);
  EXPECT_EQ(out.GetCapacity(), 61u);
  EXPECT_EQ(out.GetPosition(), 61u);
}

TEST(MemoryStreamOut, swap_reverses_only_values_of_two_four_or_eight_bytes) {
  CBaseMemoryStreamOut out;
  out.SetSwap(true);
  StreamWriteU32(out, 0x01020304u);
  const uint8_t three[3] = {1, 2, 3};
  // Three bytes have no swapped form, so they keep their order even with the flag set.
  out.WriteValue(three, 3);
  StreamWriteU16(out, 0x0506);
  out.Write(three, 3);  // raw writes are never reversed
  StreamWriteString(out, "ab");
  // Both the count and the two-byte unit are reversed on writing, so 'c' comes out as 0, 'c'. The
  // narrow string above has only its count reversed.
  StreamWriteWideString(out, u"c");
  const auto expected = Bytes({1, 2, 3, 4, 1, 2, 3, 5, 6, 1, 2, 3, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 1, 0, 'c'});
  // The sizes must agree before the comparison, or it could read beyond the written bytes.
  ASSERT_EQ(out.GetPosition(), expected.size());
  EXPECT_EQ(0, std::memcmp(out.GetBuffer(), expected.data(), expected.size()));
}

TEST(MemoryStreamOut, seek_back_patches_and_skipped_bytes_are_zero) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, 0);
  out.Skip(4);
  StreamWriteU8(out, 9);
  const uint32_t end = out.Tell();
  out.Seek(0);
  StreamWriteU32(out, end);
  // The position doubles as the written size, so it has to return to the end after patching the
  // start.
  out.Seek(end);
  const auto expected = Bytes({9, 0, 0, 0, 0, 0, 0, 0, 9});
  ASSERT_EQ(out.GetPosition(), expected.size());
  EXPECT_EQ(0, std::memcmp(out.GetBuffer(), expected.data(), expected.size()));

  out.Reset();
  EXPECT_EQ(out.GetPosition(), 0u);
  // Reset rewinds the position but keeps the allocated room for reuse.
  EXPECT_EQ(out.GetCapacity(), 9u);
}

}  // namespace memory_stream_test
