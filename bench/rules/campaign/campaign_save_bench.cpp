// Saving and loading the demo campaign in the middle of a game, through the
// save-slot index into a file of the user folder and back into a new world,
// against writing and reading the same bytes as a plain file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/network.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "tools/world_texts/world_demo_files.h"

namespace campaign_save_bench {

using namespace Logic::KS;

// Plays the demo campaign four game days in, keeps the saved world as bytes, and times saving and
// loading against plain file access. Campaign builds this state once and all four benchmarks share
// it, together with its temporary folder, which is deleted at program end. The "ours" functions
// pass the world through CSavegames, and loading builds a second CWorld from what was read. The
// "base" functions move the stored bytes through stdio. The shared world is not advanced after
// construction, so each save starts from the same state.
struct CBenchCampaign {
  CBenchCampaign() {
    char pattern[] = "/tmp/kst_bench_saves_XXXXXX";
    // The closing slash matters, as file names are appended to folder directly.
    folder = std::string(mkdtemp(pattern)) + "/";
    world.HireMercenary(*world.FindCharacter("Brann Tolle"), 900);
    world.HireMercenary(*world.FindCharacter("Ilse Varga"), 700);
    world.StartCampaign();
    // The loop below divides by the same 64: 4 * 86400 / 64 = 5400 updates. Change both together,
    // or the campaign no longer covers four days.
    world.SetSpeed(64);
    // Four game days.
    for (int frame = 0; frame < 4 * 86400 / 64; ++frame) world.Update(1.0f / 60.0f);
    CBaseMemoryStreamOut out;
    world.Save(out);
    // Copies the written length out of the stream, whose buffer does not outlive the constructor.
    bytes.assign(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  }
  ~CBenchCampaign() { std::filesystem::remove_all(folder); }

  // The order of these members matters: catalogue is built from files, and world from catalogue,
  // files, random and statistics, so each has to be declared before its users.
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  CCatalogue catalogue{"data\\", "main_", files};
  CBaseRandom random{0xDEADBEEFu};
  CNullNetwork statistics;
  CWorld world{"data\\", catalogue, files, random, &statistics, nullptr};
  std::string folder;
  // Serves as the payload of the base functions and as the size behind the throughput of all four.
  std::string bytes;
};

CBenchCampaign& Campaign() {
  static CBenchCampaign campaign;
  return campaign;
}

void OursSave(benchmark::State& state) {
  CBenchCampaign& campaign = Campaign();
  CDiskSaveFiles disk;
  CSavegames saves(campaign.folder, disk);
  for (auto _ : state) {
    const bool saved =
        saves.WriteSave(1, -1, campaign.world, [&](CBaseStreamOut& out) { return campaign.world.Save(out); });
    if (!saved) state.SkipWithError("save failed");
  }
  // Counts only the world's own bytes, so anything the slot index writes on top shows up as time,
  // not as throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(campaign.bytes.size()));
}

void BaseSave(benchmark::State& state) {
  CBenchCampaign& campaign = Campaign();
  const std::string path = campaign.folder + "plain.dat";
  for (auto _ : state) {
    // "wb" empties the file on each pass, so it stays at one record's length.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      state.SkipWithError("cannot write");
      // SkipWithError does not leave the loop body, so the break is what keeps a null file from
      // reaching fwrite.
      break;
    }
    std::fwrite(campaign.bytes.data(), 1, campaign.bytes.size(), file);
    // fflush hands the stdio buffer to the system and fsync then pushes it to the disk. In the
    // other order fsync could miss bytes still held in the buffer.
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(campaign.bytes.size()));
}

void OursLoad(benchmark::State& state) {
  CBenchCampaign& campaign = Campaign();
  CDiskSaveFiles disk;
  CSavegames saves(campaign.folder, disk);
  int32_t slot = 0;
  // One save is made before timing starts; the slot number it returns is the one read in every
  // iteration.
  saves.WriteSave(
      2, -1, campaign.world, [&](CBaseStreamOut& out) { return campaign.world.Save(out); }, &slot);
  for (auto _ : state) {
    // Declared before the stream and the world that read from it, so it is destroyed after them.
    std::string bytes;
    std::string problem;
    saves.ReadSave(slot, bytes, problem);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    // Loading happens in the constructor, because a stream is passed where the shared campaign
    // passes null; IsLoaded then tells whether it worked. Destroying the world is part of the
    // measured time too.
    CWorld loaded("data\\", campaign.catalogue, campaign.files, campaign.random, &campaign.statistics, &in);
    if (!loaded.IsLoaded()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded.GetTime());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(campaign.bytes.size()));
}

void BaseLoad(benchmark::State& state) {
  CBenchCampaign& campaign = Campaign();
  const std::string path = campaign.folder + "plain_read.dat";
  // A failure here is not reported on the spot; the fopen inside the loop catches it and skips the
  // benchmark.
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(campaign.bytes.data(), 1, campaign.bytes.size(), file);
    std::fclose(file);
  }
  for (auto _ : state) {
    // The string is created at full length because fread writes into existing characters and
    // cannot grow it.
    std::string bytes(campaign.bytes.size(), '\0');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      state.SkipWithError("cannot read");
      break;
    }
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(campaign.bytes.size()));
}

}  // namespace campaign_save_bench

BENCHMARK(campaign_save_bench::OursSave)->Name("ours/campaign_save");
BENCHMARK(campaign_save_bench::BaseSave)->Name("base/campaign_save");
BENCHMARK(campaign_save_bench::OursLoad)->Name("ours/campaign_load");
BENCHMARK(campaign_save_bench::BaseLoad)->Name("base/campaign_load");
