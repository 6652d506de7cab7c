/*
 * Plays looping music tracks with one channel per track, each fading its own volume.
 * CMusicPlayer::Play sets the old channel fading out and the new one fading in; the volumes move
 * in Update, which has to be called regularly for a fade to progress or a track to stop. All
 * channels are updated, not just the current one, so several quick changes of track leave each
 * earlier one to finish its fade.
 */
#include "presentation/audio_music.h"

#include <algorithm>

#include "code_shared/base/thread.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/playlist.h"
#include "code_shared/sound/stream.h"
#include "presentation/voice_sound_set.h"

namespace Game::KS {

namespace audio_music {

// A zero fade time still fades, over a tenth of a second.
constexpr float kQuickFadeRate = 10.0f;
// Long frames (loading, a stall) must not jump a fade.
constexpr float kLongestStep = 0.033333335f;
constexpr float kSilent = 0.0001f;
constexpr float kTrackFadeOut = 3.2f;
constexpr float kTrackFadeIn = 3.3f;
// The closing fade: 10 steps of 30 ms.
constexpr float kClosingFade = 0.3f;
constexpr int32_t kClosingSteps = 10;
constexpr float kClosingStep = 0.03f;
constexpr uint32_t kClosingSleepMs = 30;

// Only the first count names are set; the remaining pointers are null.
struct CTrackFiles {
  int32_t count;
  const char* names[3];
};

// Played in this order.
constexpr CTrackFiles kTrackFiles[CMusicPlayer::kTrackCount] = {
    {1, {"main.mp3"}},       {3, {"map_01.mp3", "map_02.mp3", "map_03.mp3"}},
    {1, {"combat_01.mp3"}},  {1, {"combat_02.mp3"}},
    {1, {"combat_03.mp3"}},  {1, {"neutral_01.mp3"}},
    {1, {"neutral_02.mp3"}}, {1, {"neutral_03.mp3"}},
};

// A negative time is taken as 0 rather than fading the wrong way.
float RateFor(float seconds) { return seconds > 0.0f ? 1.0f / seconds : kQuickFadeRate; }

bool IsTrack(int32_t track) { return track >= 0 && track < CMusicPlayer::kTrackCount; }

}  // namespace audio_music

CMusicChannel::CMusicChannel(CSndPlaylist* playlist) : m_playlist(playlist) {}

CMusicChannel::~CMusicChannel() { ReleaseSoundObject(m_playlist); }

void CMusicChannel::FadeIn(float seconds, bool loop) {
  // Cancels a fade-out under way, which would otherwise leave the stop request standing for the
  // new fade.
  m_stopWhenSilent = 0;
  if (m_playing == 0) {
    if (m_playlist != nullptr) {
      // Set before playing, so that the playlist does not start at whatever volume it had.
      m_playlist->SetVolume(m_currentVolume);
      m_playlist->Play(loop);
    }
    // Also set without a playlist, so that the channel goes through the same states and simply
    // makes no sound.
    m_playing = 1;
  }
  m_targetVolume = 1.0f;
  // The rate is for the full range from 0 to 1. Fading in over 3.3 s from a volume of 0.5
  // therefore takes about 1.65 s.
  m_fadeRate = audio_music::RateFor(seconds);
}

void CMusicChannel::FadeOut(float seconds) {
  m_stopWhenSilent = 1;
  m_targetVolume = 0.0f;
  m_fadeRate = audio_music::RateFor(seconds);
}

void CMusicChannel::Update(float timeStep) {
  // With a fade of 3.2 s, a frame of 0.5 s moves the volume by about 0.01 instead of 0.16. Below
  // 30 frames a second, fades last longer than asked.
  const float step = std::min(timeStep, audio_music::kLongestStep);
  if (m_targetVolume > m_currentVolume) {
    // Stops at the target, as overshooting would make the volume swing around it.
    m_currentVolume = std::min(m_currentVolume + m_fadeRate * step, m_targetVolume);
  } else if (m_targetVolume < m_currentVolume) {
    m_currentVolume = std::max(m_currentVolume - m_fadeRate * step, m_targetVolume);
  }
  if (m_playing == 0) return;
  if (m_playlist != nullptr) m_playlist->SetVolume(m_currentVolume);
  // The flag is needed beside the volume: a track that has just begun to fade in is silent too and
  // must go on.
  if (m_stopWhenSilent != 0 && m_currentVolume < audio_music::kSilent) {
    if (m_playlist != nullptr) m_playlist->Stop();
    m_playing = 0;
    m_stopWhenSilent = 0;
  }
}

CMusicPlayer::CMusicPlayer(const std::string& musicRoot) {
  CSndMain* main = CSndMain::Instance;
  // Comes before the files are opened, because the table gives their names without a folder.
  if (main != nullptr) main->AddSearchPath(musicRoot);
  for (int32_t track = 0; track < kTrackCount; ++track) {
    std::vector<CSndStream*>& files = m_tracks[static_cast<size_t>(track)];
    CSndPlaylist* playlist = nullptr;
    if (main != nullptr) {
      const audio_music::CTrackFiles& names = audio_music::kTrackFiles[track];
      for (int32_t i = 0; i < names.count; ++i) {
        if (CSndStream* stream = main->OpenStream(names.names[i]); stream != nullptr) files.push_back(stream);
      }
      playlist = main->CreatePlaylist(files, false);
    }
    // A channel is made even without a sound system, so the other methods can use every entry
    // without a null check.
    m_channels[static_cast<size_t>(track)] = std::make_unique<CMusicChannel>(playlist);
  }
}

CMusicPlayer::~CMusicPlayer() {
  for (auto& channel : m_channels) channel->FadeOut(audio_music::kClosingFade);
  for (int32_t step = 0; step < audio_music::kClosingSteps; ++step) {
    // Each step moves the volume by 0.1, so ten of them bring a full track to silence. The step of
    // 0.03 has to stay below the longest step Update accepts, or the fade would end too early.
    for (auto& channel : m_channels) channel->Update(audio_music::kClosingStep);
    SleepMilliseconds(audio_music::kClosingSleepMs);
  }
  // The channels let go of their playlists before the streams that those were built from are
  // released.
  for (auto& channel : m_channels) channel.reset();
  for (std::vector<CSndStream*>& files : m_tracks) {
    for (CSndStream* stream : files) ReleaseSoundObject(stream);
    files.clear();
  }
}

void CMusicPlayer::Play(int32_t track) {
  if (!audio_music::IsTrack(track) && track != kNoTrack) return;
  // Asking for the current track skips the fade-out. The second test matters because kNoTrack is
  // 8, one past the last channel.
  if (track != m_currentTrack && m_currentTrack != kNoTrack) {
    m_channels[static_cast<size_t>(m_currentTrack)]->FadeOut(audio_music::kTrackFadeOut);
  }
  if (track != kNoTrack) m_channels[static_cast<size_t>(track)]->FadeIn(audio_music::kTrackFadeIn, true);
  m_currentTrack = track;
}

void CMusicPlayer::FadeOut(float seconds) {
  // The current track is kept, so a later Play of the same number fades it in again.
  if (m_currentTrack != kNoTrack) m_channels[static_cast<size_t>(m_currentTrack)]->FadeOut(seconds);
}

void CMusicPlayer::Update(float timeStep) {
  for (auto& channel : m_channels) channel->Update(timeStep);
}

const CMusicChannel* CMusicPlayer::GetChannel(int32_t track) const {
  return audio_music::IsTrack(track) ? m_channels[static_cast<size_t>(track)].get() : nullptr;
}

size_t CMusicPlayer::GetFileCount(int32_t track) const {
  return audio_music::IsTrack(track) ? m_tracks[static_cast<size_t>(track)].size() : 0;
}

}  // namespace Game::KS
