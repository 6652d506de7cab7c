#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSndPlaylist;
class CSndStream;

namespace Game::KS {

// One music track as it sounds: a playlist of its files with a volume that
// moves towards a target at a fade rate. A track faded out to silence stops;
// faded in again it starts from its beginning unless it was still sounding.
//
// Main thread only.
class CMusicChannel {
 public:
  // Takes over the caller's reference on the playlist (which may be null:
  // the channel then only keeps its volume).
  explicit CMusicChannel(CSndPlaylist* playlist);
  ~CMusicChannel();
  CMusicChannel(const CMusicChannel&) = delete;
  CMusicChannel& operator=(const CMusicChannel&) = delete;

  // Towards full volume over `seconds` (0: a tenth of a second), starting the
  // playlist when it is not playing.
  void FadeIn(float seconds, bool loop);
  // Towards silence over `seconds` (0: a tenth of a second); the playlist
  // stops once silent.
  void FadeOut(float seconds);
  // A step advances the volume by at most 1/30 s worth of fade.
  void Update(float timeStep);

  bool IsPlaying() const { return m_playing != 0; }
  float GetVolume() const { return m_currentVolume; }
  float GetTargetVolume() const { return m_targetVolume; }
  CSndPlaylist* GetPlaylist() const { return m_playlist; }

 private:
  CSndPlaylist* m_playlist;
  uint8_t m_playing = 0;
  uint8_t m_stopWhenSilent = 0;
  // An idle channel still moves towards its target: a target of silence keeps
  // a track that was never played from starting at full volume the first
  // time it is asked for.
  float m_targetVolume = 0.0f;
  float m_currentVolume = 0.0f;
  // Volume units per second.
  float m_fadeRate = 3.0f;
};

// The eight music tracks and which of them is current:
//   0 main menu "main.mp3"; 1 strategic map "map_01.mp3" to "map_03.mp3";
//   2 to 4 combat "combat_01.mp3" to "combat_03.mp3";
//   5 to 7 neutral "neutral_01.mp3" to "neutral_03.mp3";
//   8 no track.
// The music root joins the sound system's search paths, and the files are
// looked up there; a file that cannot be opened is left out of its track (a
// track without files plays silence). Tracks loop until faded out, and a
// change of track cross-fades.
//
// Main thread only. Destruction fades every track out and blocks the calling
// thread for about 0.3 s meanwhile.
class CMusicPlayer {
 public:
  static constexpr int32_t kTrackCount = 8;
  static constexpr int32_t kNoTrack = 8;

  explicit CMusicPlayer(const std::string& musicRoot);
  ~CMusicPlayer();
  CMusicPlayer(const CMusicPlayer&) = delete;
  CMusicPlayer& operator=(const CMusicPlayer&) = delete;

  // Track 0 to 7, or 8 for silence: the current track fades out over 3.2 s
  // and the new one fades in over 3.3 s. Asking for the current track again
  // only sets its fade back towards full volume. Other numbers are ignored.
  void Play(int32_t track);
  // The current track fades out over `seconds` and stays current.
  void FadeOut(float seconds);
  void Update(float timeStep);

  int32_t GetCurrentTrack() const { return m_currentTrack; }
  // Null for a number out of range.
  const CMusicChannel* GetChannel(int32_t track) const;
  // Files of the track that could be opened.
  size_t GetFileCount(int32_t track) const;

 private:
  std::array<std::vector<CSndStream*>, kTrackCount> m_tracks;
  std::array<std::unique_ptr<CMusicChannel>, kTrackCount> m_channels;
  int32_t m_currentTrack = kNoTrack;
};

}  // namespace Game::KS
