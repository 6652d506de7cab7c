// The atlas of baked patch textures on the recording device: block
// allocation, rectangles, and the cache budget.
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/texture_format.h"
#include "code_shared/display/texture_registry.h"
#include "engine/terrain/cache_page.h"
#include "code_shared/math/frustum.h"
#include "engine/terrain/main.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"
#include "platform/d3d9/d3d9_format.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/terrain_sections/terrain_section_writer.h"

namespace terrain_test {
namespace {

using PatchGround::CCachePage;
using PatchGround::CCachePagePool;

// Pages create their textures on the display, so it must be open before a test builds a pool. A
// failed assertion in SetUp keeps the test body from running without a device.
class TerrainAtlas : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    dsp_test::RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
  }
};

// A page of 1024 pixels holds 26 whole blocks of 38 per side, 676 in all. A side takes its pixels
// plus 3, divided by 38 and rounded up: 500 + 3 = 503 gives 14 blocks. The largest side is
// therefore 26 * 38 - 3 = 985.
TEST_F(TerrainAtlas, AllocationInBlocksOf38PixelsAcrossPages) {
  CCachePagePool pool(2);
  ASSERT_EQ(pool.GetPageCount(), 2);
  const int32_t first = pool.Allocate(1000, 500);  // clamped to 985: 26 x 14 blocks with the border
  ASSERT_EQ(first, 0);
  const CCachePage::Slot& slot = pool.GetPage(first)->GetSlots()[0];
  EXPECT_EQ(slot.blocksX, 26);
  EXPECT_EQ(slot.blocksY, 14);
  EXPECT_EQ(slot.pixelsX, 985);
  EXPECT_EQ(slot.pixelsY, 500);
  EXPECT_EQ(pool.GetPage(first)->GetFreeBlocks(), 676 - 26 * 14);
  // A handle holds the page in its high 16 bits and the slot index in the low 16, so this is slot
  // 0 of page 1. The request needs 14 rows and does not fit page 0.
  EXPECT_EQ(pool.Allocate(1000, 500), 1 << 16);  // the rest of page 0 is 12 rows
  // Clamped to 985 this needs a whole empty page, and both pages already hold a slot, so the
  // answer is -1.
  EXPECT_EQ(pool.Allocate(988, 988), -1);
  const int32_t small = pool.Allocate(38, 39);  // 2 x 2 blocks (the border needs 3 pixels more)
  EXPECT_EQ(small, 1);
  // Slot positions count blocks, not pixels: row 14 is the first one below the 14 rows of the
  // first slot.
  EXPECT_EQ(pool.GetPage(small)->GetSlots()[1].y, 14);

  // A rectangle is x, y, width and height as fractions of the 1024-pixel page. The slot starts at
  // pixel row 14 * 38 = 532.
  const std::array<float, 4> plain = pool.GetRect(small, false, false);
  EXPECT_FLOAT_EQ(plain[0], 0.0f);
  EXPECT_FLOAT_EQ(plain[1], 14.0f * 38.0f / 1024.0f);
  EXPECT_FLOAT_EQ(plain[3], 39.0f / 1024.0f);
  // With both flags the origin moves back 3 pixels and forward half a texel, 1/2048, while the
  // width grows by 6 pixels, 3 for each side.
  const std::array<float, 4> framed = pool.GetRect(small, true, true);
  EXPECT_FLOAT_EQ(framed[1], (14.0f * 38.0f - 3.0f) / 1024.0f + 1.0f / 2048.0f);
  EXPECT_FLOAT_EQ(framed[2], (38.0f + 6.0f) / 1024.0f);

  pool.Free(first);
  pool.Free(first);  // freed once only
  // Only the 2 x 2 slot is still taken. Had the second Free counted, the total would be 364 blocks
  // too high.
  EXPECT_EQ(pool.GetPage(0)->GetFreeBlocks(), 676 - 4);
  EXPECT_EQ(pool.Allocate(1000, 500), 0);  // the freed record and blocks are reused
  // A rectangle ending 1 pixel before its blocks end would lose its edge
  // texels to the next rectangle's border: 75 pixels take 3 blocks.
  const int32_t tight = pool.Allocate(75, 72);
  ASSERT_NE(tight, -1);
  // GetPage takes the whole handle, but the slot list needs the low 16 bits alone.
  const CCachePage::Slot& tightSlot = pool.GetPage(tight)->GetSlots()[static_cast<size_t>(tight & 0xFFFF)];
  EXPECT_EQ(tightSlot.blocksX, 3);
  EXPECT_EQ(tightSlot.blocksY, 2);
  pool.Free(tight);
  // Neither handle names a slot: -1 is the failed allocation and 7 is no page of this two-page
  // pool. Both calls must leave the pool as it is.
  pool.Free(-1);
  pool.Free(7 << 16);
  pool.ResetAll();
  EXPECT_EQ(pool.GetPage(0)->GetFreeBlocks(), 676);
  // ResetAll gives back the blocks but keeps the page's texture, so the pool can be used again at
  // once.
  EXPECT_NE(pool.GetPage(0)->GetColourView(), nullptr);
}

// The device refuses one texture format, which makes page creation fail as it would on hardware
// that cannot provide the targets.
class TerrainAtlasWithoutTargets : public TerrainAtlas {
 protected:
  RecorderSetup MakeSetup() override {
    RecorderSetup setup;
    setup.refusedFormats = {DspTextureFormatToD3D(2)};
    return setup;
  }
};

TEST_F(TerrainAtlasWithoutTargets, BudgetThatTheDeviceCannotHoldReportsFalse) {
  PatchGround::CMain main(nullptr, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CCacheBudget(4, 25));
  EXPECT_EQ(main.GetPagePool().GetPageCount(), 0);  // pages without targets are dropped
  EXPECT_FALSE(main.SetCacheBudget(PatchGround::CCacheBudget(3, 12)));
  // The new budget is stored although the call reports false, so the return value tells about the
  // pages and not about the setting.
  EXPECT_EQ(main.GetBudget().texelsPerCell, 12);
  EXPECT_EQ(main.GetPagePool().GetPageCount(), 0);
  EXPECT_FALSE(CDspTextures::Instance->QuietMemory);  // restored
}

TEST_F(TerrainAtlas, BudgetRebuildsThePoolAndDropsEveryInstance) {
  PatchGround::CMain main(nullptr, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CCacheBudget(2, 25));
  ::Kit::LevelStream::CByteWriter out;
  ::Kit::TerrainSections::Terrain t;
  t.patches = {::Kit::TerrainSections::FlatPatch(1, 2, 2, 0, 5.0f, 819.175f, {0, 0, 0})};
  ::Kit::TerrainSections::WriteTerrain(out, t);
  const std::vector<uint8_t> bytes = out.TakeBytes();
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(main.LoadTerrain(stream, nullptr, 0));
  PatchGround::CPatchInstance* instance = main.GetWorld()->EnsureInstance(0);
  // The slot is given by hand in place of an Update, so that dropping the instance has something
  // to return to the pool.
  instance->handle = main.GetPagePool().Allocate(100, 100);
  // A decal over the patch frees its slot.
  main.GetWorld()->DropInstancesIn(CMatBoundingBox(CMatVector3(1, -1, 1), CMatVector3(2, 1, 2)));
  // The pointer taken above must not be used after the drop; the world's own entry is read
  // instead.
  EXPECT_EQ(main.GetWorld()->GetInstances()[0], nullptr);
  EXPECT_EQ(main.GetPagePool().GetPage(0)->GetFreeBlocks(), 676);

  main.GetWorld()->EnsureInstance(0);
  EXPECT_TRUE(main.SetCacheBudget(PatchGround::CCacheBudget(3, 30)));
  EXPECT_EQ(main.GetPagePool().GetPageCount(), 3);
  // Handles point into the old pool, so no instance may survive its replacement.
  EXPECT_EQ(main.GetWorld()->GetInstances()[0], nullptr);
}

TEST_F(TerrainAtlas, VisiblePatchesGetSlotsSizedByDetailAndLoseThemOffScreen) {
  namespace TS = ::Kit::TerrainSections;
  PatchGround::CMain main(nullptr, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CCacheBudget(2, 25));
  TS::Terrain t;
  TS::Patch full = TS::FlatPatch(1, 10, 8, 0, 5.0f, 819.175f, {0, 0, 0});
  TS::Patch small = TS::FlatPatch(2, 4, 4, 0, 5.0f, 819.175f, {0, 0, 0});
  small.detailLevel = 0;
  TS::Patch reduced = TS::FlatPatch(3, 10, 8, 0, 5.0f, 819.175f, {0, 0, 0});
  reduced.detailLevel = 1;
  TS::Patch far = TS::FlatPatch(4, 2, 2, 0, 5.0f, 819.175f, {500, 0, 500});
  t.patches = {full, small, reduced, far};
  ::Kit::LevelStream::CByteWriter out;
  TS::WriteTerrain(out, t);
  const std::vector<uint8_t> bytes = out.TakeBytes();
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(main.LoadTerrain(stream, nullptr, 0));
  PatchGround::CWorld& world = *main.GetWorld();
  CCachePagePool& pool = main.GetPagePool();
  // The slot is returned by value and stays readable after later updates. The instance must hold a
  // slot; a handle of -1 has none.
  auto slotOf = [&](const PatchGround::CPatchInstance* instance) {
    return pool.GetPage(instance->handle)->GetSlots()[static_cast<size_t>(instance->handle & 0xFFFF)];
  };
  const CMatFrustum view;  // the clip-space box holds the first three patches' corner

  main.Update(view, 255);
  ASSERT_EQ(main.GetBaked().size(), 3u);
  EXPECT_EQ(world.GetInstances()[3], nullptr);
  struct Size {
    uint16_t x, y, bx, by;
  };
  // At 25 texels per cell the 10 x 8 patch gets 250 x 200. Detail level 1 gives a third of that,
  // rounded down to 83 x 66, and level 0 gives the 4 x 4 patch 38 x 38. Blocks follow from the
  // sides plus 3: 253 / 38 rounds up to 7.
  const Size sizes[] = {{250, 200, 7, 6}, {38, 38, 2, 2}, {83, 66, 3, 2}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CCachePage::Slot slot = slotOf(world.GetInstances()[i]);
    EXPECT_EQ(slot.pixelsX, sizes[i].x);
    EXPECT_EQ(slot.pixelsY, sizes[i].y);
    EXPECT_EQ(slot.blocksX, sizes[i].bx);
    EXPECT_EQ(slot.blocksY, sizes[i].by);
  }
  const std::array<float, 4> rect = pool.GetRect(world.GetInstances()[0]->handle, true, false);
  EXPECT_FLOAT_EQ(world.GetInstances()[0]->atlasRect[0], rect[0] + 1.0f / 2048.0f);
  // The stored rectangle is inset by half a texel on each side, so its origin moves by 1/2048 and
  // its width shrinks by a whole texel, 1/1024.
  EXPECT_FLOAT_EQ(world.GetInstances()[0]->atlasRect[2], rect[2] - 1.0f / 1024.0f);

  main.Update(view, 255);
  // The baked list covers one Update only; the three entries of the first call are gone.
  EXPECT_TRUE(main.GetBaked().empty());  // nothing changed

  // Out of view for one frame: the slot goes back; in view again: baked again.
  PatchGround::CPatch* first = world.FindPatch(1);
  first->SetFlag(PatchGround::CPatch::kFlagShown, false);
  main.Update(view, 255);
  EXPECT_EQ(main.GetVisible().size(), 2u);
  // The instance itself stays and only its slot is given back, unlike a drop, which leaves null in
  // the list.
  EXPECT_EQ(world.GetInstances()[0]->handle, -1);
  EXPECT_EQ(world.GetInstances()[0]->visibility, 0);
  first->SetFlag(PatchGround::CPatch::kFlagShown, true);
  main.Update(view, 255);
  EXPECT_EQ(main.GetBaked(), std::vector<PatchGround::CPatchInstance*>{world.GetInstances()[0]});

  // A texture change bakes the patch again in the slot it has.
  const int32_t handle = world.GetInstances()[1]->handle;
  world.FindPatch(2)->SetFlag(PatchGround::CPatch::kFlagTextureChanged, true);
  main.Update(view, 255);
  EXPECT_EQ(main.GetBaked(), std::vector<PatchGround::CPatchInstance*>{world.GetInstances()[1]});
  EXPECT_EQ(world.GetInstances()[1]->handle, handle);
  // Update clears the flag once the patch is baked; left set, it would cause a bake on every
  // frame.
  EXPECT_EQ(world.FindPatch(2)->GetFlags() & PatchGround::CPatch::kFlagTextureChanged, 0);
}

}  // namespace
}  // namespace terrain_test
