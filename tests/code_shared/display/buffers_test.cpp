/*
 * Checks vertex and index buffers at two levels on a recording device: the manager that hands out
 * handles, and the array classes that own one buffer each. Tests act through the manager or an
 * array, then compare the device's call log, the manager's records, the shared statistics and the
 * bytes read back through a lock. Device loss is injected between BeginFrame and EndFrame, and the
 * following BeginFrame brings the device back. The later tests write arrays to memory streams and
 * load them again, including blocks whose sizes contradict each other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/dx9/buffer_dx9.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/vertices.h"
#include "recorder_display.h"

using dsp_test::RecorderDisplay;

namespace {

class Buffers : public RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    buffers = static_cast<CDspBufferDX9*>(CDspBuffer::GetInstance());
    ASSERT_NE(buffers, nullptr);
    // Opening the display makes device calls of its own; clearing the log here lets tests count
    // from zero.
    Device()->ClearLog();
  }

  // Fills a buffer with bytes 0, 1, 2, ...
  void Fill(uint32_t handle, uint32_t bytes) {
    void* data = nullptr;
    ASSERT_TRUE(buffers->LockVertexBufferRange(handle, data, 0, 0, false));
    // The lock with offset 0 and size 0 covers the whole buffer, so bytes must not exceed its
    // size. Values wrap after 255.
    for (uint32_t i = 0; i < bytes; ++i) static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(i);
    buffers->UnlockVertexBuffer(handle);
  }
  uint8_t ByteAt(uint32_t handle, uint32_t offset) {
    void* data = nullptr;
    // A refused lock yields 0xEE, which differs from the values 47 and 0 that callers expect, so
    // it shows up as a failed comparison.
    if (!buffers->LockVertexBufferForRead(handle, data)) return 0xEE;
    const uint8_t value = static_cast<uint8_t*>(data)[offset];
    buffers->UnlockVertexBuffer(handle);
    return value;
  }

  CDspBufferDX9* buffers = nullptr;
};

TEST_F(Buffers, usage_flags_choose_the_stored_flags_pool_and_default_lock_mode) {
  // In the stored flags, 8 brings 2 with it: 8 becomes 10 and 24 becomes 26, while 27 already
  // holds both. With 8 set the default lock is DISCARD, or NOOVERWRITE if 16 is set too; 16 alone
  // leaves lock mode 0. The last logged argument is the Direct3D pool: 1 is managed, 0 is default
  // video memory, and flag 4 gives 2, system memory. Flag 1 in 27 adds the dynamic usage 0x200 to
  // write-only 0x8.
  struct Case {
    uint32_t usage;
    uint32_t stored;
    uint32_t lockMode;
    const char* created;
  } cases[] = {
      {0, 0, 0, "CreateVertexBuffer(120, 0x0, 0, 1)"},
      {8, 10, D3DLOCK_DISCARD, "CreateVertexBuffer(120, 0x8, 0, 0)"},
      {8 | 16, 26, D3DLOCK_NOOVERWRITE, "CreateVertexBuffer(120, 0x8, 0, 0)"},
      {27, 27, D3DLOCK_NOOVERWRITE, "CreateVertexBuffer(120, 0x208, 0, 0)"},
      {4 | 8, 14, D3DLOCK_DISCARD, "CreateVertexBuffer(120, 0x8, 0, 2)"},
      {16, 16, 0, "CreateVertexBuffer(120, 0x0, 0, 1)"},
  };
  for (const Case& c : cases) {
    Device()->ClearLog();
    uint32_t handle = 0;
    ASSERT_TRUE(buffers->CreateVertexBuffer(120, c.usage, 12, handle));
    const CDspBufferDX9::VertexRecord* record = buffers->GetVertexRecord(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->usage, c.stored) << c.usage;
    EXPECT_EQ(record->lockMode, c.lockMode) << c.usage;
    ASSERT_EQ(Device()->Log().size(), 1u);
    // rfind with position 0 matches only at the start, so this compares a prefix and ignores
    // whatever the log entry holds after it.
    EXPECT_EQ(Device()->Log()[0].rfind(c.created, 0), 0u) << Device()->Log()[0];
  }
  uint32_t index = 0;
  ASSERT_TRUE(buffers->CreateIndexBuffer(10, true, 8 | 16, index));
  EXPECT_EQ(buffers->GetIndexRecord(index)->lockMode, static_cast<uint32_t>(D3DLOCK_NOOVERWRITE));
  // Ten 32-bit indices take 40 bytes; the size argument counts indices, not bytes.
  EXPECT_EQ(buffers->GetIndexRecord(index)->size, 40u);
  EXPECT_EQ(buffers->GetIndexRecord(index)->format, D3DFMT_INDEX32);
}

TEST_F(Buffers, released_handles_are_reused_and_the_statistics_follow) {
  uint32_t handles[5];
  // Handles are handed out in order from 0, so the fifth is 4.
  for (uint32_t& h : handles) ASSERT_TRUE(buffers->CreateVertexBuffer(100, 0, 12, h));
  EXPECT_EQ(handles[4], 4u);
  const CDspStatistics& stats = *CDspStatistics::Instance;
  EXPECT_EQ(stats.VertexBufferCount, 5u);
  EXPECT_EQ(stats.VertexBufferBytes, 5u * 96u);  // 8 vertices of 12 bytes each
  buffers->ReleaseVertexBuffer(3);
  buffers->ReleaseVertexBuffer(3);  // stale: ignored
  EXPECT_EQ(stats.VertexBufferCount, 4u);
  uint32_t again = 0;
  // The freed slot 3 is taken again before a new one is added. Its 24 bytes join the four
  // remaining buffers: 4 * 96 + 24 = 408.
  ASSERT_TRUE(buffers->CreateVertexBuffer(24, 0, 12, again));
  EXPECT_EQ(again, 3u);
  EXPECT_EQ(stats.VertexBufferBytes, 4u * 96u + 24u);
  uint32_t index = 0;
  ASSERT_TRUE(buffers->CreateIndexBuffer(7, false, 0, index));
  // Seven 16-bit indices take 14 bytes.
  EXPECT_EQ(stats.IndexBufferBytes, 14u);
  buffers->ReleaseIndexBuffer(index);
  EXPECT_EQ(stats.IndexBufferCount, 0u);
  EXPECT_EQ(stats.IndexBufferBytes, 0u);
  void* data = nullptr;
  // A handle never given out and one already released are both refused.
  EXPECT_FALSE(buffers->LockVertexBufferForRead(999, data));
  EXPECT_FALSE(buffers->SetIndexBuffer(index));
}

TEST_F(Buffers, buffer_handles_survive_a_reset_and_only_video_memory_comes_back_empty) {
  uint32_t managed = 0, video = 0, system = 0;
  // One buffer for each pool: usage 0 is managed, 8 is video memory and 4 is system memory.
  // Direct3D 9 requires default-pool resources to be released before a reset, so the video buffer
  // has to be created anew while the other two keep their objects and contents.
  ASSERT_TRUE(buffers->CreateVertexBuffer(48, 0, 12, managed));
  ASSERT_TRUE(buffers->CreateVertexBuffer(48, 8, 12, video));
  ASSERT_TRUE(buffers->CreateVertexBuffer(48, 4, 12, system));
  Fill(managed, 48);
  Fill(video, 48);
  Fill(system, 48);
  IDirect3DVertexBuffer9* managedBuffer = buffers->GetVertexBuffer(managed);
  IDirect3DVertexBuffer9* systemBuffer = buffers->GetVertexBuffer(system);
  void* locked = nullptr;
  ASSERT_TRUE(buffers->LockVertexBufferRange(video, locked, 0, 0, false));  // a loss unlocks it

  ASSERT_TRUE(Main()->BeginFrame());
  Device()->InjectDeviceLoss(0);
  // The injected loss makes EndFrame fail; the next BeginFrame performs the recovery and must
  // succeed before any buffer is looked at.
  EXPECT_FALSE(Main()->EndFrame());
  ASSERT_TRUE(Main()->BeginFrame());
  EXPECT_EQ(Main()->DeviceState, 2);

  EXPECT_EQ(buffers->GetVertexBuffer(managed), managedBuffer);
  EXPECT_EQ(ByteAt(managed, 47), 47);
  EXPECT_EQ(buffers->GetVertexBuffer(system), systemBuffer);
  EXPECT_EQ(ByteAt(system, 47), 47);
  // The handle now leads to a new buffer. Its record no longer counts as locked, and byte 47 reads
  // 0 instead of the 47 written before the loss.
  ASSERT_NE(buffers->GetVertexBuffer(video), nullptr);
  EXPECT_FALSE(buffers->GetVertexRecord(video)->locked);
  EXPECT_EQ(ByteAt(video, 47), 0);
  EXPECT_EQ(CDspStatistics::Instance->VertexBufferCount, 3u);
}

TEST_F(Buffers, streams_bind_with_the_record_stride_unless_one_is_given) {
  uint32_t handle = 0;
  ASSERT_TRUE(buffers->CreateVertexBuffer(64, 0, 16, handle));
  // A stride of 0 stands for the one stored at creation, here 16. The next call gives offset 8 and
  // stride 32, which override it.
  ASSERT_TRUE(buffers->SetVertexStream(handle, 1, 0, 0));
  ASSERT_TRUE(buffers->SetVertexStream(handle, 2, 8, 32));
  buffers->ClearVertexStream(1);
  const auto binds = Device()->LogEntries("SetStreamSource(");
  ASSERT_EQ(binds.size(), 3u);
  EXPECT_TRUE(binds[0].ends_with(", 0, 16)")) << binds[0];
  EXPECT_TRUE(binds[1].ends_with(", 8, 32)")) << binds[1];
  // Clearing a stream binds null to it, so it counts as the third SetStreamSource call.
  EXPECT_EQ(binds[2], "SetStreamSource(1, null, 0, 0)");
}

TEST_F(Buffers, a_refused_creation_is_reported_and_gives_no_handle) {
  Device()->FailNext("CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY);
  uint32_t handle = 1234;
  EXPECT_FALSE(buffers->CreateIndexBuffer(3, false, 0, handle));
  // On failure the output handle is left untouched, so callers must go by the return value and not
  // by the handle.
  EXPECT_EQ(handle, 1234u);
  ASSERT_EQ(dsp_test::Boxes().size(), 1u);
  EXPECT_EQ(dsp_test::Boxes()[0], "Fatal DX9 Error: (D3DERR_OUTOFVIDEOMEMORY) 'Failed to create index buffer'\n");
  // A manager without a device refuses creation as well.
  CDspBufferDX9 without(nullptr);
  EXPECT_FALSE(without.CreateVertexBuffer(12, 0, 12, handle));
  CDspBuffer::Instance = buffers;  // the second manager took the instance
}

// Gives the array tests their own suite name on the same fixture.
class VertexArrays : public Buffers {};

// An empty array is a valid object with handle -1. Its locks fail, and no creation call reaches
// the device.
TEST_F(VertexArrays, a_count_of_zero_makes_no_buffer) {
  CDspStdVertices vertices(0, 0);
  EXPECT_EQ(vertices.GetBufferHandle(), -1);
  void* data = nullptr;
  EXPECT_FALSE(vertices.LockAll(data));
  EXPECT_EQ(Count("CreateVertexBuffer("), 0u);
}

TEST_F(VertexArrays, one_lock_at_a_time) {
  CDspSimpleVertices vertices(4, 0);
  void* first = nullptr;
  // Starts as a non-null value, so the check below proves that a refused lock clears the output
  // pointer.
  void* second = reinterpret_cast<void*>(1);
  ASSERT_TRUE(vertices.LockAll(first));
  EXPECT_NE(first, nullptr);
  EXPECT_FALSE(vertices.Lock(second));
  EXPECT_EQ(second, nullptr);
  vertices.Unlock();
  EXPECT_FALSE(vertices.IsLocked());
  EXPECT_TRUE(vertices.Lock(second));
  vertices.Unlock();
  // An Unlock without a matching lock must leave the array usable, as the LockAll that follows
  // shows.
  vertices.Unlock();
  // A range of size 0 runs from its offset to the end.
  void* whole = nullptr;
  ASSERT_TRUE(vertices.LockAll(whole));
  vertices.Unlock();
  void* tail = nullptr;
  // Four vertices of 12 bytes make 48, so offset 36 is the last vertex. Offset 48 leaves nothing
  // to lock; it is refused and does not leave the array marked as locked.
  ASSERT_TRUE(vertices.LockRange(tail, 36, 0, false));
  EXPECT_EQ(static_cast<uint8_t*>(tail), static_cast<uint8_t*>(whole) + 36);
  vertices.Unlock();
  EXPECT_FALSE(vertices.LockRange(tail, 48, 0, false));
  EXPECT_FALSE(vertices.IsLocked());
}

TEST_F(VertexArrays, classes_have_their_masks_and_strides) {
  // The strides add up from the mask bits: 0x1 takes 12 bytes, 0x800 takes 12 and 0x20000 takes 8,
  // so 0x20801 gives 32. The loop checks that DspGetVertexSize reaches the same size from the mask
  // alone, so a new class needs its mask and stride to agree.
  struct Case {
    uint32_t format, stride, expectedFormat, expectedStride;
  } cases[] = {
      {CDspSimpleVertices(1, 0).GetFormat(), CDspSimpleVertices(1, 0).GetStride(), 0x1, 12},
      {CDspStdVertices(1, 0).GetFormat(), CDspStdVertices(1, 0).GetStride(), 0x20801, 32},
      {CDspUVVertices(1, 0).GetFormat(), CDspUVVertices(1, 0).GetStride(), 0x20001, 20},
      {CDspStdColoredVertices(1, 0).GetFormat(), CDspStdColoredVertices(1, 0).GetStride(), 0x28001, 24},
      {CDsp2ndUVVertices(1, 0).GetFormat(), CDsp2ndUVVertices(1, 0).GetStride(), 0x40000, 8},
      {CDspTangentVertices(1, 0).GetFormat(), CDspTangentVertices(1, 0).GetStride(), 0x3000, 24},
      {CDspSkinnedVertices(1, 0).GetFormat(), CDspSkinnedVertices(1, 0).GetStride(), 0xC, 8},
      {CDspRigidSkinnedVertices(1, 0).GetFormat(), CDspRigidSkinnedVertices(1, 0).GetStride(), 0x8, 4},
      {CDspScreenVertices(1, 0).GetFormat(), CDspScreenVertices(1, 0).GetStride(), 0xC002, 32},
      {CDspColorVertices(1, 0).GetFormat(), CDspColorVertices(1, 0).GetStride(), 0x8000, 4},
      {CDspSingleScalarVertices(1, 0).GetFormat(), CDspSingleScalarVertices(1, 0).GetStride(), 0x200000, 4},
      {CDspCompressed32ByteVertices(1, 0).GetFormat(), CDspCompressed32ByteVertices(1, 0).GetStride(), 0x0C018021, 32},
      {CDspCompressed16ByteVertices(1, 0).GetFormat(), CDspCompressed16ByteVertices(1, 0).GetStride(), 0x04000001, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.format, c.expectedFormat);
    EXPECT_EQ(c.stride, c.expectedStride) << std::hex << c.format;
    EXPECT_EQ(DspGetVertexSize(c.format), c.stride) << std::hex << c.format;
  }
  // The dynamic array is raw bytes: no mask and a stride of 1, so its size is given in bytes. Its
  // usage 27 leads to the NOOVERWRITE lock mode.
  CDspDynamicVertices dynamic(256);
  EXPECT_EQ(dynamic.GetFormat(), 0u);
  EXPECT_EQ(dynamic.GetStride(), 1u);
  EXPECT_EQ(dynamic.GetUsage(), 27u);
  EXPECT_EQ(buffers->GetVertexRecord(static_cast<uint32_t>(dynamic.GetBufferHandle()))->lockMode,
            static_cast<uint32_t>(D3DLOCK_NOOVERWRITE));
}

TEST_F(VertexArrays, screen_vertices_declare_position_colour_and_three_texture_coordinates) {
  CDspScreenVertices vertices(1, 0);
  const uint32_t format = vertices.GetFormat();
  int32_t handle = -1;
  ASSERT_TRUE(vertices.GetDeclaration(&format, &format, 1, handle));
  const auto created = Device()->LogEntries("CreateVertexDeclaration(");
  ASSERT_EQ(created.size(), 1u);
  // Each logged group is stream, offset, type, usage and usage index. A four-float position fills
  // bytes 0 to 15, the colour 16 to 19 and three floats of texture coordinates 20 to 31, which
  // matches the stride of 32.
  EXPECT_EQ(created[0].rfind("CreateVertexDeclaration({0,0,3,0,0} {0,16,4,10,0} {0,20,2,5,0})", 0), 0u) << created[0];
}

TEST_F(VertexArrays, copies_and_resizes_keep_the_expected_bytes) {
  CDspUVVertices source(3, 0);
  void* data = nullptr;
  ASSERT_TRUE(source.LockAll(data));
  // Byte i holds i + 1, so a kept byte is never 0 and can't be mistaken for cleared memory.
  for (uint32_t i = 0; i < 60; ++i) static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(i + 1);
  source.Unlock();

  CDspUVVertices copy(source);
  ASSERT_TRUE(copy.Lock(data));
  EXPECT_EQ(static_cast<uint8_t*>(data)[59], 60);
  copy.Unlock();

  // Two vertices of 20 bytes keep the first 40 bytes, whose last value is 40. Growing to five
  // keeps those 40; the contents of the added vertices are not checked.
  ASSERT_TRUE(copy.Resize(2, true));
  EXPECT_EQ(copy.GetCount(), 2u);
  ASSERT_TRUE(copy.Lock(data));
  EXPECT_EQ(static_cast<uint8_t*>(data)[39], 40);
  copy.Unlock();
  ASSERT_TRUE(copy.Resize(5, true));
  ASSERT_TRUE(copy.Lock(data));
  EXPECT_EQ(static_cast<uint8_t*>(data)[0], 1);
  EXPECT_EQ(static_cast<uint8_t*>(data)[39], 40);
  copy.Unlock();
  // Only source and copy are alive: each Resize has released the buffer it replaced.
  EXPECT_EQ(CDspStatistics::Instance->VertexBufferCount, 2u);
}

TEST_F(VertexArrays, index_copies_take_two_or_four_bytes_per_index) {
  CDspBigIndices big(3, 0);
  CDspStdIndices small(3, 0);
  void* data = nullptr;
  ASSERT_TRUE(big.LockAll(data));
  // 70000 and 0xDEADBEEF do not fit in 16 bits, so a copy that took two bytes per index would be
  // caught.
  const uint32_t wide[3] = {70000, 1, 0xDEADBEEF};
  std::memcpy(data, wide, sizeof wide);
  big.Unlock();
  ASSERT_TRUE(small.LockAll(data));
  const uint16_t narrow[3] = {5, 6, 7};
  std::memcpy(data, narrow, sizeof narrow);
  small.Unlock();

  CDspBigIndices bigCopy(big);
  CDspStdIndices smallCopy(small);
  ASSERT_TRUE(bigCopy.Lock(data));
  EXPECT_EQ(std::memcmp(data, wide, sizeof wide), 0);
  bigCopy.Unlock();
  ASSERT_TRUE(smallCopy.Lock(data));
  EXPECT_EQ(std::memcmp(data, narrow, sizeof narrow), 0);
  smallCopy.Unlock();
  // Two arrays of three 4-byte indices and two of three 2-byte indices: 24 + 12 = 36 bytes.
  EXPECT_EQ(CDspStatistics::Instance->IndexBufferBytes, 2u * 12u + 2u * 6u);

  ASSERT_TRUE(bigCopy.Resize(1, true));
  ASSERT_TRUE(bigCopy.Lock(data));
  EXPECT_EQ(*static_cast<uint32_t*>(data), 70000u);
  bigCopy.Unlock();
}

TEST_F(VertexArrays, stored_vertex_blocks_read_back_what_was_written) {
  CDspStdVertices source(2, 0);
  void* data = nullptr;
  ASSERT_TRUE(source.LockAll(data));
  for (uint32_t i = 0; i < 64; ++i) static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(3 * i);
  source.Unlock();
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(source.WriteToStream(out));
  // The block is a 4-byte mask, a 4-byte stride and 2 * 32 data bytes.
  ASSERT_EQ(out.GetPosition(), 8u + 64u);
  uint32_t header[2];
  std::memcpy(header, out.GetBuffer(), 8);
  EXPECT_EQ(header[0], 0x20801u);
  EXPECT_EQ(header[1], 32u);

  // The loading constructor begins at the stride, so the mask in the first 4 bytes must be skipped
  // beforehand.
  CBaseMemoryStreamIn in(out.GetBuffer() + 4, out.GetPosition() - 4, false, false);
  CDspStdVertices loaded(in, 2, 0);
  EXPECT_FALSE(in.HasFailed());
  ASSERT_TRUE(loaded.Lock(data));
  EXPECT_EQ(static_cast<uint8_t*>(data)[63], 189);
  loaded.Unlock();
}

TEST_F(VertexArrays, custom_arrays_round_trip_their_element_list_and_read_back_mask_zero) {
  // Three floats at offset 0 and a 4-byte colour at offset 12 fill the stride of 16.
  const CDspVertexElement elements[2] = {{0, 0, 0, 2, 0, 0}, {0, 12, 0, 4, 4, 0}};
  CDspCustomVertices source(3, 16, 2, elements, 0, 0x8001);
  EXPECT_EQ(source.GetFormat(), 0x8001u);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(source.WriteToStream(out));
  // Mask and stride take 8 bytes, three vertices 48, the element count 4 and two element records
  // of 24 bytes 48.
  ASSERT_EQ(out.GetPosition(), 8u + 48u + 4u + 48u);

  CBaseMemoryStreamIn in(out.GetBuffer() + 4, out.GetPosition() - 4, false, false);
  CDspCustomVertices loaded(in, 3, 0);
  EXPECT_FALSE(in.HasFailed());
  EXPECT_TRUE(in.IsEnd());
  // The mask precedes the part handed to the constructor, so the loaded array has none and is
  // described by its element list alone.
  EXPECT_EQ(loaded.GetFormat(), 0u);
  EXPECT_EQ(loaded.GetStride(), 16u);
  ASSERT_EQ(loaded.GetElements().size(), 2u);
  EXPECT_EQ(std::memcmp(loaded.GetElements().data(), elements, sizeof elements), 0);
  int32_t a = -1, b = -1;
  ASSERT_TRUE(source.GetDeclaration(nullptr, nullptr, 0, a));
  ASSERT_TRUE(loaded.GetDeclaration(nullptr, nullptr, 0, b));
  // Equal element lists share one declaration handle, although the masks differ.
  EXPECT_EQ(a, b);
}

// A stored block: stride, data, then optionally an element count and records.
std::vector<uint8_t> Block(uint32_t stride, uint32_t dataBytes, int64_t elementCount = -1,
                           std::vector<CDspVertexElement> elements = {}) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, stride);
  std::vector<uint8_t> data(dataBytes, 0x5A);
  if (dataBytes != 0) out.Write(data.data(), dataBytes);
  // A negative count leaves out the count and the records altogether. The count is written as
  // given, independent of how many elements follow, so a block can claim more than it holds.
  if (elementCount >= 0) {
    StreamWriteU32(out, static_cast<uint32_t>(elementCount));
    if (!elements.empty())
      out.Write(elements.data(), static_cast<uint32_t>(elements.size() * sizeof(CDspVertexElement)));
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

TEST_F(VertexArrays, stored_blocks_whose_counts_do_not_fit_are_refused) {
  const CDspVertexElement position{0, 0, 0, 2, 0, 0};
  const CDspVertexElement pastStride{0, 8, 0, 2, 0, 0};
  // The rows fail for different reasons. Two vertices of 32 bytes need 64 where 60 are stored. For
  // the huge stride, 2 * 0x80000000 is 2^32, which wraps to 0 in 32 bits and would then seem to
  // fit. The element at offset 8 takes 12 bytes and ends at 20, past a stride of 12.
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    bool custom;
    uint32_t count;
  } cases[] = {
      {"data shorter than count x stride", Block(32, 60), false, 2},
      {"stride smaller than the class's", Block(16, 64), false, 4},
      {"huge stride", Block(0x80000000u, 16), false, 2},
      {"truncated stride", {1, 2}, false, 1},
      {"element count past the declaration", Block(12, 12, 30, std::vector<CDspVertexElement>(30, position)), true, 1},
      {"element count past the data", Block(12, 12, 3, {position}), true, 1},
      {"element outside the vertex", Block(12, 12, 1, {pastStride}), true, 1},
      {"missing element count", Block(12, 12), true, 1},
  };
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(c.block.data(), static_cast<uint32_t>(c.block.size()), false, false);
    if (c.custom) {
      CDspCustomVertices vertices(in, c.count, 0);
      EXPECT_EQ(vertices.GetBufferHandle(), -1) << c.what;
      EXPECT_EQ(vertices.GetCount(), 0u) << c.what;
      EXPECT_TRUE(vertices.GetElements().empty()) << c.what;
    } else {
      CDspStdVertices vertices(in, c.count, 0);
      EXPECT_EQ(vertices.GetBufferHandle(), -1) << c.what;
      EXPECT_EQ(vertices.GetCount(), 0u) << c.what;
    }
    // Refusal must also mark the stream as failed, because a constructor has no return value and
    // the caller has nothing else to tell it from an array of zero vertices.
    EXPECT_TRUE(in.HasFailed()) << c.what;
  }
  EXPECT_EQ(CDspStatistics::Instance->VertexBufferCount, 0u);
}

TEST_F(VertexArrays, stored_indices_beyond_the_data_are_refused) {
  const uint16_t stored[3] = {1, 2, 3};
  CBaseMemoryStreamIn in(stored, sizeof stored, false, false);
  CDspBigIndices big(in, 2, 0);  // needs 8 bytes, 6 are there
  EXPECT_TRUE(in.HasFailed());
  EXPECT_EQ(big.GetBufferHandle(), -1);
  // A fresh stream is needed, as the first one is already marked failed. Three 2-byte indices use
  // up the 6 bytes exactly, which is still accepted.
  CBaseMemoryStreamIn again(stored, sizeof stored, false, false);
  CDspStdIndices small(again, 3, 0);
  EXPECT_FALSE(again.HasFailed());
  void* data = nullptr;
  ASSERT_TRUE(small.Lock(data));
  EXPECT_EQ(static_cast<uint16_t*>(data)[2], 3);
  small.Unlock();
}

TEST_F(VertexArrays, an_array_locked_across_a_device_loss_can_be_locked_again_after_the_reset) {
  CDspSimpleVertices vertices(4, 0);  // managed: the buffer itself survives the reset
  void* data = nullptr;
  ASSERT_TRUE(vertices.LockAll(data));
  ASSERT_TRUE(Main()->BeginFrame());
  Device()->InjectDeviceLoss(0);
  EXPECT_FALSE(Main()->EndFrame());
  ASSERT_TRUE(Main()->BeginFrame());
  // The Unlock for the old lock arrives only after the reset. The array has to accept it and then
  // lock and store data as before.
  vertices.Unlock();
  ASSERT_TRUE(vertices.LockAll(data));
  static_cast<float*>(data)[0] = 2.0f;
  vertices.Unlock();
  ASSERT_TRUE(vertices.Lock(data));
  EXPECT_EQ(static_cast<float*>(data)[0], 2.0f);
  vertices.Unlock();
}

TEST_F(VertexArrays, destroying_a_locked_array_unlocks_and_releases_its_buffer) {
  const uint32_t before = Device()->LiveDefaultPoolResources();
  {
    // Usage 8 places the buffer in the default pool, so the device's count of live default-pool
    // resources would show a leak. The array leaves its scope still locked.
    CDspSkinnedVertices vertices(10, 8);
    void* data = nullptr;
    ASSERT_TRUE(vertices.LockAll(data));
  }
  EXPECT_EQ(CDspStatistics::Instance->VertexBufferCount, 0u);
  EXPECT_EQ(Device()->LiveDefaultPoolResources(), before);
}

}  // namespace
