// Image loading on the recording device: the registry's own DDS reader
// (block formats, mip chains, cubes, format substitution), the level-skip
// rules that choose between it and the helper library, and refusal of
// damaged files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/usage_flags.h"
#include "tests/code_shared/display/texture_fixtures.h"

namespace {

using dsp_texture_test::DdsLayout;
using dsp_texture_test::MakeBmp;
using dsp_texture_test::MakeDds;

// Loads files built in memory and compares the resulting record and pixels with the bytes that
// went in. Load sends the bytes through a stream and returns a handle or -1, FileLevel cuts the
// expected bytes out of the file, and the fixture's LevelBytes supplies the actual ones. The
// derived fixture SubstitutedLoading repeats this on a device that refuses one format. Named files
// take the other route, from WriteFile to LoadTexture.
class TextureLoading : public dsp_texture_test::TextureDisplay {
 protected:
  // Loads file bytes through a memory stream; -1 when refused.
  int32_t Load(const std::vector<uint8_t>& bytes, int32_t levelSkip = 0, int32_t type = 0, int32_t format = 26,
               uint32_t flags = 0) {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    int32_t handle = -1;
    const bool loaded = Registry()->LoadTextureFromStream(stream, static_cast<uint32_t>(bytes.size()), flags, handle,
                                                          levelSkip, type, format);
    // The return value and the handle must tell the same story, which lets the tests check the
    // handle alone.
    EXPECT_EQ(loaded, handle != -1);
    return handle;
  }

  // The file's bytes of one face and level.
  static std::vector<uint8_t> FileLevel(const std::vector<uint8_t>& file, const DdsLayout& layout, uint32_t face,
                                        uint32_t level) {
    // The pixel data starts after 4 bytes of magic and a 124-byte header.
    size_t offset = 128;
    for (uint32_t f = 0; f <= face; ++f)
      for (uint32_t l = 0; l < layout.mipCount; ++l) {
        if (f == face && l == level) {
          return std::vector<uint8_t>(
              file.begin() + static_cast<std::ptrdiff_t>(offset),
              file.begin() + static_cast<std::ptrdiff_t>(offset) + dsp_texture_test::LevelBytes(layout, l));
        }
        // Skips the levels in front of the wanted one. In a 4 x 4 cube with 32-bit pixels and
        // three levels a face takes 64 + 16 + 4 = 84 bytes, so level 1 of face 1 starts at 128 +
        // 84 + 64 = 276.
        offset += dsp_texture_test::LevelBytes(layout, l);
      }
    // Reached when the level is not in the file.
    return {};
  }
};

TEST_F(TextureLoading, block_compressed_files_of_five_by_five_copy_two_by_two_blocks) {
  struct Case {
    D3DFORMAT format;
    int32_t code;
    uint32_t blockBytes;
  };
  for (const Case& test : {Case{D3DFMT_DXT1, 4, 8}, Case{D3DFMT_DXT5, 8, 16}}) {
    SCOPED_TRACE(test.code);
    const DdsLayout layout{5, 5, test.format};
    const std::vector<uint8_t> file = MakeDds(layout);
    // Five pixels need two blocks each way, so the file holds four blocks: 160 bytes for DXT1 and
    // 192 for DXT5.
    ASSERT_EQ(file.size(), 128u + 4u * test.blockBytes);
    const int32_t handle = Load(file);
    ASSERT_NE(handle, -1);
    const CDspTextureRecord& record = Record(handle);
    EXPECT_EQ(record.format, test.code);
    EXPECT_EQ(record.width, 5u);
    EXPECT_EQ(record.height, 5u);
    EXPECT_EQ(record.levelCount, 1);
    // The recorded size counts pixels and not whole blocks: 25 * 4 / 8 gives 12 for DXT1, although
    // the level stores 32 bytes.
    EXPECT_EQ(record.byteSize, 5u * 5u * (test.code == 4 ? 4u : 8u) / 8u);
    EXPECT_EQ(LevelBytes(handle, 0), FileLevel(file, layout, 0, 0));
  }
}

TEST_F(TextureLoading, uncompressed_files_fill_every_mip_level) {
  // The header's size field holds either 32, the bytes of a row, or 128, the bytes of the first
  // level. Both forms must load the same.
  for (bool pitchFlag : {false, true}) {
    const DdsLayout layout{8, 4, D3DFMT_A8R8G8B8, 4, false, pitchFlag};
    const std::vector<uint8_t> file = MakeDds(layout);
    const int32_t handle = Load(file);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(Record(handle).levelCount, 4);
    EXPECT_EQ(Record(handle).format, 0);
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so the width goes on shrinking after the
    // height has reached 1.
    for (uint32_t level = 0; level < 4; ++level)
      EXPECT_EQ(LevelBytes(handle, level), FileLevel(file, layout, 0, level));
  }
}

TEST_F(TextureLoading, cube_files_fill_all_six_faces_and_a_level_skip_starts_at_the_matching_level) {
  const DdsLayout layout{4, 4, D3DFMT_A8R8G8B8, 3, true};
  const std::vector<uint8_t> file = MakeDds(layout);
  // Type 5 leaves the kind to the file, which turns out to be a cube, type 3. The second load
  // below asks for type 3 outright.
  const int32_t whole = Load(file, 0, 5);
  ASSERT_NE(whole, -1);
  EXPECT_EQ(Record(whole).type, 3);
  EXPECT_EQ(Record(whole).levelCount, 3);
  for (uint32_t face = 0; face < 6; ++face)
    for (uint32_t level = 0; level < 3; ++level)
      EXPECT_EQ(LevelBytes(whole, level, static_cast<int32_t>(face)), FileLevel(file, layout, face, level));

  // Skipping one level makes a 2 x 2 cube from the file's second level
  // instead of writing the 4 x 4 rows into it.
  const int32_t skipped = Load(file, 1, 3);
  ASSERT_NE(skipped, -1);
  EXPECT_EQ(Record(skipped).width, 2u);
  // Of the sizes 4, 2 and 1 the last two remain, and level 0 of the texture is level 1 of the
  // file.
  EXPECT_EQ(Record(skipped).levelCount, 2);
  for (uint32_t face = 0; face < 6; ++face)
    EXPECT_EQ(LevelBytes(skipped, 0, static_cast<int32_t>(face)), FileLevel(file, layout, face, 1));
}

// Its device refuses D3DFMT_R5G6B5, so the registry has to pick another format for such files.
class SubstitutedLoading : public TextureLoading {
 protected:
  RecorderSetup MakeSetup() override {
    RecorderSetup setup;
    setup.refusedFormats = {D3DFMT_R5G6B5};
    return setup;
  }
};

TEST_F(SubstitutedLoading, a_refused_format_is_read_into_the_start_of_each_wider_pixel_only_without_level_skip) {
  const DdsLayout layout{4, 2, D3DFMT_R5G6B5, 2};
  // Every pixel pure red: 0xF800.
  const std::vector<uint8_t> file =
      MakeDds(layout, [](uint32_t, uint32_t, uint32_t i) { return static_cast<uint8_t>(i % 2 == 0 ? 0x00 : 0xF8); });
  // Without a level skip the registry's own reader takes the file and does not convert the
  // colours.
  const int32_t own = Load(file);
  ASSERT_NE(own, -1);
  EXPECT_EQ(Record(own).d3dFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(Record(own).format, 1);
  for (uint32_t level = 0; level < 2; ++level) {
    const std::vector<uint8_t> bytes = LevelBytes(own, level);
    // Four bytes per pixel after the substitution: 32 bytes for the 4 x 2 level and 8 for the 2 x
    // 1 level.
    ASSERT_EQ(bytes.size(), (4u >> level) * (2u >> level) * 4u);
    for (size_t p = 0; p < bytes.size(); p += 4) {
      // The two file bytes 00 F8 stand unchanged at the start of the wider pixel. The other two
      // bytes are not checked.
      EXPECT_EQ(bytes[p], 0x00);
      EXPECT_EQ(bytes[p + 1], 0xF8);
    }
  }

  // A level skip of 128 keeps the size but goes through the helper library,
  // which converts the colours.
  const int32_t converted = Load(file, 128);
  ASSERT_NE(converted, -1);
  EXPECT_EQ(Record(converted).width, 4u);
  const std::vector<uint8_t> bytes = LevelBytes(converted, 0);
  ASSERT_GE(bytes.size(), 4u);
  // The bytes run B, G, R, so converted red is FF at index 2 with 00 at index 1, where the
  // unconverted pixel has F8.
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[1], 0x00);
}

// 2 quarters the size, 33 counts as 1 and halves it, and 128 counts as 0 and keeps 256 x 128.
TEST_F(TextureLoading, level_skips_count_modulo_thirty_two) {
  const std::vector<uint8_t> file = MakeBmp(256, 128, 10, 20, 30);
  for (const auto& [skip, width, height] :
       {std::tuple{2, 64u, 32u}, std::tuple{33, 128u, 64u}, std::tuple{128, 256u, 128u}}) {
    SCOPED_TRACE(skip);
    // Format 1 is given because a 24-bit file has no code of its own and would be refused with the
    // default 26.
    const int32_t handle = Load(file, skip, 0, 1);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(Record(handle).width, width);
    EXPECT_EQ(Record(handle).height, height);
  }
}

TEST_F(TextureLoading, a_format_without_a_code_needs_a_fixed_code_to_load) {
  const std::vector<uint8_t> file = MakeBmp(4, 4, 10, 20, 30);  // 24-bit: no code
  // The default 26 takes the format from the file, and this one has no code to record.
  EXPECT_EQ(Load(file), -1);
  const int32_t handle = Load(file, 0, 0, 0);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(Record(handle).format, 0);
  const std::vector<uint8_t> bytes = LevelBytes(handle, 0);
  ASSERT_GE(bytes.size(), 4u);
  // The first three bytes are blue, green and red, in the order they were passed to MakeBmp.
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes[1], 20);
  EXPECT_EQ(bytes[2], 30);
}

TEST_F(TextureLoading, type_five_takes_the_files_kind_and_a_named_file_is_shared_after_loading) {
  WriteFile("textures/sky.dds", MakeDds(DdsLayout{4, 4, D3DFMT_A8R8G8B8, 1, true}));
  // The file lies in a subfolder and is asked for without folder or extension, so the search path
  // has to lead to it.
  Registry()->SetSearchPath("textures", 0);
  int32_t handle = -1;
  ASSERT_TRUE(Registry()->LoadTexture("sky", 0, handle, 0, 5, nullptr, 26));
  EXPECT_EQ(Record(handle).type, 3);
  EXPECT_EQ(Record(handle).name, "sky");
  EXPECT_EQ(Registry()->GetTextureCount(), 1u);
}

TEST_F(TextureLoading, damaged_files_are_refused_and_leave_nothing_behind) {
  // The undamaged file has 128 + 256 + 64 + 16 + 4 = 468 bytes. The cases below cut or alter
  // copies of it.
  const std::vector<uint8_t> good = MakeDds(DdsLayout{8, 8, D3DFMT_A8R8G8B8, 4});
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  cases.push_back({"garbage", {1, 2, 3, 4, 5, 6, 7, 8}});
  cases.push_back({"magic only", {'D', 'D', 'S', ' '}});
  cases.push_back({"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 60)});
  // The last 20 bytes are exactly the 2 x 2 and 1 x 1 levels, so the larger levels are still
  // complete.
  cases.push_back({"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 20)});
  std::vector<uint8_t> huge = good;
  // The height is stored at offset 12; with both low bytes set it becomes 65535.
  huge[12] = 0xFF;  // height 0x...FF
  huge[13] = 0xFF;
  cases.push_back({"huge size", huge});
  std::vector<uint8_t> pitch = good;
  pitch[8] |= 0x08;  // pitch flag, pitch field far beyond the data
  // The size field at offset 20 now reads 0x100000, over a million bytes per row.
  pitch[20] = 0x00;
  pitch[21] = 0x00;
  pitch[22] = 0x10;
  cases.push_back({"huge pitch", pitch});
  std::vector<uint8_t> mips = good;
  // The level count at offset 28 becomes 255, while the data holds four levels.
  mips[28] = 0xFF;  // mip-map count beyond the data
  cases.push_back({"mip count", mips});

  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Load(bytes), -1);
    // Tried once more as a cube, since a damaged file must be refused whichever kind is asked for.
    EXPECT_EQ(Load(bytes, 0, 3), -1);
  }
  // A refused load must not leave a half-made texture in the registry.
  EXPECT_EQ(Registry()->GetTextureCount(), 0u);

  // A byte count beyond the stream is refused before anything is read.
  CBaseMemoryStreamIn stream(good.data(), static_cast<uint32_t>(good.size()), false, false);
  // Starts at a value other than -1, so the check below proves that the failed call reset it.
  int32_t handle = 7;
  EXPECT_FALSE(Registry()->LoadTextureFromStream(stream, 0x7FFFFFFF, 0, handle, 0, 0, 26));
  EXPECT_EQ(handle, -1);

  // A damaged named file fails instead of falling back to the placeholder.
  WriteFile("broken.dds", {'D', 'D', 'S', ' ', 1, 2});
  EXPECT_FALSE(Registry()->LoadTexture("broken", 0, handle, 0, 0, nullptr, 26));
  EXPECT_EQ(handle, -1);
}

}  // namespace
