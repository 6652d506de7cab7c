// A three-minute MP3 (silent layer III frames, 2.9 MB) from the sound folder:
// opening it as a stream and playing its first second through the mixer
// (ours), against decoding the whole file up front as a loaded sound does
// (base), both through the back end on the null output.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code_shared/fs/file_system.h"
#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template_fmodex.h"
#include "code_shared/sound/stream.h"
#include "tools/mp3/mp3_writer.h"
#include "tools/wav/wav_writer.h"

namespace {

// A scratch working folder with sounds/theme.mp3 and a back end on it.
class Scene {
 public:
  Scene() {
    m_old = std::filesystem::current_path();
    m_folder = std::filesystem::temp_directory_path() / ("kst_stream_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder / "sounds");
    std::filesystem::current_path(m_folder);
    Kit::Wav::WriteFile("sounds/theme.mp3", Kit::Mp3::MakeSilent(Kit::Mp3::FramesFor(180.0)));
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_NOSOUND_NRT;
    main = new CSndMainFMODEx();
    main->AddSearchPath("sounds\\");
  }
  ~Scene() {
    delete main;
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_AUTODETECT;
    CFsFileSystem::Instance()->DestroyInstance();
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
  }
  void RenderSecond() {
    std::vector<float> out(2 * 1024);
    for (uint32_t done = 0; done < 48000; done += 1024) main->GetSystem()->mixOutput(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
    main->Update();
  }

  CSndMainFMODEx* main = nullptr;

 private:
  std::filesystem::path m_old;
  std::filesystem::path m_folder;
};

void OursStreamFirstSecond(benchmark::State& state) {
  Scene scene;
  size_t held = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    CSndStream* stream = scene.main->OpenStream("theme.mp3");
    stream->Play(false);
    scene.RenderSecond();
    held = mallinfo2().uordblks - before;
    stream->ReleaseReference();
  }
  // What an open, playing stream keeps allocated (the file is 2.9 MB).
  state.counters["held_kib"] = static_cast<double>(held) / 1024.0;
}

void BaseDecodeWhole(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    CSndSound* sound = scene.main->CreateSound("theme.mp3", false, 0, 1);
    // Hides where the sound came from: g++ otherwise mistakes its release
    // through the counted base for a free of a non-heap pointer.
    benchmark::DoNotOptimize(sound);
    sound->Play(false, false, 0);
    scene.RenderSecond();
    sound->ReleaseReference();
    // Out of the name map, so that the next round decodes again.
    CSndSoundTemplateFMODEx* whole = scene.main->FindTemplate("theme.mp3");
    scene.main->RemoveTemplate(whole);
    delete whole;
  }
}

BENCHMARK(OursStreamFirstSecond)->Name("ours/mp3_3min_open_play_1s")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseDecodeWhole)->Name("base/mp3_3min_open_play_1s")->Unit(benchmark::kMillisecond);

}  // namespace
