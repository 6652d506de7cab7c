#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "code_shared/math/vector3.h"

namespace Game::KS {

class CAudioEvents;
class CAudioNarrator;
class CAudioShouting;
class CAudioTutorial;
class CAudioVoice;
class CMusicPlayer;

// The campaign's sound front end above the sound system: the music with its
// eight tracks and cross-fades, the positional event sounds, a voice per
// mercenary (voice ids 0 to 199), a shout player per other speaking
// character (200 and above), the tutorial speech and the strategic map's
// narrator. The campaign game system owns one and updates it every frame.
//
// Music tracks: 0 main menu, 1 strategic map, 2 to 4 combat and 5 to 7
// neutral (variants 0 to 2 of the level music), 8 silence.
//
// Main thread only. Destruction blocks for about 0.3 s while the music fades.
class CAudioManager {
 public:
  // voiceRoot: the folder of the speech files (data root + "sounds/voices/");
  // musicRoot: the folder of the music (data root + "music/"), which joins
  // the sound system's search paths. Loads the music, the event sounds, the
  // narrator and the tutorial speech; voices load on demand (GetVoice).
  CAudioManager(const std::string& voiceRoot, const std::string& musicRoot);
  ~CAudioManager();
  CAudioManager(const CAudioManager&) = delete;
  CAudioManager& operator=(const CAudioManager&) = delete;

  // Track 0 to 7 fades in over 3.3 s while the one before fades out over
  // 3.2 s; 8 fades the current track out and leaves silence.
  void PlayMusic(int32_t track);
  // The level music variant cycles 0, 1, 2.
  void NextMusicVariant();
  // Combat music (track variant + 2) or neutral music (variant + 5).
  void PlayCombatMusic(bool combat);
  // The current track fades out over `seconds` and stays current.
  void FadeOutMusic(float seconds);

  // A line of the voice (line kind 0 to 55, index −1 for a random variant),
  // see CAudioVoice::Play: its length in seconds, or −1.0 when nothing starts
  // now (also when the id has no voice player).
  float PlayVoice(int32_t voiceId, int32_t lineKind, bool interrupt, int32_t index);
  // Stops the voice's lines and empties its queue; nothing without a player.
  void StopVoice(int32_t voiceId);
  // Makes sure the id has its player, loading its files when it is new: a
  // voice for ids 0 to 199, a shout player for 200 and above (negative ids
  // have none).
  void GetVoice(int32_t voiceId);
  // The voice player of an id 0 to 199, or null.
  CAudioVoice* FindVoice(int32_t voiceId) const;
  const std::map<int32_t, std::unique_ptr<CAudioVoice>>& GetVoices() const { return m_voices; }
  // The shout player of an id 200 and above, or null.
  CAudioShouting* FindShouting(int32_t voiceId) const;

  // Silences a level: every event sound, every voice (with its queue) and
  // every shout.
  void StopAll();
  // Per frame: voices and shouts move on, the music fades by timeStep
  // seconds, the narrator and tutorial fades too; the event sounds take the
  // listener position for their reach.
  void Update(float timeStep, const CMatVector3& listenerPosition);

  CAudioEvents* GetEventPlayer() const { return m_events.get(); }
  CAudioTutorial* GetTutorialSpeech() const { return m_tutorial.get(); }
  CAudioNarrator* GetNarrator() const { return m_narrator.get(); }
  const CMusicPlayer* GetMusicPlayer() const { return m_music.get(); }
  int32_t GetMusicVariant() const { return m_musicVariant; }

 private:
  std::string m_voiceRoot;
  std::string m_musicRoot;
  std::map<int32_t, std::unique_ptr<CAudioVoice>> m_voices;
  std::map<int32_t, std::unique_ptr<CAudioShouting>> m_shouts;
  std::unique_ptr<CMusicPlayer> m_music;
  std::unique_ptr<CAudioEvents> m_events;
  std::unique_ptr<CAudioTutorial> m_tutorial;
  std::unique_ptr<CAudioNarrator> m_narrator;
  int32_t m_musicVariant = 0;
};

}  // namespace Game::KS
