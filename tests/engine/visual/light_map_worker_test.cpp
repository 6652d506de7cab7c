// The light-map workers: the colour normalisation, DXT5 blocks of the decoded
// image, order and pending counts, damaged images that still end their job,
// and stopping (also many times over, for the thread checker).

#include "engine/visual/light_map_worker.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "code_shared/base/thread.h"
#include "code_shared/display/create_dxt.h"
#include "tests/engine/visual/light_map_fixture.h"

namespace {

namespace fx = light_map_fixture;
using Visual::CLightMapResult;
using Visual::CLightMapWorker;

// Collects results until `count` have arrived (or a generous time has passed).
std::vector<CLightMapResult> WaitForResults(CLightMapWorker& worker, size_t count) {
  // At least six seconds (3000 waits of 2 ms) before giving up. It then returns what it has, so
  // callers check the size. The loop counts on TakeResults adding to the vector.
  std::vector<CLightMapResult> results;
  for (int i = 0; i < 3000 && results.size() < count; ++i) {
    worker.TakeResults(results);
    if (results.size() < count) SleepMilliseconds(2);
  }
  return results;
}

TEST(LightMapWorker, APixelKeepsItsBrightnessInAlphaAndItsColourNormalised) {
  // The largest colour value goes to alpha and the colours are scaled so that it becomes 255,
  // rounding down. For 40, 80, 20 that is 80 in alpha, 40 * 255 / 80 = 127 and 20 * 255 / 80 = 63.
  // The incoming alpha is ignored, and black stays all zero, since there is no maximum to divide
  // by.
  const std::array<std::array<uint8_t, 4>, 4> in = {
      {{0, 0, 0, 7}, {40, 80, 20, 255}, {255, 255, 255, 0}, {1, 2, 0, 9}}};
  const std::array<std::array<uint8_t, 4>, 4> out = {
      {{0, 0, 0, 0}, {127, 255, 63, 80}, {255, 255, 255, 255}, {127, 255, 0, 2}}};
  for (size_t i = 0; i < in.size(); ++i) {
    std::array<uint8_t, 4> pixel = in[i];
    CLightMapWorker::NormalizePixel(pixel.data());
    EXPECT_EQ(pixel, out[i]) << i;
  }
}

TEST(LightMapWorker, JobsEndInOrderAsDxt5BlocksOfTheNormalisedImageAndADamagedOneFailsAlone) {
  const std::vector<uint8_t> pixels = fx::Pixels(16, 8, 40, 80, 20, 255);
  const std::vector<uint8_t> first = fx::Encode(pixels, 16, 8);
  const std::vector<uint8_t> corrupt = fx::Corrupt();
  // Three channels decode well but are not accepted as a light map; the next image has four, but
  // its width of 6 does not divide into 4 by 4 blocks.
  const std::vector<uint8_t> threeChannels = fx::Encode(std::vector<uint8_t>(8 * 8 * 3, 50), 8, 8, 3);
  const std::vector<uint8_t> notBlocks = fx::Encode(std::vector<uint8_t>(6 * 4 * 4, 50), 6, 4);
  const std::vector<uint8_t> last = fx::Encode(fx::Pixels(4, 4, 1, 2, 3, 4), 4, 4);

  // Jobs are queued before the thread starts, which makes the pending count and the empty result
  // list certain. The worker is given pointers, so the image vectors have to outlive their jobs.
  CLightMapWorker worker;
  worker.AddJob(7, first.data(), static_cast<uint32_t>(first.size()));
  worker.AddJob(-3, corrupt.data(), static_cast<uint32_t>(corrupt.size()));
  worker.AddJob(8, threeChannels.data(), static_cast<uint32_t>(threeChannels.size()));
  worker.AddJob(9, notBlocks.data(), static_cast<uint32_t>(notBlocks.size()));
  worker.AddJob(5, last.data(), static_cast<uint32_t>(last.size()));
  EXPECT_EQ(worker.GetPendingCount(), 5u);
  std::vector<CLightMapResult> none;
  worker.TakeResults(none);
  EXPECT_TRUE(none.empty());
  ASSERT_TRUE(worker.Start(3, -1, "CustomThread"));
  const std::vector<CLightMapResult> results = WaitForResults(worker, 5);
  ASSERT_EQ(results.size(), 5u);
  // Failed jobs leave the pending count too; otherwise someone waiting for zero would wait
  // forever.
  EXPECT_EQ(worker.GetPendingCount(), 0u);

  const std::array<int32_t, 5> ids = {7, -3, 8, 9, 5};
  // Results come in the order of the requests, not sorted by identifier, and negative identifiers
  // pass through unchanged.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(results[i].id, ids[i]);
  // The three unusable images sit in the middle, so the good result after them shows that the
  // worker carries on. A failure is told by null blocks.
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(results[i].blocks, nullptr) << i;
    EXPECT_EQ(results[i].width, 0u);
  }
  ASSERT_NE(results[0].blocks, nullptr);
  ASSERT_EQ(results[0].width, 16u);
  ASSERT_EQ(results[0].height, 8u);
  // The source pixels can serve as the reference because they were encoded with quality 0 and so
  // come back unchanged.
  std::vector<uint8_t> normalised = pixels;
  for (size_t i = 0; i < normalised.size(); i += 4) CLightMapWorker::NormalizePixel(&normalised[i]);
  // DXT5 takes 16 bytes for a block of 4 by 4 pixels: 16 by 8 pixels are 8 blocks, 128 bytes, one
  // byte per pixel.
  std::vector<uint8_t> expected(16 * 8);
  std::unique_ptr<CICmCreateDXT> plain(CICmCreateDXT::Create(false, false));
  plain->Compress(normalised.data(), expected.data(), 16, 8, true);
  EXPECT_EQ(std::vector<uint8_t>(results[0].blocks.get(), results[0].blocks.get() + 128), expected);
  EXPECT_NE(results[4].blocks, nullptr);
}

TEST(LightMapWorker, StopDropsQueuedJobsWithoutTouchingTheirBytes) {
  // Both live on the heap so that the test can choose which goes first.
  auto worker = std::make_unique<CLightMapWorker>();
  auto image = std::make_unique<std::vector<uint8_t>>(fx::Encode(fx::Pixels(4, 4, 9, 9, 9, 9), 4, 4));
  for (int i = 0; i < 3; ++i) worker->AddJob(i, image->data(), static_cast<uint32_t>(image->size()));
  // Stopped before it runs: it ends without taking a job.
  worker->Stop();
  // A stop asked for before the start is remembered: the thread starts, sees it and ends with the
  // three jobs still queued.
  ASSERT_TRUE(worker->Start(3, -1, "CustomThread"));
  for (int i = 0; i < 1000 && worker->IsRunning(); ++i) SleepMilliseconds(2);
  EXPECT_FALSE(worker->IsRunning());
  std::vector<CLightMapResult> results;
  worker->TakeResults(results);
  EXPECT_TRUE(results.empty());
  // Freed first: the worker's end must not read them (the address checker
  // would tell).
  image.reset();
  worker.reset();
}

TEST(LightMapWorker, AThousandRequestAndStopCyclesEndCleanly) {
  const std::vector<uint8_t> image = fx::Encode(fx::Pixels(4, 4, 200, 100, 50, 255), 4, 4);
  size_t finished = 0;
  for (int cycle = 0; cycle < 1000; ++cycle) {
    CLightMapWorker worker;
    ASSERT_TRUE(worker.Start(3, -1, "CustomThread"));
    worker.AddJob(cycle, image.data(), static_cast<uint32_t>(image.size()));
    // Even cycles queue two jobs and odd ones a single job, so 1000 cycles queue 500 * 2 + 500 =
    // 1500, the upper bound checked at the end.
    if (cycle % 2 == 0) worker.AddJob(-cycle, image.data(), static_cast<uint32_t>(image.size()));
    std::vector<CLightMapResult> results;
    worker.TakeResults(results);
    // Stop only asks; the thread may still be finishing a job, so the loop below waits for it
    // before the last results are taken.
    worker.Stop();
    while (worker.IsRunning()) SleepMilliseconds(1);
    worker.TakeResults(results);
    for (const CLightMapResult& result : results) finished += result.blocks != nullptr ? 1 : 0;
    // Only an upper limit holds: how many jobs finish before the stop depends on timing, and
    // dropped ones give no result.
    EXPECT_LE(results.size(), cycle % 2 == 0 ? 2u : 1u);
  }
  EXPECT_LE(finished, 1500u);
}

}  // namespace
