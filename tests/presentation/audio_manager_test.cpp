#include <gtest/gtest.h>

#include "code_shared/sound/main_null.h"
#include "code_shared/sound/sound_group.h"
#include "presentation/audio_events.h"
#include "presentation/audio_music.h"
#include "presentation/audio_narrator.h"
#include "presentation/audio_shouting.h"
#include "presentation/audio_voice.h"
#include "tests/presentation/audio_test_support.h"

namespace audio_manager_test {

using namespace audio_test;

// What the settings set: music in group 3, speech in group 4, world sounds
// in group 1. Each is heard at its file's level times its group's volume.
TEST_F(AudioTest, EachKindOfSoundFollowsTheVolumeOfItsGroup) {
  Write("music/main.mp3", Constant(0.1f, 1.0f));
  Write("voices/pc004/pc_004_laugh_01.wav", Constant(0.2f, 1.0f));
  Write("sounds/mine_plant.wav", Constant(0.4f, 1.0f));
  auto& audio = MakeManager();
  audio.PlayMusic(0);
  Run(340);
  audio.GetVoice(4);
  audio.PlayVoice(4, 7, false, 0);
  audio.GetEventPlayer()->PlayAt(30, CMatVector3());
  EXPECT_NEAR(Level(), 0.7f, 1e-6f);
  struct Case {
    int32_t group;
    float volume;
    float level;
  };
  for (const Case& c : {Case{3, 0.5f, 0.65f}, Case{4, 0.25f, 0.5f}, Case{1, 0.0f, 0.1f}}) {
    m_main->GetSoundGroup(c.group)->SetVolume(c.volume);
    EXPECT_NEAR(Level(), c.level, 1e-6f) << c.group;
  }
}

// Without an audible output the game still runs: the silent back end keeps
// every object, and with no sound system at all nothing is made.
TEST_F(AudioTest, TheManagerRunsOnTheSilentBackEndAndWithoutASoundSystem) {
  Write("voices/pc001/pc_001_clicked_01.wav", Constant(0.2f, 0.1f));
  CSndMain::Destroy();
  for (bool silent : {true, false}) {
    if (silent) {
      CSndMain::Create(CSndMain::kKindSilent, nullptr);
      CSndMain::Instance->AddSearchPath("sounds\\");
    }
    auto& audio = MakeManager();
    audio.PlayMusic(0);
    audio.GetVoice(1);
    audio.GetVoice(300);
    ASSERT_NE(audio.FindVoice(1), nullptr);
    // Silent sounds count as playing for ever: the line is taken as busy.
    EXPECT_EQ(audio.PlayVoice(1, 0, false, 0), -1.0f);
    audio.FindShouting(300)->Shout(7, CMatVector3());
    audio.GetEventPlayer()->PlayAt(2, CMatVector3());
    audio.GetNarrator()->Play(3);
    audio.Update(0.5f, CMatVector3());
    audio.StopAll();
    EXPECT_EQ(audio.GetMusicPlayer()->GetCurrentTrack(), 0);
    m_manager.reset();
    CSndMain::Destroy();
  }
  m_main = nullptr;
}

}  // namespace audio_manager_test
