// Copies between textures and surfaces, saving to image files, texture
// objects and the capture holder, on the recording device.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/dx9/capture_holder.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/usage_flags.h"
#include "platform/d3dx9/d3dx9_tex.h"
#include "tests/code_shared/display/texture_fixtures.h"

namespace {

using dsp_texture_test::DdsLayout;
using dsp_texture_test::MakeDds;

// Drives the texture registry by integer handle and judges the outcome from three sides: device
// calls counted in the recorder's log, pixels read back through a lock, and the registry's own
// records. Where calls are counted, the log is cleared after the textures exist, so that setup
// calls stay out of the count. Later tests use the texture classes, the render state cache and the
// capture holder, which reach the same registry, so the lifetime of an object decides how long its
// handle stays referenced.
class TextureCopies : public dsp_texture_test::TextureDisplay {
 protected:
  // The texture is square, size being passed as both width and height. A helper that returns a
  // value cannot use ASSERT_TRUE, so a failed creation is recorded and the test runs on with
  // whatever handle is left.
  int32_t Create(uint32_t flags, int32_t type = 0, uint32_t size = 64, int32_t format = 0) {
    int32_t handle = -1;
    EXPECT_TRUE(Registry()->CreateTexture(format, size, size, flags, handle, type, 1));
    return handle;
  }

  // Fills a lockable texture: the pixel at column c holds c in every byte.
  void FillColumns(int32_t handle) {
    CDspTextureLock lock;
    // The third argument is false here because the pixels are written; the tests that just read a
    // texture pass true.
    ASSERT_TRUE(Registry()->LockTexture(handle, lock, false, 0));
    // The byte written is c + 1: column 0 holds 1 and column 63 of a 64-pixel row holds 64. No
    // column of such a texture is zero, so a zero found in a copy means the pixel was not written.
    // Rows are stepped by lock.pitch, which may exceed width * 4.
    for (uint32_t r = 0; r < lock.height; ++r)
      for (uint32_t c = 0; c < lock.width; ++c)
        std::memset(static_cast<uint8_t*>(lock.data) + r * lock.pitch + c * 4, static_cast<int>(c + 1), 4);
    Registry()->UnlockTexture(handle);
  }
};

// Each row makes a pair of textures and copies one to the other. The device call named by the row
// must appear exactly once and the other two not at all; a row that names none of them still has
// to copy successfully.
TEST_F(TextureCopies, the_copy_path_follows_the_pools_and_formats) {
  struct Case {
    const char* expected;
    uint32_t sourceFlags;
    int32_t sourceType;
    uint32_t destinationFlags;
    int32_t destinationFormat;
  };
  // Type 4 is the multisampled surface that CDspRendertargetTexture makes further down. The first
  // and sixth rows have the same flags and differ just in the destination format, which is enough
  // to rule out UpdateSurface.
  const Case cases[] = {
      {"UpdateSurface(", DspUsage::SystemMemory, 0, DspUsage::Dynamic, 0},
      {"StretchRect(", DspUsage::RenderTarget, 0, DspUsage::RenderTarget, 0},
      {"StretchRect(", DspUsage::RenderTarget, 4, DspUsage::Dynamic | DspUsage::RenderTarget, 0},
      {"GetRenderTargetData(", DspUsage::RenderTarget, 4, DspUsage::SystemMemory, 0},
      {"", 0, 0, 0, 0},                                       // managed to managed: the helper library
      {"", DspUsage::SystemMemory, 0, DspUsage::Dynamic, 1},  // formats differ
      {"", 0, 0, DspUsage::SystemMemory, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.expected) + std::to_string(test.sourceFlags) + "->" +
                 std::to_string(test.destinationFlags));
    const int32_t source = Create(test.sourceFlags, test.sourceType);
    const int32_t destination = Create(test.destinationFlags, 0, 64, test.destinationFormat);
    // Creating the two textures may log calls of its own, so the log is emptied right before the
    // copy.
    Device()->ClearLog();
    EXPECT_TRUE(Registry()->CopyTexture(source, destination, 0, 0, 0));
    for (const char* call : {"UpdateSurface(", "StretchRect(", "GetRenderTargetData("})
      EXPECT_EQ(Count(call), std::string(call) == test.expected ? 1u : 0u) << call;
    Registry()->ReleaseTexture(source);
    Registry()->ReleaseTexture(destination);
  }
}

// Copying 64 columns to x = 32 of a 64-pixel destination leaves room for 32. A scaled copy would
// squeeze all the columns in and end near 64 at the right edge, while a cut one ends at 32.
TEST_F(TextureCopies, a_copy_that_does_not_fit_is_cut_off_not_scaled) {
  const int32_t source = Create(0);
  const int32_t destination = Create(0);
  FillColumns(source);
  ASSERT_TRUE(Registry()->CopyTexture(source, destination, 32, 0, 0));
  CDspTextureLock lock;
  ASSERT_TRUE(Registry()->LockTexture(destination, lock, true, 0));
  // FillColumns writes all rows alike, so one row can stand for the rest. The destination was
  // never filled, and the zero expected left of the copy is what a new texture holds on this
  // device.
  const auto* row = static_cast<const uint8_t*>(lock.data) + 10 * lock.pitch;
  EXPECT_EQ(row[31 * 4], 0);   // left of the copy: untouched
  EXPECT_EQ(row[32 * 4], 1);   // source column 0
  EXPECT_EQ(row[63 * 4], 32);  // source column 31, the last that fits
  Registry()->UnlockTexture(destination);
}

// A cube (type 3), a volume (type 2) and the handle -1 each have to make the copy return false.
// The volume is tried as a destination in CopyTexture and as a source in CopySurface.
TEST_F(TextureCopies, copies_refuse_sources_that_are_neither_textures_nor_targets) {
  const int32_t cube = Create(0, 3, 8);
  const int32_t plain = Create(0);
  // Create passes 1 as the last argument, so the volume, made with 2, calls the registry directly.
  const int32_t volume = [&] {
    int32_t handle = -1;
    EXPECT_TRUE(Registry()->CreateTexture(0, 8, 8, 0, handle, 2, 2));
    return handle;
  }();
  EXPECT_FALSE(Registry()->CopyTexture(cube, plain, 0, 0, 0));
  EXPECT_FALSE(Registry()->CopyTexture(plain, volume, 0, 0, 0));
  EXPECT_FALSE(Registry()->CopyTexture(plain, -1, 0, 0, 0));
  EXPECT_FALSE(Registry()->CopySurface(volume, plain));
}

// The sizes differ, 32 against 64, so the copy has to scale and must reach the device as a single
// StretchRect.
TEST_F(TextureCopies, surface_copies_stretch_linearly_and_report_failures) {
  const int32_t source = Create(DspUsage::RenderTarget, 0, 32);
  const int32_t destination = Create(DspUsage::RenderTarget, 0, 64);
  Device()->ClearLog();
  EXPECT_TRUE(Registry()->CopySurface(source, destination));
  ASSERT_EQ(Count("StretchRect("), 1u);
  // The recorder makes the next StretchRect return E_FAIL. CopySurface must pass that on as false
  // and put up one message that names the call.
  Device()->FailNext("StretchRect", E_FAIL);
  EXPECT_FALSE(Registry()->CopySurface(source, destination));
  // The size is asserted first because the next line reads element 0. A count of one also shows
  // that the successful copy above reported nothing.
  ASSERT_EQ(dsp_test::Boxes().size(), 1u);
  EXPECT_NE(dsp_test::Boxes()[0].find("StretchRect"), std::string::npos);
}

TEST_F(TextureCopies, saving_without_a_format_writes_a_size_prefixed_file) {
  const int32_t handle = Create(0, 0, 8);
  FillColumns(handle);
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(Registry()->SaveTexture(handle, 0, out, true, 26, false, 0));
  // The prefix takes four bytes, so there must be more than four before it is read and the bytes
  // behind it are examined.
  ASSERT_GT(out.GetPosition(), 4u);
  uint32_t count = 0;
  std::memcpy(&count, out.GetBuffer(), 4);
  // The prefix counts the bytes that follow it and not itself, hence the 4 taken off the stream
  // position.
  EXPECT_EQ(count, out.GetPosition() - 4);
  EXPECT_EQ(out.GetBuffer()[4], 'B');
  EXPECT_EQ(out.GetBuffer()[5], 'M');

  // Converted to DXT1 and saved whole, the file is a DDS with a full chain.
  CBaseMemoryStreamOut dds;
  // Without the prefix the image starts at byte 0, so the magic is looked for there and not at
  // offset 4 as above. Format code 4 asks for DXT1.
  EXPECT_TRUE(Registry()->SaveTexture(handle, 5, dds, false, 4, true, 0));
  // A DDS file opens with 128 bytes of magic and header, so anything longer holds pixel data too.
  ASSERT_GT(dds.GetPosition(), 128u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dds.GetBuffer()), 4), "DDS ");
  D3DXIMAGE_INFO info;
  ASSERT_TRUE(D3DSucceeded(D3DXGetImageInfoFromFileInMemory(dds.GetBuffer(), dds.GetPosition(), &info)));
  EXPECT_EQ(info.Format, D3DFMT_DXT1);
  // An 8 x 8 image has the levels 8, 4, 2 and 1.
  EXPECT_EQ(info.MipLevels, 4u);

  // A texture object saves through a file of its own.
  CDspStdTexture object(4, 4, 0, 0);
  EXPECT_TRUE(object.SaveToFile("saved.tga", 2, true, 26, false, 0));
  // The relative name given to SaveToFile ends up in folder_ because the fixture made that the
  // working folder.
  std::ifstream saved(folder_ / "saved.tga", std::ios::binary);
  uint32_t prefix = 0;
  saved.read(reinterpret_cast<char*>(&prefix), 4);
  saved.seekg(0, std::ios::end);
  // The sum is taken in 64 bits so that adding 4 to a large prefix cannot wrap around.
  EXPECT_EQ(static_cast<uint64_t>(saved.tellg()), uint64_t{prefix} + 4);

  // A file that cannot be written is reported.
  EXPECT_FALSE(object.SaveToFile("no_such_folder\\saved.tga", 2, true, 26, false, 0));

  // Only 2D textures are saved; the others report it.
  CBaseMemoryStreamOut nothing;
  EXPECT_FALSE(Registry()->SaveTexture(Create(0, 3, 8), 0, nothing, true, 26, false, 0));
  EXPECT_FALSE(Registry()->SaveTexture(-1, 0, nothing, true, 26, false, 0));
  // The refusals must come before any output, the size prefix included.
  EXPECT_EQ(nothing.GetPosition(), 0u);
}

TEST_F(TextureCopies, texture_objects_own_one_reference_each) {
  WriteFile("bark.dds", MakeDds(DdsLayout{}));
  {
    // The inner block ends the objects' lives before the final count. Both names lead to one
    // handle, so the folder, the extension and the letter case play no part in finding a loaded
    // texture.
    CDspStdTexture first("trees\\bark.dds", 0, 0, 26);
    CDspStdTexture second("BARK", 0, 0, 26);
    EXPECT_EQ(first.GetHandle(), second.GetHandle());
    EXPECT_FALSE(first.HasLoadFailed());
    EXPECT_EQ(first.GetInfo().width, 4u);
    // Checked before the cube object below takes a further reference to the same handle.
    EXPECT_EQ(Registry()->GetReferenceCount(first.GetHandle()), 2u);

    // A missing file is not a failed load: the object gets the placeholder and stays usable.
    CDspStdTexture missing("nothing_here", 0, 0, 26);
    EXPECT_FALSE(missing.HasLoadFailed());
    EXPECT_TRUE(Registry()->IsMissingTexture(missing.GetHandle()));

    // The object reports type 3 for itself even though the handle it shares was loaded from a
    // plain 4 x 4 file.
    CDspStdCubeTexture cube("bark", 0);  // shared: the first load decided the kind
    EXPECT_EQ(cube.GetHandle(), first.GetHandle());
    EXPECT_EQ(cube.GetInfo().type, 3);
  }
  // Only the placeholder stays (the registry owns it).
  EXPECT_EQ(Registry()->GetTextureCount(), 1u);
}

// The stream holds a four-byte length and then the file. For an 8 x 8 image of 32-bit pixels that
// is 128 + 256 = 384 bytes behind the prefix.
TEST_F(TextureCopies, a_size_prefixed_stream_supplies_its_own_byte_count) {
  const std::vector<uint8_t> file = MakeDds(DdsLayout{8, 8});
  std::vector<uint8_t> bytes(4);
  const uint32_t size = static_cast<uint32_t>(file.size());
  std::memcpy(bytes.data(), &size, 4);
  bytes.insert(bytes.end(), file.begin(), file.end());
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  // The count of 3 passed here is far too small for the file, so the load can succeed only if the
  // prefix replaces it.
  CDspStdTexture texture(stream, 0, 0, 26, true, 3);
  ASSERT_FALSE(texture.HasLoadFailed());
  EXPECT_EQ(texture.GetInfo().width, 8u);

  // Two bytes cannot hold the four-byte prefix. The failed object has handle -1, and its info
  // still shows the type and format it was asked for.
  CBaseMemoryStreamIn empty(bytes.data(), 2, false, false);
  CDspStdTexture failed(empty, 0, 0, 26, true, 100);
  EXPECT_TRUE(failed.HasLoadFailed());
  EXPECT_EQ(failed.GetHandle(), -1);
  EXPECT_EQ(failed.GetInfo().type, 0);
  EXPECT_EQ(failed.GetInfo().format, 26);
}

TEST_F(TextureCopies, subclasses_choose_flags_and_types) {
  CDspDynamicTexture dynamic(8, 8, 0, true, false, true);
  EXPECT_EQ(Record(dynamic.GetHandle()).flags, 0x49u);
  CDspRendertargetTexture target(16, 16, 0, false, false);
  EXPECT_EQ(Record(target.GetHandle()).flags, 0x28u);
  EXPECT_EQ(target.GetInfo().type, 0);
  // Compared with target, the last argument adds the bit 0x200 to the flags and turns type 0 into
  // type 4.
  CDspRendertargetTexture multisampled(16, 16, 0, false, true);
  EXPECT_EQ(multisampled.GetInfo().type, 4);
  EXPECT_EQ(Record(multisampled.GetHandle()).flags, 0x228u);
  CDspDepthTexture depth(512, 512);
  EXPECT_EQ(depth.GetInfo().format, CDspMainDX9::DefaultDepthFormat);
  CDspVolumeTexture volume(9, 4, 4, 2);
  EXPECT_EQ(volume.GetInfo().depth, 2u);
}

// A real texture is bound before each clearing step; otherwise a stage that had been empty all
// along would pass the null checks.
TEST_F(TextureCopies, binding_a_surface_or_failed_texture_clears_the_stage) {
  CDspStdTexture texture(8, 8, 0, 0);
  CDspRendertargetTexture multisampled(16, 16, 0, false, true);
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  ASSERT_NE(states, nullptr);
  states->SetTexture(0, &texture);
  EXPECT_EQ(Device()->BoundTexture(0), Record(texture.GetHandle()).texture);
  states->SetTexture(0, &multisampled);
  EXPECT_EQ(Device()->BoundTexture(0), nullptr);
  states->SetTexture(0, &texture);
  states->SetTexture(0, nullptr);
  EXPECT_EQ(Device()->BoundTexture(0), nullptr);
}

// The cache must not take an equal object pointer to mean an equal texture. If it skipped the
// second SetTexture for that reason, the device would go on using the first object's texture.
TEST_F(TextureCopies, a_new_texture_at_a_deleted_one_s_address_is_bound_again) {
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  ASSERT_NE(states, nullptr);
  // The same storage for both, as the allocator may well give it.
  alignas(CDspStdTexture) unsigned char storage[sizeof(CDspStdTexture)];
  auto* first = new (storage) CDspStdTexture(8, 8, 0, 0);
  states->SetTexture(0, first);
  states->SetTexture(5, first);
  // The object is destroyed while bound to stages 0 and 5, so the cache has to forget it on both.
  // Placement new needs this explicit destructor call, as the storage array never runs one.
  first->~CDspStdTexture();
  auto* second = new (storage) CDspStdTexture(4, 4, 0, 0);
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  for (uint32_t stage : {0u, 5u}) {
    states->SetTexture(stage, second);
    EXPECT_EQ(Device()->BoundTexture(stage), Record(second->GetHandle()).texture) << stage;
  }
  second->~CDspStdTexture();
}

// The object's destructor runs after CDspTextures::Instance has become null, so it must cope
// without a registry. Reaching the end without a crash is the result being tested.
TEST_F(TextureCopies, objects_outliving_the_registry_release_nothing) {
  auto texture = std::make_unique<CDspStdTexture>(8, 8, 0, 0);
  DestroyDspTextures();
  EXPECT_EQ(CDspTextures::Instance, nullptr);
  texture.reset();
  SUCCEED();
}

// Records the calls made by the capture holder. All effects write to one shared list, which keeps
// the order of calls across effects. There is no base class: the holder accepts the type for its
// two methods.
struct FakeEffect {
  std::vector<std::string>* calls;
  void PrepareSource(CDspTexture* source, const float* inverse) {
    calls->push_back("prepare " + std::to_string(source != nullptr) + " " + std::to_string(inverse[0]));
  }
  void Render(CDspTexture*, const float*) { calls->push_back("render"); }
};

TEST_F(TextureCopies, post_effects_read_a_fresh_copy_of_the_target_before_each_effect) {
  CDspCaptureHolder holder(Device(), 64, 32);
  ASSERT_NE(holder.GetCapture(), nullptr);
  EXPECT_EQ(holder.GetCapture()->GetInfo().width, 64u);
  // GetBackBuffer adds a reference to the surface, which the Release at the end of the test gives
  // back.
  IDirect3DSurface9* target = nullptr;
  ASSERT_TRUE(D3DSucceeded(Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target)));

  std::vector<std::string> calls;
  FakeEffect effects[3] = {{&calls}, {&calls}, {&calls}};
  std::vector<FakeEffect*> list = {&effects[0], &effects[1], &effects[2]};
  Device()->ClearLog();
  holder.RunPostEffects(list, target);
  // Three effects need three copies and three target changes, one per effect, so that each reads
  // what the one before it drew. With a prepare and a render apiece they make six recorded calls.
  EXPECT_EQ(Count("StretchRect("), 3u);
  EXPECT_EQ(Count("SetRenderTarget(0"), 3u);
  ASSERT_EQ(calls.size(), 6u);
  // The first value handed over is one divided by the capture's width. Both sides go through
  // std::to_string, so they are compared as rounded text.
  EXPECT_EQ(calls[0], "prepare 1 " + std::to_string(1.0f / 64.0f));

  Device()->ClearLog();
  // With no effects to run, not even the copy of the target may be made.
  holder.RunPostEffects(std::vector<FakeEffect*>{}, target);
  EXPECT_TRUE(Device()->Log().empty());

  // An unchanged size must keep the texture, seen by its handle; a new width must show up in the
  // capture's info.
  const int32_t before = holder.GetCapture()->GetHandle();
  holder.Resize(64, 32);
  EXPECT_EQ(holder.GetCapture()->GetHandle(), before);
  holder.Resize(128, 32);
  EXPECT_EQ(holder.GetCapture()->GetInfo().width, 128u);
  target->Release();
}

}  // namespace
