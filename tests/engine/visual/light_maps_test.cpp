// The light maps of a variant: block versions 1 to 4 (old images re-encoded
// with their colour halved), requests near a point, the choice of worker,
// textures published under their ids, and damaged images that fail their
// own entry only.

#include "engine/visual/light_maps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/base/frame_workers.h"
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/thread.h"
#include "code_shared/display/texture.h"
#include "code_shared/scene/texture_set.h"
#include "engine/visual/light_map_codec.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/engine/visual/light_map_fixture.h"

namespace light_maps_test {

namespace fx = light_map_fixture;
namespace LS = Kit::LightScene;

// The box is the minimum corner followed by the maximum corner.
LS::LightMap Map(uint32_t id, std::array<float, 6> box, std::vector<uint8_t> image, uint8_t tag = 0) {
  LS::LightMap map;
  map.id = id;
  map.box = box;
  map.image = std::move(image);
  map.tag = tag;
  return map;
}

class LightMapsTest : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
  }
  void TearDown() override {
    // The textures have to go while the display still exists; left to the member's destructor,
    // they would be released after the base TearDown.
    m_textures.reset();
    RecorderDisplay::TearDown();
  }
  std::unique_ptr<Visual::CLightMaps> Read(const LS::LightMapBlock& block, bool bigEndian = false) {
    m_bytes = LS::LightMapBlockBytes(block, bigEndian);
    CBaseMemoryStreamIn stream(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), false, bigEndian);
    // All reading happens in the constructor, which reports trouble through GetError. The check
    // below it makes sure that the whole block was consumed.
    auto maps = std::make_unique<Visual::CLightMaps>(stream);
    EXPECT_EQ(stream.Remaining(), 0u);
    return maps;
  }
  // Updates until every requested entry is done (as the level loader waits).
  bool Settle(Visual::CLightMaps& maps, const CMatVector3& point, float radius) {
    // Waits at least ten seconds in total (2000 times 5 ms). Finished decodes are only taken over
    // inside Update, so sleeping alone would never get there.
    for (int i = 0; i < 2000; ++i) {
      maps.Update(point, radius, *m_textures);
      if (maps.AllDecoded()) return true;
      SleepMilliseconds(5);
    }
    return false;
  }

  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CScnTextureSet> m_textures = std::make_unique<CScnTextureSet>();
};

TEST_F(LightMapsTest, BlockVersionsOneToFourReadAndOldImagesComeBackWithHalfTheirColour) {
  // The first pixel is exactly 255, 128, 3, 200, because the variation that Pixels applies to blue
  // starts at zero.
  const std::vector<uint8_t> pixels = fx::Pixels(8, 4, 255, 128, 3, 200);
  const std::vector<uint8_t> image = fx::Encode(pixels, 8, 4, 4, 0);
  for (uint8_t version = 1; version <= 4; ++version) {
    LS::LightMapBlock block;
    block.version = version;
    block.maps.push_back(Map(4, {0, 0, 0, 1, 1, 1}, image, 9));
    // Wherever the writer puts these bytes in, the reader must step over them, or the next map
    // would be read from the wrong place.
    block.maps.back().extra = {1, 2, 3};
    // Read as a signed identifier this is -2, which sorts before 4, so the second map written is
    // the first entry in the container.
    block.maps.push_back(Map(0xFFFFFFFEu, {5, 5, 5, 6, 6, 6}, image, 11));
    for (bool bigEndian : {false, true}) {
      auto maps = Read(block, bigEndian);
      ASSERT_TRUE(maps->GetError().empty()) << int(version) << ": " << maps->GetError();
      EXPECT_EQ(maps->GetEntryCount(), 2u);
      ASSERT_EQ(maps->GetEntries().size(), 2u);
      const Visual::CLightMapEntry& entry = maps->GetEntries().begin()->second;
      EXPECT_EQ(maps->GetEntries().begin()->first, -2);
      EXPECT_EQ(entry.box.min.x, 5.0f);
      // Tags are kept from version 3 on; for older blocks the entry has 0.
      EXPECT_EQ(entry.tag, version >= 3 ? 11 : 0);
      // Version 4 images are stored as they came, byte for byte. Older ones were encoded anew, so
      // they can only be judged by decoding them.
      if (version == 4) {
        EXPECT_EQ(entry.image, image);
        continue;
      }
      CLightMapImage codec;
      ASSERT_TRUE(codec.Decode(entry.image.data(), static_cast<uint32_t>(entry.image.size())));
      ASSERT_EQ(codec.GetSize(), pixels.size());
      // Encoding again uses quality 0, so halving the colour is the only loss.
      EXPECT_EQ(codec.GetQuality(), 0u);
      // 255, 128, 3 with alpha 200 are encoded as 127, 64, 1 with alpha 200.
      EXPECT_EQ(codec.GetBuffer()[0], 127);
      EXPECT_EQ(codec.GetBuffer()[1], 64);
      EXPECT_EQ(codec.GetBuffer()[2], 1);
      EXPECT_EQ(codec.GetBuffer()[3], 200);
    }
  }
}

TEST_F(LightMapsTest, ALaterEntryWithTheSameIdWinsAndAnEmptyBlockIsDoneAtOnce) {
  auto empty = Read({});
  EXPECT_TRUE(empty->GetError().empty());
  // Even without entries there is a worker to take requests.
  EXPECT_GE(empty->GetWorkerCount(), 1u);
  // Done means that nothing asked for is outstanding, so it holds at once when nothing was
  // requested.
  EXPECT_TRUE(empty->AllDecoded());

  LS::LightMapBlock block;
  const std::vector<uint8_t> image = fx::Encode(fx::Pixels(4, 4, 1, 1, 1, 1), 4, 4);
  block.maps.push_back(Map(3, {0, 0, 0, 1, 1, 1}, image, 1));
  block.maps.push_back(Map(3, {2, 2, 2, 3, 3, 3}, image, 2));
  auto maps = Read(block);
  // The count is the number of entries read from the block, while the container has one per
  // identifier, so the two differ when an identifier repeats.
  EXPECT_EQ(maps->GetEntryCount(), 2u);
  ASSERT_EQ(maps->GetEntries().size(), 1u);
  EXPECT_EQ(maps->GetEntries().at(3).box.min.x, 2.0f);
  EXPECT_EQ(maps->GetEntries().at(3).tag, 2);
}

TEST_F(LightMapsTest, DamagedBlocksFailWithAReason) {
  const std::vector<uint8_t> image = fx::Encode(fx::Pixels(4, 4, 1, 1, 1, 1), 4, 4);
  LS::LightMapBlock block;
  block.maps.push_back(Map(1, {0, 0, 0, 1, 1, 1}, image));
  const std::vector<uint8_t> whole = LS::LightMapBlockBytes(block);
  // In turn: no bytes at all, a version without a count, a count of 0x0FFFFFFF with no entries
  // behind it, and a whole block short of its last byte. The huge count must not lead to an
  // allocation of that size.
  std::vector<std::vector<uint8_t>> damaged = {
      {}, {4}, {4, 0xFF, 0xFF, 0xFF, 0x0F}, std::vector<uint8_t>(whole.begin(), whole.end() - 1)};
  std::vector<uint8_t> hugeImage = whole;
  // Skips the version (1) and count (4), then the identifier (4), box (24) and tag (1); adding 3
  // reaches the top byte of the image size, index 37. The size then claims over a gigabyte.
  hugeImage[5 + 4 + 24 + 1 + 3] = 0x40;  // an image size far beyond the block
  damaged.push_back(hugeImage);
  for (size_t i = 0; i < damaged.size(); ++i) {
    CBaseMemoryStreamIn stream(damaged[i].data(), static_cast<uint32_t>(damaged[i].size()), false, false);
    Visual::CLightMaps maps(stream);
    EXPECT_FALSE(maps.GetError().empty()) << i;
    // The stream itself is marked as failed too, so code that reads on from it notices the damage
    // without asking the light maps.
    EXPECT_TRUE(stream.HasFailed()) << i;
  }
}

TEST_F(LightMapsTest, RequestsNearAPointBecomePublishedDxt5TexturesAndACorruptImageFailsOnlyItsEntry) {
  const std::vector<uint8_t> good = fx::Encode(fx::Pixels(8, 8, 40, 80, 20, 255), 8, 8);
  LS::LightMapBlock block;
  block.maps.push_back(Map(1, {0, 0, 0, 10, 10, 10}, good));
  block.maps.push_back(Map(2, {20, 0, 0, 30, 10, 10}, fx::Corrupt()));
  block.maps.push_back(Map(3, {9, 0, 0, 19, 10, 10}, good));
  block.maps.push_back(Map(4, {100, 0, 0, 110, 10, 10}, good));
  auto maps = Read(block);
  ASSERT_TRUE(maps->GetError().empty());

  // The sphere reaches entries 1 to 3; the far one stays idle.
  const CMatVector3 point(15, 5, 5);
  maps->RequestNear(point, 6.0f);
  maps->RequestNear(point, 6.0f);
  // No update has run yet, and results are only published by one, so the requests are still open
  // however fast the workers are.
  EXPECT_FALSE(maps->AllDecoded());
  ASSERT_TRUE(Settle(*maps, point, 6.0f));
  const auto& entries = maps->GetEntries();
  // A failed entry counts as done; without that, Settle would never finish for a level with one
  // damaged image.
  EXPECT_TRUE(entries.at(2).failed);
  EXPECT_EQ(entries.at(2).texture, nullptr);
  EXPECT_FALSE(entries.at(4).queued);
  EXPECT_FALSE(entries.at(4).needed);
  for (int32_t id : {1, 3}) {
    const Visual::CLightMapEntry& entry = entries.at(id);
    ASSERT_NE(entry.texture, nullptr) << id;
    EXPECT_TRUE(entry.needed);
    EXPECT_EQ(m_textures->GetLightMap(static_cast<uint32_t>(id)), entry.texture.get());
    EXPECT_EQ(entry.texture->GetInfo().format, 8);
    EXPECT_EQ(entry.texture->GetInfo().width, 8u);
  }
  // The corrupt one falls back to the set's default texture.
  EXPECT_EQ(m_textures->GetLightMap(2), m_textures->GetTexture(1));

  // Neither the second request above nor a later one queues an entry again:
  // a second result would replace its texture.
  const CDspStdTexture* first = entries.at(1).texture.get();
  maps->RequestDecode(1);
  // No entry has this identifier; such a request is ignored.
  maps->RequestDecode(12345);
  // Gives a job queued by mistake time to finish, so that the update after it would publish the
  // new texture and the comparison would fail.
  SleepMilliseconds(50);
  maps->Update(point, 6.0f, *m_textures);
  EXPECT_EQ(entries.at(1).texture.get(), first);
  // Destroying the light maps takes their textures out of the set.
  maps.reset();
  EXPECT_EQ(m_textures->GetLightMap(1), m_textures->GetTexture(1));
}

// Under a fixed step the frame waits for its decodes: what was asked for
// before an update is published by it.
TEST_F(LightMapsTest, AnUpdateAwaitingItsWorkPublishesEveryDecodeAskedForBefore) {
  // The setting is global. Resetting it in a destructor covers a failed ASSERT too, which returns
  // from the test early and would otherwise leave it on for the tests that follow.
  struct Awaited {
    Awaited() { SetFrameAwaitsWorkers(true); }
    ~Awaited() { SetFrameAwaitsWorkers(false); }
  } awaited;
  const std::vector<uint8_t> good = fx::Encode(fx::Pixels(64, 64, 40, 80, 20, 255), 64, 64);
  LS::LightMapBlock block;
  // All eight share one box, so a single request reaches them all, and there is enough work that
  // an update which did not wait would likely miss some.
  for (uint32_t id = 1; id <= 8; ++id) block.maps.push_back(Map(id, {0, 0, 0, 10, 10, 10}, good));
  auto maps = Read(block);
  ASSERT_TRUE(maps->GetError().empty());
  const CMatVector3 point(5, 5, 5);
  maps->RequestNear(point, 6.0f);
  // A single update and no Settle: it has to wait for the workers and publish their results before
  // it returns.
  maps->Update(point, 6.0f, *m_textures);
  EXPECT_TRUE(maps->AllDecoded());
  for (uint32_t id = 1; id <= 8; ++id) {
    const Visual::CLightMapEntry& entry = maps->GetEntries().at(static_cast<int32_t>(id));
    ASSERT_NE(entry.texture, nullptr) << id;
    EXPECT_EQ(m_textures->GetLightMap(id), entry.texture.get());
  }
}

TEST(LightMapsChoice, TheLeastLoadedWorkerTakesTheJobAndTiesGoToTheFirst) {
  // The argument lists the load per worker and the answer is an index. In {2, 1, 1, 5} the workers
  // 1 and 2 tie for the lowest, and the earlier one is taken.
  EXPECT_EQ(Visual::CLightMaps::ChooseWorker({3, 3}), 0u);
  EXPECT_EQ(Visual::CLightMaps::ChooseWorker({3, 2}), 1u);
  EXPECT_EQ(Visual::CLightMaps::ChooseWorker({2, 1, 1, 5}), 1u);
  EXPECT_EQ(Visual::CLightMaps::ChooseWorker({7}), 0u);
}

}  // namespace light_maps_test
