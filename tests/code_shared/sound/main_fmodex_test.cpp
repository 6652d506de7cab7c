/*
 * Checks the FMOD back end from the factory through templates, sounds, streams and playlists to
 * the mixed samples. The fixture's output without a device mixes when asked, so tests can compare
 * single frames and clock values at 48000 Hz. Ends of playback are noticed in two steps: the mix
 * finishes a channel, and the next Update clears it from its owner and lowers the template's
 * playing count. Render does both, while the test of the gap between them calls the mixer
 * directly. Reference counts are checked throughout, since templates, streams and playlist entries
 * are shared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/main_null.h"
#include "code_shared/sound/playlist_fmodex.h"
#include "code_shared/sound/sound_fmodex.h"
#include "code_shared/sound/sound_template_fmodex.h"
#include "code_shared/sound/stream_fmodex.h"
#include "tests/code_shared/sound/fmodex_test_support.h"
#include "tools/wav/wav_writer.h"

namespace main_fmodex_test {

using namespace fmodex_test;

TEST(FmodFactory, KindOnePicksTheMixerAndFallsBackWhenTheOutputCannotStart) {
  // The output type is static and has to be set before Create, which builds the system with it.
  CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_NOSOUND_NRT;
  CSndMain::Create(CSndMain::kKindFmodEx, nullptr);
  EXPECT_NE(dynamic_cast<CSndMainFMODEx*>(CSndMain::Instance), nullptr);
  CSndMain::Destroy();
  EXPECT_EQ(CSndMain::Instance, nullptr);

  CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_AUTODETECT;
  // Holds until the end of the test, so later tests see the earlier driver setting again.
  ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
  testing::internal::CaptureStderr();
  CSndMain::Create(CSndMain::kKindFmodEx, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sound is off: the audio output could not be started.\n");
  EXPECT_NE(dynamic_cast<CSndMainNull*>(CSndMain::Instance), nullptr);
  CSndMain::Destroy();
}

// A machine without a sound card: ALSA with a configuration that defines no
// device. The audio library must not get to print its own errors.
TEST(FmodFactory, WithoutAnOutputDeviceSoundIsOffWithOneLineOfOurs) {
  // The file is written by a temporary stream in its own block, so it is closed and complete
  // before the audio library reads it.
  const std::string config =
      (std::filesystem::temp_directory_path() / ("kst_no_card_" + std::to_string(::getpid()) + ".conf")).string();
  { std::ofstream(config) << "# no cards\n"; }
  CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_AUTODETECT;
  ScopedEnvironment driver("SDL_AUDIODRIVER", "alsa");
  ScopedEnvironment alsa("ALSA_CONFIG_PATH", config.c_str());
  testing::internal::CaptureStderr();
  CSndMain::Create(CSndMain::kKindFmodEx, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sound is off: no audio output device was found.\n");
  EXPECT_NE(dynamic_cast<CSndMainNull*>(CSndMain::Instance), nullptr);
  CSndMain::Destroy();
  std::filesystem::remove(config);
}

TEST_F(FmodBackEnd, StartsWithEightNamedGroupsAtTheOutputRate) {
  EXPECT_FLOAT_EQ(m_main->GetSampleRate(), 48000.0f);
  for (int32_t i = 0; i < 8; ++i) EXPECT_NE(m_main->GetChannelGroup(i), nullptr) << i;
  // Valid group indices run from 0 to 7, and an index past the end gives null.
  EXPECT_EQ(m_main->GetSoundGroup(8), nullptr);
  Render(100);
  // The clock counts mixed output frames, so it does not depend on real time.
  EXPECT_EQ(m_main->GetClock(), 100u);
}

TEST_F(FmodBackEnd, TemplatesAreSharedByLowerCasedNameAndTheMapKeepsItsOwnReference) {
  Write("bell.wav", FloatWav(1, 24000, Constant(0.5f, 2400)));
  CSndSoundTemplate* first = m_main->GetSoundTemplate("Bell.WAV", false, 0, 1);
  ASSERT_NE(first, nullptr);
  CSndSoundTemplate* second = m_main->GetSoundTemplate("bell.wav", false, 0, 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(m_main->GetTemplateCount(), 1u);
  // One reference for each of the two calls and one held by the map.
  EXPECT_EQ(first->GetReferenceCount(), 3);
  EXPECT_EQ(first->GetSampleRate(), 24000);
  EXPECT_FLOAT_EQ(first->GetLength(), 0.1f);
  // A missing file gives null and leaves no reference to release.
  EXPECT_EQ(m_main->GetSoundTemplate("none.wav", false, 0, 1), nullptr);
  first->Release();
  second->Release();
  // With both users gone the map's reference remains, so the template stays loaded and can be
  // found again.
  EXPECT_EQ(m_main->FindTemplate("bell.wav"), first);
  EXPECT_EQ(first->GetReferenceCount(), 1);
}

// One user takes the template, another makes a sound from the same name, the
// first lets go: the second user's sound must still have its data.
TEST_F(FmodBackEnd, ReleasingATakenTemplateLeavesSoundsOfOtherUsersPlayable) {
  Write("door.wav", FloatWav(1, 48000, Constant(0.5f, 4800)));
  CSndSoundTemplate* taken = m_main->GetSoundTemplate("door.wav", true, 0, 1);
  ASSERT_NE(taken, nullptr);
  CSndSound* sound = m_main->CreateSound("door.wav", false, 0, 4);
  ASSERT_NE(sound, nullptr);
  taken->Release();
  // The sound must point to the same template the map still holds, not to a second copy or a
  // deleted one.
  ASSERT_EQ(m_main->FindTemplate("door.wav"), sound->GetTemplate());
  ASSERT_TRUE(sound->Play(false, false, 0));
  const std::vector<float> out = Render(100);
  EXPECT_GT(out[0], 0.0f);
  EXPECT_FLOAT_EQ(sound->GetLength(), 0.1f);
  sound->ReleaseReference();
}

TEST_F(FmodBackEnd, ATemplateLimitsItsChannelsAndAReplayKeepsItsChannel) {
  Write("step.wav", FloatWav(1, 48000, Constant(0.25f, 100)));
  std::vector<CSndSound*> sounds;
  // The limit of 4 belongs to the template, so five sounds of one file compete for four channels.
  for (int i = 0; i < 5; ++i) sounds.push_back(m_main->CreateSound("step.wav", false, 0, 4));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(sounds[i]->Play(false, false, 0)) << i;
  EXPECT_FALSE(sounds[4]->Play(false, false, 0));
  auto* soundTemplate = static_cast<CSndSoundTemplateFMODEx*>(m_main->FindTemplate("step.wav"));
  EXPECT_EQ(soundTemplate->GetPlaying(), 4);

  FMOD::Channel* channel = static_cast<CSndSoundFMODEx*>(sounds[0])->GetChannel();
  Render(50);
  // A sound that is still playing starts over on the channel it has. Taking a new one would fail
  // here, because all four are in use.
  EXPECT_TRUE(sounds[0]->Play(false, false, 0));
  EXPECT_EQ(static_cast<CSndSoundFMODEx*>(sounds[0])->GetChannel(), channel);
  EXPECT_FLOAT_EQ(sounds[0]->GetTime(), 0.0f);
  EXPECT_EQ(soundTemplate->GetPlaying(), 4);

  // A stop clock of 0 means at once: the count falls without an Update, and the waiting fifth
  // sound can start.
  sounds[1]->Stop(0);
  EXPECT_EQ(soundTemplate->GetPlaying(), 3);
  EXPECT_TRUE(sounds[4]->Play(false, false, 0));
  // The others end by themselves; update hands their channels back.
  Render(100);
  EXPECT_EQ(soundTemplate->GetPlaying(), 0);
  EXPECT_FALSE(sounds[2]->IsPlaying());
  for (CSndSound* sound : sounds) sound->ReleaseReference();
}

TEST_F(FmodBackEnd, SoundsMixAtTheirVolumeInTheirGroupAndFollowGroupChangesAtOnce) {
  Write("hum.wav", FloatWav(1, 48000, Constant(0.5f, 1000)));
  CSndSound* sound = m_main->CreateSound("hum.wav", false, 0, 2);
  EXPECT_EQ(sound->GetGroup(), 0);
  sound->SetVolume(0.5f);
  ASSERT_TRUE(sound->Play(true, false, 0));
  EXPECT_TRUE(sound->IsLooping());
  // The sample value 0.5 times the sound's volume 0.5 gives 0.25. A mono file reaches both sides
  // at full level.
  EXPECT_FLOAT_EQ(Render(1)[0], 0.25f);
  m_main->GetSoundGroup(4)->SetVolume(0.5f);
  // Moving the playing sound to group 4 applies that group's volume to the next frame: 0.25 * 0.5
  // = 0.125.
  sound->SetGroup(4);
  EXPECT_FLOAT_EQ(Render(1)[0], 0.125f);
  m_main->SetMuted(true);
  EXPECT_FLOAT_EQ(Render(1)[0], 0.0f);
  m_main->SetMuted(false);
  EXPECT_TRUE(m_main->IsMuted() == false);
  // The loop is heard again after unmuting without a new Play.
  EXPECT_FLOAT_EQ(Render(1)[1], 0.125f);
  sound->ReleaseReference();
  // Releasing a looping sound with no stop clock set silences it.
  EXPECT_FLOAT_EQ(Render(1)[0], 0.0f);
}

TEST_F(FmodBackEnd, ThreeDimensionalSoundsAreAttenuatedFromTheListener) {
  Write("buzz.wav", FloatWav(1, 48000, Constant(1.0f, 4800)));
  CSndSound* sound = m_main->CreateSound("buzz.wav", true, 0, 1);
  // A 3D sound starts in group 1, while a two-dimensional one starts in group 0.
  EXPECT_EQ(sound->GetGroup(), 1);
  sound->SetMinMaxDistance(1.0f, 10.0f);
  sound->SetPosition(CMatVector3(0.0f, 0.0f, 4.0f));
  ASSERT_TRUE(sound->Play(false, false, 0));
  std::vector<float> out = Render(1);
  // At distance 4 with a minimum of 1 the inverse roll-off gives 1 / 4. The sound is straight
  // ahead, so both sides are equal.
  EXPECT_NEAR(out[0], 0.25f, 1e-5f);
  EXPECT_NEAR(out[1], 0.25f, 1e-5f);
  CMatTransform listener;
  listener.SetIdentity();
  listener.position = CMatVector3(0.0f, 0.0f, 2.0f);
  m_main->SetListener(listener, 0.5f);
  // The listener moved to z = 2 halves the distance to 2, and the level becomes 1 / 2 for the
  // sound already playing.
  EXPECT_NEAR(Render(1)[0], 0.5f, 1e-5f);
  // The second argument selects linear roll-off. At z = 7.5 the distance is 5.5, so the gain is
  // (10 - 5.5) / (10 - 1) = 0.5. The inverse curve would give about 0.18.
  ASSERT_TRUE(sound->Play(false, true, 0));
  sound->SetPosition(CMatVector3(0.0f, 0.0f, 7.5f));
  EXPECT_NEAR(Render(1)[0], 0.5f, 1e-5f) << "linear roll-off from 1 to 10";
  sound->ReleaseReference();
}

TEST_F(FmodBackEnd, ClocksOfADelayedSoundFollowItsFrequency) {
  Write("tick.wav", FloatWav(1, 24000, Constant(1.0f, 240)));
  CSndSound* sound = m_main->CreateSound("tick.wav", false, 0, 1);
  // Before its first Play a sound has no end clock and reports 0.
  EXPECT_EQ(sound->GetEndClock(), 0u);
  ASSERT_TRUE(sound->Play(false, false, 1000));
  EXPECT_EQ(sound->GetStartClock(), 1000u);
  // Clocks count output frames, not file frames: 240 frames at 24000 Hz last 480 frames at 48000
  // Hz, so the end is at 1480.
  EXPECT_EQ(sound->GetEndClock(), 1000u + 240u * 48000u / 24000u);
  // One frame more than the end clock, so the end falls inside this mix and the Update in Render
  // can report it.
  std::vector<float> out = Render(1481);
  EXPECT_FLOAT_EQ(out[2 * 999], 0.0f);
  // The start clock is inclusive: frame 999 is silent and frame 1000 is the first one heard.
  EXPECT_FLOAT_EQ(out[2 * 1000], 1.0f);
  EXPECT_FLOAT_EQ(out[2 * 1478], 1.0f);
  EXPECT_FLOAT_EQ(out[2 * 1480], 0.0f);
  EXPECT_FALSE(sound->IsPlaying());
  sound->ReleaseReference();
}

TEST_F(FmodBackEnd, AStopAtALaterClockGivesTheChannelBackWhenItEnds) {
  Write("drone.wav", FloatWav(1, 48000, Constant(1.0f, 1000)));
  CSndSound* sound = m_main->CreateSound("drone.wav", false, 0, 1);
  auto* soundTemplate = static_cast<CSndSoundTemplateFMODEx*>(m_main->FindTemplate("drone.wav"));
  ASSERT_TRUE(sound->Play(false, false, 0));
  // The stop clock is exclusive. Ten more frames, 0 to 9, are heard and frame 10 is silent.
  sound->Stop(m_main->GetClock() + 10);
  // The channel still counts as playing until its stop clock has passed and Update has run.
  EXPECT_EQ(soundTemplate->GetPlaying(), 1);
  std::vector<float> out = Render(20);
  EXPECT_FLOAT_EQ(out[2 * 9], 1.0f);
  EXPECT_FLOAT_EQ(out[2 * 10], 0.0f);
  EXPECT_EQ(soundTemplate->GetPlaying(), 0);

  // Released before its stop clock: it plays on, and no end reaches the
  // deleted sound.
  ASSERT_TRUE(sound->Play(false, false, 0));
  sound->Stop(m_main->GetClock() + 10);
  sound->ReleaseReference();
  // The released sound gives its place back at once, although its channel is heard for ten more
  // frames. The count must not fall a second time when that channel ends.
  EXPECT_EQ(soundTemplate->GetPlaying(), 0);
  out = Render(20);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[2 * 10], 0.0f);
}

// The mixer runs on its own thread and ends are delivered by the next
// Update: a Play in between must start the sound again, not report success
// on a channel that is gone.
TEST_F(FmodBackEnd, APlayBetweenTheEndAndTheNextUpdateStartsAgain) {
  // Ten frames are shorter than the mix of 20 below, so the sound, the stream and the playlist all
  // end inside it.
  const std::vector<uint8_t> bytes = FloatWav(1, 48000, Constant(0.3f, 10));
  Write("blip.wav", bytes);
  CSndSound* sound = m_main->CreateSound("blip.wav", false, 0, 1);
  auto* soundTemplate = static_cast<CSndSoundTemplateFMODEx*>(m_main->FindTemplate("blip.wav"));
  CSndStream* stream = m_main->CreateStreamFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  std::vector<CSndStream*> entries = {
      m_main->CreateStreamFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false)};
  CSndPlaylist* playlist = m_main->CreatePlaylist(entries, false);
  ASSERT_TRUE(sound->Play(false, false, 0));
  ASSERT_TRUE(stream->Play(false));
  ASSERT_TRUE(playlist->Play(false));
  std::vector<float> out(2 * 20);
  // Calls the mixer without Update, unlike Render, so the three ends have happened but are not yet
  // delivered.
  m_main->GetSystem()->mixOutput(out.data(), 20);
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_FALSE(stream->IsPlaying());

  EXPECT_TRUE(sound->Play(false, false, 0));
  EXPECT_TRUE(stream->Play(false));
  EXPECT_TRUE(playlist->Play(false));
  // The old end has to be settled when the sound starts again. Otherwise the finished play and the
  // new one would both be counted.
  EXPECT_EQ(soundTemplate->GetPlaying(), 1);
  // This Update must not take the earlier ends for ends of the new plays, which would clear
  // channels that are in use.
  m_main->Update();
  EXPECT_TRUE(sound->IsPlaying());
  EXPECT_TRUE(stream->IsPlaying());
  EXPECT_EQ(playlist->GetCurrentIndex(false), 0);
  EXPECT_EQ(soundTemplate->GetPlaying(), 1);
  // Three voices at 0.3 add up to 0.9, so one that failed to restart would be missed here.
  EXPECT_FLOAT_EQ(Render(1)[0], 0.9f) << "all three sound again";
  Render(20);
  EXPECT_EQ(soundTemplate->GetPlaying(), 0);
  sound->ReleaseReference();
  stream->ReleaseReference();
  playlist->ReleaseReference();
  // The playlist has released its own reference, and this is the one from creating the stream.
  entries[0]->ReleaseReference();
}

TEST_F(FmodBackEnd, FileHooksReadThroughTheFileSystemAndReportTheEnd) {
  Write("data.bin", {1, 2, 3, 4, 5});
  uint32_t size = 0;
  void* handle = nullptr;
  EXPECT_EQ(CSndMainFMODEx::FileOpen("sounds\\missing.bin", 0, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
  // The second argument is FMOD's unicode flag. When it is set the open fails, even though the
  // file exists.
  EXPECT_EQ(CSndMainFMODEx::FileOpen("sounds\\data.bin", 1, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
  ASSERT_EQ(CSndMainFMODEx::FileOpen("sounds\\data.bin", 0, &size, &handle, nullptr), FMOD_OK);
  EXPECT_EQ(size, 5u);
  uint8_t buffer[8] = {};
  uint32_t got = 0;
  EXPECT_EQ(CSndMainFMODEx::FileRead(handle, buffer, 3, &got, nullptr), FMOD_OK);
  EXPECT_EQ(got, 3u);
  // Eight bytes are asked for and two are left. The hook copies those two and still reports the
  // end of the file, so a caller must use the count as well as the result.
  EXPECT_EQ(CSndMainFMODEx::FileRead(handle, buffer, 8, &got, nullptr), FMOD_ERR_FILE_EOF);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(buffer[1], 5);
  // Position 9 lies past the 5 bytes and is refused. The handle stays usable, as the seek to 1 and
  // the read of the value 2 show.
  EXPECT_EQ(CSndMainFMODEx::FileSeek(handle, 9, nullptr), FMOD_ERR_FILE_EOF);
  EXPECT_EQ(CSndMainFMODEx::FileSeek(handle, 1, nullptr), FMOD_OK);
  EXPECT_EQ(CSndMainFMODEx::FileRead(handle, buffer, 1, &got, nullptr), FMOD_OK);
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(CSndMainFMODEx::FileClose(handle, nullptr), FMOD_OK);
}

TEST_F(FmodBackEnd, StreamsPlayInTheMusicGroupAndRestartWhenPlayedAgain) {
  const std::vector<uint8_t> bytes = FloatWav(1, 48000, Constant(0.5f, 100));
  Write("music/theme.wav", bytes);
  EXPECT_EQ(m_main->OpenStream("music\\none.wav"), nullptr);
  // The name is found although its case and its slash differ from the other calls.
  CSndStream* file = m_main->OpenStream("Music/Theme.WAV");
  ASSERT_NE(file, nullptr);
  CSndStream* memory = m_main->CreateStreamFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  // 100 frames at 48000 Hz last 2.08 ms, and the length comes back as whole milliseconds.
  EXPECT_NEAR(memory->GetLength(), 0.002f, 1e-6f);
  m_main->GetSoundGroup(3)->SetVolume(0.5f);
  ASSERT_TRUE(file->Play(true));
  file->SetVolume(0.5f);
  // Sample 0.5, group 3 at 0.5 and the stream's own volume 0.5 multiply to 0.125. This shows that
  // streams play in group 3.
  EXPECT_FLOAT_EQ(Render(60)[0], 0.125f);
  EXPECT_TRUE(file->Play(true));
  // After 60 frames the time would read 1 ms, so 0 shows that the second Play started from the
  // beginning.
  EXPECT_FLOAT_EQ(file->GetTime(false), 0.0f);
  // 150 frames exceed the 100 in the file, so a stream that does not loop would have ended.
  Render(150);
  EXPECT_TRUE(file->IsPlaying()) << "still looping";
  ASSERT_TRUE(memory->Play(false));
  Render(150);
  EXPECT_FALSE(memory->IsPlaying());
  // Once the end is delivered the stream lets go of its channel pointer, which no longer refers to
  // its own playback.
  EXPECT_EQ(static_cast<CSndStreamFMODEx*>(memory)->GetChannel(), nullptr);
  memory->ReleaseReference();
  file->ReleaseReference();

  // Data that is no sound file still gives a stream object, which has to be released. The failure
  // shows at Play.
  const std::vector<uint8_t> garbage(40, 7);
  CSndStream* broken = m_main->CreateStreamFromMemory(garbage.data(), static_cast<uint32_t>(garbage.size()), true);
  EXPECT_FALSE(broken->Play(false));
  broken->ReleaseReference();
}

// Adds short constant-level streams to the back end, so that a playlist entry can be recognised by
// the value of its samples.
class FmodPlaylist : public FmodBackEnd {
 protected:
  CSndStream* Stream(float value, uint32_t frames, uint16_t channels = 1, uint32_t rate = 48000) {
    // The block is kept in the fixture because the stream is given a pointer to it. Later
    // additions may move the outer vector's elements, but each block's bytes stay at their
    // address.
    m_blocks.push_back(FloatWav(channels, rate, Constant(value, frames * channels)));
    return m_main->CreateStreamFromMemory(m_blocks.back().data(), static_cast<uint32_t>(m_blocks.back().size()), false);
  }
  std::vector<std::vector<uint8_t>> m_blocks;
};

TEST_F(FmodPlaylist, EntriesPlayGaplesslyInTheirOrder) {
  std::vector<CSndStream*> streams = {Stream(0.1f, 480), Stream(0.2f, 480), Stream(0.3f, 480)};
  CSndPlaylist* playlist = m_main->CreatePlaylist(streams, false);
  EXPECT_EQ(playlist->GetCount(), 3u);
  // One reference belongs to the test and one to the playlist.
  EXPECT_EQ(streams[0]->GetReferenceCount(), 2);
  // The order lists stream indices by position: {2, 0, 1} plays 0.3, then 0.1, then 0.2.
  EXPECT_TRUE(playlist->SetOrder({2, 0, 1}));
  std::vector<int32_t> order;
  playlist->GetOrder(order);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 0, 1}));
  ASSERT_TRUE(playlist->Play(false));
  // The result is the index in the original list, not the position in the order, so the first
  // entry played reports 2.
  EXPECT_EQ(playlist->GetCurrentIndex(false), 2);
  // Three entries of 480 frames fill 1440, so the mix runs past the end. The loop checks each
  // frame, because a gap or overlap of one frame at 480 or 960 would break the sequence.
  const std::vector<float> out = Render(1500);
  for (uint32_t i = 0; i < 1440; ++i) {
    const float expected = i < 480 ? 0.3f : (i < 960 ? 0.1f : 0.2f);
    ASSERT_FLOAT_EQ(out[2 * i], expected) << i;
  }
  EXPECT_FLOAT_EQ(out[2 * 1440], 0.0f);
  EXPECT_EQ(playlist->GetCurrentIndex(false), -1) << "the playlist ended and gave its channel back";

  ASSERT_TRUE(playlist->Play(true));
  Render(500);
  // The order is kept for the second Play. Frame 500 is 20 frames into its second entry, which is
  // stream 0.
  EXPECT_EQ(playlist->GetCurrentIndex(true), 0);
  // Times are cut to whole milliseconds: 500 frames are 10.4 ms and read as 10, and 20 frames into
  // the entry are 0.4 ms and read as 0.
  EXPECT_NEAR(playlist->GetTime(false), 0.010f, 1e-6f);
  EXPECT_NEAR(playlist->GetEntryTime(false), 0.0f, 1e-6f);
  playlist->Stop();
  EXPECT_EQ(playlist->GetCurrentIndex(false), -1);
  playlist->ReleaseReference();
  for (CSndStream* stream : streams) {
    // Releasing the playlist gives back its references, so just the test's own is left.
    EXPECT_EQ(stream->GetReferenceCount(), 1);
    stream->ReleaseReference();
  }
}

TEST_F(FmodPlaylist, StreamsOfAnotherFormatAreLeftOutAndEmptyListsStayIdle) {
  CSndStream* stereo = Stream(0.1f, 441, 2, 44100);
  CSndStream* slow = Stream(0.1f, 220, 1, 22050);
  // The first stream sets the format, here stereo at 44100 Hz. The second differs and is left out
  // without a reference being taken, so its count stays at 1.
  CSndPlaylist* mixed = m_main->CreatePlaylist({stereo, slow}, false);
  EXPECT_EQ(mixed->GetCount(), 1u);
  EXPECT_EQ(slow->GetReferenceCount(), 1);
  mixed->ReleaseReference();

  CSndPlaylist* empty = m_main->CreatePlaylist({}, true);
  EXPECT_EQ(empty->GetCount(), 0u);
  EXPECT_EQ(empty->GetCurrentIndex(false), -1);
  // -1 marks a playlist that is not playing, for the time as well as the index.
  EXPECT_FLOAT_EQ(empty->GetTime(false), -1.0f);
  EXPECT_FALSE(empty->Play(false));
  // Index 0 is refused because the list has no entry 0.
  EXPECT_FALSE(empty->SetOrder({0}));
  empty->ReleaseReference();
  stereo->ReleaseReference();
  slow->ReleaseReference();
}

TEST_F(FmodPlaylist, SetStreamSwapsReferencesAndTheSound) {
  CSndStream* a = Stream(0.1f, 100);
  CSndStream* b = Stream(0.4f, 100);
  CSndPlaylist* playlist = m_main->CreatePlaylist({a}, false);
  // Setting the stream that is already there must leave its count at 2. It must neither gain a
  // reference nor lose its last one during the swap.
  EXPECT_TRUE(playlist->SetStream(0, a));
  EXPECT_EQ(a->GetReferenceCount(), 2);
  // Index 1 is past the one entry. The call fails and takes no reference to b, as the count of 2
  // after the next call confirms.
  EXPECT_FALSE(playlist->SetStream(1, b));
  EXPECT_TRUE(playlist->SetStream(0, b));
  EXPECT_EQ(a->GetReferenceCount(), 1);
  EXPECT_EQ(b->GetReferenceCount(), 2);
  ASSERT_TRUE(playlist->Play(false));
  EXPECT_FLOAT_EQ(Render(1)[0], 0.4f);
  playlist->Pause(true);
  EXPECT_FLOAT_EQ(Render(1)[0], 0.0f);
  // One frame is less than a millisecond, so the time reads 0. It is not -1, because a paused
  // playlist is still playing.
  EXPECT_FLOAT_EQ(playlist->GetTime(false), 0.0f);
  // Drops the entries while the playlist is paused. The later release of the playlist must not
  // give the same reference back again.
  playlist->ReleaseStreams();
  EXPECT_EQ(b->GetReferenceCount(), 1);
  EXPECT_EQ(playlist->GetCount(), 0u);
  playlist->ReleaseReference();
  a->ReleaseReference();
  b->ReleaseReference();
}

}  // namespace main_fmodex_test
