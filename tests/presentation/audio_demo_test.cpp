/*
 * Plays shipped demo content through the real packages and judges it by loudness and length, since
 * the exact samples are not known here. The fixture adds the packages on top of the scratch setup
 * of AudioTest and then builds its own manager, because the players look for their files when they
 * are made. The tests first ask for players or tracks, then mix frames with Run and measure the
 * left channel with Rms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "code_shared/fs/pak.h"
#include "code_shared/sound/playlist.h"
#include "presentation/audio_music.h"
#include "presentation/audio_narrator.h"
#include "presentation/audio_shouting.h"
#include "tests/presentation/audio_test_support.h"

namespace audio_demo_test {

using namespace audio_test;

// Root mean square over the block, summed in double so that tens of thousands of small squares
// keep their precision. The block must not be empty, as the sum is divided by its size.
float Rms(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// The demo's music and voices packages, mounted as the game mounts them, with
// the roots the game gives the audio manager.
class DemoAudio : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    const std::filesystem::path demo = KST_DEMO_BUILD_DIR;
    ASSERT_TRUE(std::filesystem::exists(demo / "music_win32.pak")) << "build the demo_content target";
    for (const char* name : {"voices_win32.pak", "music_win32.pak"}) {
      m_packages.push_back(std::make_unique<CFsPak>((demo / name).string()));
      ASSERT_TRUE(CFsFileSystem::Instance()->AddPackage(m_packages.back().get(), false)) << name;
    }
    m_manager = std::make_unique<Game::KS::CAudioManager>("bin_win32\\sounds/voices/", "bin_win32\\music/");
  }
  void TearDown() override {
    // The manager goes before the packages its sounds were loaded from, and the packages are
    // unmounted before the base class destroys the file system instance.
    m_manager.reset();
    for (auto& package : m_packages) CFsFileSystem::Instance()->RemovePackage(package.get());
    AudioTest::TearDown();
  }
  std::vector<std::unique_ptr<CFsPak>> m_packages;
};

TEST_F(DemoAudio, EveryTrackHasItsMusicAndTheMapKeepsAllThreeFilesInOnePlaylist) {
  const Game::KS::CMusicPlayer* music = m_manager->GetMusicPlayer();
  const size_t files[] = {1, 3, 1, 1, 1, 1, 1, 1};
  for (int32_t track = 0; track < 8; ++track) {
    EXPECT_EQ(music->GetFileCount(track), files[track]) << track;
    EXPECT_EQ(music->GetChannel(track)->GetPlaylist()->GetCount(), files[track]) << "same format: " << track;
  }
  for (int32_t track : {0, 1, 4, 7}) {
    m_manager->PlayMusic(track);
    // Four seconds outlast both the 3.3 s fade-in and the 3.2 s fade-out of the previous track, so
    // the next second holds this track alone at full volume.
    Run(400);
    EXPECT_GT(Rms(Run(100)), 0.02f) << "track " << track << " is heard";
  }
}

TEST_F(DemoAudio, TheMercenariesTheRaidersAndTheNarratorSpeak) {
  for (int32_t voice : {1, 2, 3, 200}) m_manager->GetVoice(voice);
  // Hiring talk, a click reaction and the closing line of each mercenary.
  for (int32_t voice : {1, 2, 3}) {
    for (int32_t kind : {21, 22, 0, 8, 55}) {
      // Interrupting makes each line start at once and return its length; queued behind another it
      // would return -1.
      const float length = m_manager->PlayVoice(voice, kind, true, -1);
      EXPECT_GT(length, 0.2f) << voice << " kind " << kind;
      EXPECT_LT(length, 6.0f) << voice << " kind " << kind;
      EXPECT_GT(Rms(Run(20)), 0.01f) << voice << " kind " << kind;
    }
    m_manager->StopVoice(voice);
  }
  EXPECT_GT(m_manager->FindShouting(200)->Shout(7, CMatVector3()), 0.2f);
  EXPECT_GT(Rms(Run(20)), 0.01f);
  for (int32_t group : {3, 4, 8, 9, 1}) {
    EXPECT_GT(m_manager->GetNarrator()->Play(group), 0.5f) << group;
    Run(1);
  }
}

}  // namespace audio_demo_test
