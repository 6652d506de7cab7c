// The texture registry on the recording device: sharing by name, the search
// order, the missing-texture placeholder, creation, release and statistics,
// locks and the opacity cache, device loss, and refusal of bad files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/usage_flags.h"
#include "tests/code_shared/display/texture_fixtures.h"

namespace {

using dsp_texture_test::DdsLayout;
using dsp_texture_test::MakeBmp;
using dsp_texture_test::MakeDds;

class TextureRegistry : public dsp_texture_test::TextureDisplay {};

TEST_F(TextureRegistry, names_differing_in_folder_extension_and_case_share_one_texture) {
  WriteFile("stone.dds", MakeDds(DdsLayout{}));
  int32_t first = -1;
  // The file on disk is stone.dds in the working folder, so this call succeeds only because the
  // folder part is dropped and the case folded before the lookup.
  ASSERT_TRUE(Registry()->LoadTexture("maps\\Stone.DDS", 0, first, 0, 0, nullptr, 26));
  ASSERT_NE(first, -1);
  int32_t second = -1;
  // No stone.jpg exists. The bare name "stone" is already registered, so the call answers with the
  // same handle and adds a reference, although flags and sizes differ.
  ASSERT_TRUE(Registry()->LoadTexture("other\\stone.jpg", 0x100, second, 3, 3, nullptr, 0));
  EXPECT_EQ(second, first);
  EXPECT_EQ(Registry()->GetReferenceCount(first), 2u);
  std::string name;
  ASSERT_TRUE(Registry()->GetTextureName(first, name));
  EXPECT_EQ(name, "stone");
  EXPECT_FALSE(Registry()->IsMissingTexture(first));

  // The name leaves the map with the last reference.
  Registry()->ReleaseTexture(first);
  // Two loads need two releases: the count goes 2, 1, 0, and the entry is freed at 0.
  Registry()->ReleaseTexture(first);
  EXPECT_EQ(Registry()->GetTextureCount(), 0u);
  int32_t third = -1;
  // A load after the last release starts over with a count of 1 instead of continuing an old one.
  ASSERT_TRUE(Registry()->LoadTexture("stone", 0, third, 0, 0, nullptr, 26));
  EXPECT_EQ(Registry()->GetReferenceCount(third), 1u);
}

TEST_F(TextureRegistry, empty_and_unknown_names_share_one_checkerboard_placeholder) {
  int32_t empty = -1;
  int32_t unknown = -1;
  ASSERT_TRUE(Registry()->LoadTexture("", 0, empty, 0, 0, nullptr, 26));
  // Nothing was written under this name, so the lookup fails. The load still answers true, and
  // callers must use IsMissingTexture to tell the placeholder from a real picture.
  ASSERT_TRUE(Registry()->LoadTexture("textures\\nowhere.dds", 0, unknown, 0, 0, nullptr, 26));
  EXPECT_EQ(empty, unknown);
  EXPECT_TRUE(Registry()->IsMissingTexture(empty));
  EXPECT_EQ(Registry()->GetTextureCount(), 1u);

  CDspTextureInfo info;
  ASSERT_TRUE(Registry()->GetTextureInfo(empty, info));
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 64u);
  EXPECT_EQ(info.format, 1);
  CDspTextureLock lock;
  ASSERT_TRUE(Registry()->LockTexture(empty, lock, true, 0));
  // Rows are stepped by the pitch, not by width times 4, because a lock may pad its rows. The
  // lambda reads through lock.data, so it is valid only until UnlockTexture.
  auto pixel = [&](uint32_t r, uint32_t c) {
    const auto* p = static_cast<const uint8_t*>(lock.data) + r * lock.pitch + c * 4;
    return std::vector<uint8_t>(p, p + 4);
  };
  // Both colours read the same with red and blue exchanged, so these checks do not fix the channel
  // order.
  const std::vector<uint8_t> green = {0, 255, 0, 255};
  const std::vector<uint8_t> magenta = {255, 0, 255, 255};
  // The squares are 4 pixels wide, and the sum of row / 4 and column / 4 picks the colour: even is
  // green, odd is magenta. Pixel (63, 59) gives 15 + 14 = 29, magenta; pixel (63, 63) gives 30,
  // green.
  EXPECT_EQ(pixel(0, 0), green);
  EXPECT_EQ(pixel(3, 3), green);
  EXPECT_EQ(pixel(0, 4), magenta);
  EXPECT_EQ(pixel(4, 3), magenta);
  EXPECT_EQ(pixel(4, 4), green);
  EXPECT_EQ(pixel(63, 59), magenta);
  EXPECT_EQ(pixel(63, 63), green);
  Registry()->UnlockTexture(empty);
}

// One lookup: the files to create below the tree, the search folders by index, and the path that
// must come back.
struct SearchCase {
  const char* name;
  std::vector<std::string> files;
  std::vector<std::pair<int32_t, std::string>> paths;
  const char* expected;  // "" when nothing resolves
};

TEST_F(TextureRegistry, names_resolve_extension_by_extension_through_the_search_folders) {
  // The extension is the outer loop and the folder the inner one: a .dds in folder 15 beats a .jpg
  // in the root. For one extension the root comes before folder 0. An extension given in the name
  // is tried first, so "Rock.TGA" finds the .tga although a .dds lies in the root, and the answer
  // is in lower case. A .png is not found, and an empty folder entry adds no place to look.
  const std::vector<SearchCase> cases = {
      {"rock", {"rock.jpg", "d15/rock.dds"}, {{15, "d15"}}, "d15\\rock.dds"},
      {"rock", {"rock.dds", "d0/rock.dds"}, {{0, "d0"}}, "rock.dds"},
      {"rock", {"d3/rock.bmp", "d2/rock.tga"}, {{2, "d2"}, {3, "d3\\"}}, "d2\\rock.tga"},
      {"Rock.TGA", {"d1/rock.tga", "rock.dds"}, {{1, "d1"}}, "d1\\rock.tga"},
      {"rock", {"d5/rock.png"}, {{5, "d5"}}, ""},
      {"rock", {"d7/rock.dds"}, {{7, ""}}, ""},
  };
  for (const SearchCase& test : cases) {
    SCOPED_TRACE(test.expected);
    // Files left by the previous case could satisfy this one, so the tree starts empty.
    std::filesystem::remove_all(folder_ / "tree");
    // One byte of content is enough, since ResolveFileName finds a name without needing a valid
    // picture behind it.
    for (const std::string& file : test.files) WriteFile("tree/" + file, {1});
    // The root is the working folder: look up from inside the tree.
    std::filesystem::current_path(folder_ / "tree");
    // The registry lives through the whole loop, so folders set by an earlier case must be blanked
    // first.
    for (int32_t i = 0; i < 16; ++i) Registry()->SetSearchPath("", i);
    for (const auto& [index, path] : test.paths) Registry()->SetSearchPath(path, index);
    std::string found;
    const bool resolved = Registry()->ResolveFileName(test.name, found);
    EXPECT_EQ(resolved, *test.expected != '\0');
    if (resolved) {
      EXPECT_EQ(found, test.expected);
    }
    // Step out of the tree before the next round deletes it. The checks above are EXPECTs, which
    // do not return early, so this line is reached even after a mismatch.
    std::filesystem::current_path(folder_);
  }
}

TEST_F(TextureRegistry, search_paths_gain_a_trailing_backslash_unless_empty) {
  Registry()->SetSearchPath("data\\textures", 0);
  Registry()->SetSearchPath("data\\items\\", 2);
  // An empty path has to stay empty: with a backslash added it would name the root of the drive
  // instead of an unused entry.
  Registry()->SetSearchPath("", 3);
  EXPECT_EQ(Registry()->GetSearchPath(0), "data\\textures\\");
  EXPECT_EQ(Registry()->GetSearchPath(2), "data\\items\\");
  EXPECT_EQ(Registry()->GetSearchPath(3), "");
}

TEST_F(TextureRegistry, depth_textures_take_the_default_depth_format_and_targets_live_in_video_memory) {
  int32_t depth = -1;
  // No flags are passed, yet the record ends up in video memory and with the device's default
  // depth format in place of the requested 26.
  ASSERT_TRUE(Registry()->CreateTexture(26, 512, 512, 0, depth, 1, 1));
  EXPECT_EQ(Record(depth).format, CDspMainDX9::DefaultDepthFormat);
  EXPECT_NE(Record(depth).flags & DspUsage::VideoMemory, 0u);

  int32_t target = -1;
  // The bit 0x80 stands for flags the registry does not add itself: it must survive while
  // VideoMemory is added to RenderTarget.
  ASSERT_TRUE(Registry()->CreateTexture(0, 32, 16, DspUsage::RenderTarget | 0x80, target, 0, 1));
  const CDspTextureRecord& record = Record(target);
  EXPECT_EQ(record.flags, DspUsage::RenderTarget | DspUsage::VideoMemory | 0x80u);
  EXPECT_EQ(record.levelCount, 0);
  // 32 * 16 pixels at 4 bytes each make 2048 bytes.
  EXPECT_EQ(record.byteSize, 32u * 16u * 4u);

  int32_t dynamic = -1;
  ASSERT_TRUE(Registry()->CreateTexture(2, 8, 8, DspUsage::Dynamic, dynamic, 0, 1));
  EXPECT_EQ(Record(dynamic).flags, DspUsage::Dynamic | DspUsage::VideoMemory);
  EXPECT_EQ(Record(dynamic).levelCount, -1);
}

TEST_F(TextureRegistry, video_memory_textures_are_dropped_on_loss_and_rebuilt_empty_after_reset) {
  int32_t target = -1;
  int32_t managed = -1;
  int32_t depth = -1;
  ASSERT_TRUE(Registry()->CreateTexture(0, 64, 64, DspUsage::RenderTarget, target, 0, 1));
  ASSERT_TRUE(Registry()->CreateTexture(0, 16, 16, 0, managed, 0, 1));
  ASSERT_TRUE(Registry()->CreateTexture(26, 512, 512, 0, depth, 1, 1));
  // Keep the object's address: the managed texture must come through the reset as the same object,
  // not as a rebuilt one.
  IDirect3DTexture9* managedObject = Record(managed).texture;

  // With 1, the first BeginFrame still finds the device lost and the second one can reset it.
  Device()->InjectDeviceLoss(1);
  EXPECT_FALSE(Main()->BeginFrame());  // still lost
  // The table entries outlive the loss, so handles held by callers stay valid while the device
  // objects behind them are gone.
  EXPECT_EQ(Registry()->GetTextureCount(), 3u);
  Main()->BeginFrame();  // not reset yet: reset now
  EXPECT_EQ(Main()->DeviceState, 2);
  EXPECT_NE(Record(target).texture, nullptr);
  EXPECT_NE(Record(depth).depthTexture, nullptr);
  EXPECT_EQ(Record(managed).texture, managedObject);
  EXPECT_EQ(Record(target).width, 64u);
  EXPECT_EQ(Registry()->GetTextureCount(), 3u);
}

TEST_F(TextureRegistry, releasing_the_largest_texture_recomputes_the_largest_area) {
  CDspStatistics* statistics = CDspStatistics::Instance;
  ASSERT_NE(statistics, nullptr);
  // The count is compared as a difference, so textures counted before this test do not matter. The
  // byte total and largest area below are compared as absolute values.
  const uint32_t before = statistics->TextureCount;
  int32_t small = -1;
  int32_t large = -1;
  int32_t system = -1;
  ASSERT_TRUE(Registry()->CreateTexture(0, 16, 8, 0, small, 0, 1));
  ASSERT_TRUE(Registry()->CreateTexture(0, 64, 32, 0, large, 0, 1));
  ASSERT_TRUE(Registry()->CreateTexture(0, 4, 4, DspUsage::SystemMemory, system, 0, 1));
  EXPECT_EQ(statistics->MaxTextureArea, 64u * 32u);
  EXPECT_EQ(statistics->TextureCount, before + 3);
  // The 4x4 system memory texture raises the count but not the bytes: (128 + 2048) * 4 = 8704.
  EXPECT_EQ(statistics->TextureBytes, (16u * 8u + 64u * 32u) * 4u);
  Registry()->ReleaseTexture(large);
  // The maximum cannot simply be lowered by the released area; the remaining textures decide it,
  // here 16 * 8 = 128.
  EXPECT_EQ(statistics->MaxTextureArea, 16u * 8u);
  EXPECT_EQ(statistics->TextureBytes, 16u * 8u * 4u);
  // Handles are reused lowest first.
  int32_t again = -1;
  ASSERT_TRUE(Registry()->CreateTexture(0, 2, 2, 0, again, 0, 1));
  EXPECT_EQ(again, large);
}

TEST_F(TextureRegistry, a_full_table_refuses_the_next_texture_without_a_report) {
  int32_t handle = -1;
  // The table holds 6000 textures; tiny 1x1 ones fill it cheaply.
  for (int32_t i = 0; i < 6000; ++i) ASSERT_TRUE(Registry()->CreateTexture(9, 1, 1, 0, handle, 0, 1)) << i;
  const size_t live = Device()->LiveResources();
  EXPECT_FALSE(Registry()->CreateTexture(9, 1, 1, 0, handle, 0, 1));
  // The handle still held the last good value, so -1 shows that a refusal overwrites it.
  EXPECT_EQ(handle, -1);
  // The refused call must not leave a device object behind.
  EXPECT_EQ(Device()->LiveResources(), live);
  EXPECT_TRUE(dsp_test::Boxes().empty());
}

TEST_F(TextureRegistry, refused_creation_is_reported_unless_quiet_about_video_memory) {
  int32_t handle = -1;
  // FailNext arms a single failure, which is why it is repeated before the second attempt.
  Device()->FailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
  Registry()->QuietMemory = true;
  EXPECT_FALSE(Registry()->CreateTexture(0, 1024, 1024, DspUsage::RenderTarget, handle, 0, 1));
  EXPECT_TRUE(dsp_test::Boxes().empty());
  Registry()->QuietMemory = false;
  Device()->FailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_FALSE(Registry()->CreateTexture(0, 1024, 1024, DspUsage::RenderTarget, handle, 0, 1));
  // Exactly one box: the quiet attempt added none.
  ASSERT_EQ(dsp_test::Boxes().size(), 1u);
  EXPECT_NE(dsp_test::Boxes()[0].find("Create texture"), std::string::npos);
}

TEST_F(TextureRegistry, locks_refuse_static_video_memory_and_bad_handles) {
  int32_t target = -1;
  int32_t dynamic = -1;
  ASSERT_TRUE(Registry()->CreateTexture(0, 8, 8, DspUsage::RenderTarget, target, 0, 1));
  ASSERT_TRUE(Registry()->CreateTexture(0, 8, 8, DspUsage::Dynamic, dynamic, 0, 1));
  CDspTextureLock lock;
  EXPECT_FALSE(Registry()->LockTexture(target, lock, false, 0));
  EXPECT_FALSE(Registry()->LockTexture(-1, lock, false, 0));
  // Handle 4000 is below the table size of 6000, so this hits an unused entry rather than the end
  // of the table.
  EXPECT_FALSE(Registry()->LockTexture(4000, lock, false, 0));
  ASSERT_TRUE(Registry()->LockTexture(dynamic, lock, false, 0));
  EXPECT_EQ(lock.width, 8u);
  EXPECT_EQ(lock.format, 0);
  // A row needs 8 * 4 = 32 bytes; the device may use more.
  EXPECT_GE(lock.pitch, 32u);
  Registry()->UnlockTexture(dynamic);
  Registry()->UnlockTexture(-1);

  int32_t volume = -1;
  ASSERT_TRUE(Registry()->CreateTexture(9, 4, 4, 0, volume, 2, 3));
  ASSERT_TRUE(Registry()->LockTexture(volume, lock, true, 0));
  EXPECT_EQ(lock.depth, 3u);
  // One slice is 4 rows of 4 bytes, 16 in all.
  EXPECT_EQ(lock.slicePitch, 16u);
  Registry()->UnlockTexture(volume);
}

TEST_F(TextureRegistry, opacity_is_cached_until_a_write_lock) {
  int32_t handle = -1;
  ASSERT_TRUE(Registry()->CreateTexture(0, 8, 4, 0, handle, 0, 1));
  // Passing false as the third argument takes a write lock, which is what drops the cached answer.
  // With fill, the alpha of all 32 pixels becomes 255 before the single pixel is set.
  auto setAlpha = [&](uint32_t r, uint32_t c, uint8_t alpha, bool fill) {
    CDspTextureLock lock;
    ASSERT_TRUE(Registry()->LockTexture(handle, lock, false, 0));
    auto* bytes = static_cast<uint8_t*>(lock.data);
    if (fill)
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) bytes[y * lock.pitch + x * 4 + 3] = 255;
    bytes[r * lock.pitch + c * 4 + 3] = alpha;
    Registry()->UnlockTexture(handle);
  };
  setAlpha(0, 0, 255, true);
  EXPECT_TRUE(Registry()->IsOpaque(handle));

  // A read-only lock keeps the answer, even though the pixels changed behind it.
  CDspTextureLock lock;
  ASSERT_TRUE(Registry()->LockTexture(handle, lock, true, 0));
  // This is the last pixel, row 3 and column 7, and byte 3 is its alpha. Writing through a
  // read-only lock is deliberate here: it makes a stale cache visible.
  static_cast<uint8_t*>(lock.data)[3 * lock.pitch + 7 * 4 + 3] = 254;
  Registry()->UnlockTexture(handle);
  EXPECT_TRUE(Registry()->IsOpaque(handle));

  // The same value is written again, but under a write lock, so the pixels are now scanned afresh.
  // A single alpha of 254 is enough to lose opacity.
  setAlpha(3, 7, 254, false);
  EXPECT_FALSE(Registry()->IsOpaque(handle));
  setAlpha(3, 7, 255, false);
  EXPECT_TRUE(Registry()->IsOpaque(handle));

  int32_t target = -1;
  ASSERT_TRUE(Registry()->CreateTexture(0, 8, 8, DspUsage::RenderTarget, target, 0, 1));
  // A render target refuses a direct lock, so its pixels have to be read through a temporary copy.
  EXPECT_FALSE(Registry()->IsOpaque(target));
  EXPECT_FALSE(Registry()->IsOpaque(-1));
  // The temporary copy is gone again.
  EXPECT_EQ(Registry()->GetTextureCount(), 2u);
}

TEST_F(TextureRegistry, binding_sets_textures_and_never_surfaces) {
  int32_t texture = -1;
  int32_t surface = -1;
  ASSERT_TRUE(Registry()->CreateTexture(0, 8, 8, 0, texture, 0, 1));
  ASSERT_TRUE(Registry()->CreateTexture(0, 8, 8, DspUsage::RenderTarget, surface, 4, 1));
  Device()->ClearLog();
  Registry()->BindTexture(2, texture);
  EXPECT_EQ(Device()->BoundTexture(2), Record(texture).texture);
  // A surface, no handle and an unused handle: none of the three may reach the device, not even as
  // a null texture.
  Registry()->BindTexture(3, surface);
  Registry()->BindTexture(3, -1);
  Registry()->BindTexture(3, 77);
  EXPECT_EQ(Count("SetTexture(3"), 0u);

  Registry()->SetRenderTarget(surface, 0);
  EXPECT_EQ(Count("SetRenderTarget(0"), 1u);
  int32_t volume = -1;
  ASSERT_TRUE(Registry()->CreateTexture(9, 4, 4, 0, volume, 2, 2));
  Registry()->SetRenderTarget(volume, 0);
  // The volume is refused as a target, so the count stays at the one call made for the surface.
  EXPECT_EQ(Count("SetRenderTarget("), 1u);
}

TEST_F(TextureRegistry, enumeration_lists_names_and_descriptions_in_handle_order) {
  WriteFile("grass.dds", MakeDds(DdsLayout{8, 8}));
  int32_t created = -1;
  int32_t loaded = -1;
  ASSERT_TRUE(Registry()->CreateTexture(2, 4, 2, 0, created, 0, 1));
  ASSERT_TRUE(Registry()->LoadTexture("grass", 0, loaded, 0, 0, nullptr, 26));
  std::vector<CDspTextureListing> list;
  Registry()->EnumerateTextures(list);
  ASSERT_EQ(list.size(), 2u);
  // A texture made by CreateTexture has no name, yet it is listed, with an empty one.
  EXPECT_EQ(list[0].name, "");
  EXPECT_EQ(list[0].info.width, 4u);
  EXPECT_EQ(list[1].name, "grass");
  EXPECT_EQ(list[1].info.width, 8u);
  EXPECT_EQ(list[1].info.format, 0);

  CDspTextureInfo info;
  // Unlike GetTextureInfo, this call also takes a reference, raising the count from 1 to 2, so a
  // caller owes one more ReleaseTexture.
  ASSERT_TRUE(Registry()->AcquireTextureInfo(loaded, info));
  EXPECT_EQ(Registry()->GetReferenceCount(loaded), 2u);
  EXPECT_FALSE(Registry()->AcquireTextureInfo(99, info));
}

}  // namespace
