/*
 * Owns the players for music, events, speech and shouts, and passes requests to the right one.
 * Speakers are split by id into two maps, which GetVoice fills; PlayVoice and StopVoice only look
 * a player up, so GetVoice has to come first. Update drives the players once per frame and hands
 * the listener position to the event sounds.
 */
#include "presentation/audio_manager.h"

#include "presentation/audio_events.h"
#include "presentation/audio_music.h"
#include "presentation/audio_narrator.h"
#include "presentation/audio_shouting.h"
#include "presentation/audio_voice.h"

namespace Game::KS {

namespace audio_manager {

// The first id that belongs to a shout player: 199 gets a voice, 200 a shout.
constexpr int32_t kVoiceIdCount = 200;
constexpr int32_t kMusicVariantCount = 3;
constexpr int32_t kFirstCombatTrack = 2;
constexpr int32_t kFirstNeutralTrack = 5;

}  // namespace audio_manager

CAudioManager::CAudioManager(const std::string& voiceRoot, const std::string& musicRoot)
    : m_voiceRoot(voiceRoot), m_musicRoot(musicRoot), m_music(std::make_unique<CMusicPlayer>(musicRoot)),
      m_events(std::make_unique<CAudioEvents>()), m_tutorial(std::make_unique<CAudioTutorial>(voiceRoot)),
      m_narrator(std::make_unique<CAudioNarrator>(voiceRoot)) {}

// The order is spelled out because members would otherwise go in reverse order of declaration.
// Voices, shouts and event sounds are gone before the music player blocks for its closing fade.
CAudioManager::~CAudioManager() {
  m_voices.clear();
  m_shouts.clear();
  m_events.reset();
  m_music.reset();
  m_narrator.reset();
  m_tutorial.reset();
}

void CAudioManager::PlayMusic(int32_t track) { m_music->Play(track); }

// Changes the number alone; the track being played stays until the next PlayCombatMusic.
void CAudioManager::NextMusicVariant() { m_musicVariant = (m_musicVariant + 1) % audio_manager::kMusicVariantCount; }

void CAudioManager::PlayCombatMusic(bool combat) {
  // Variant 1 gives track 3 in combat and track 6 otherwise.
  PlayMusic(m_musicVariant + (combat ? audio_manager::kFirstCombatTrack : audio_manager::kFirstNeutralTrack));
}

void CAudioManager::FadeOutMusic(float seconds) { m_music->FadeOut(seconds); }

float CAudioManager::PlayVoice(int32_t voiceId, int32_t lineKind, bool interrupt, int32_t index) {
  CAudioVoice* voice = FindVoice(voiceId);
  return voice != nullptr ? voice->Play(lineKind, interrupt, index) : -1.0f;
}

void CAudioManager::StopVoice(int32_t voiceId) {
  if (CAudioVoice* voice = FindVoice(voiceId); voice != nullptr) voice->StopAll();
}

void CAudioManager::GetVoice(int32_t voiceId) {
  if (voiceId < 0) return;
  if (voiceId < audio_manager::kVoiceIdCount) {
    // Checked before the player is made, since emplace would find the duplicate only after the
    // files had been loaded.
    if (m_voices.count(voiceId) == 0) m_voices.emplace(voiceId, std::make_unique<CAudioVoice>(m_voiceRoot, voiceId));
  } else if (m_shouts.count(voiceId) == 0) {
    m_shouts.emplace(voiceId, std::make_unique<CAudioShouting>(m_voiceRoot, voiceId));
  }
}

CAudioVoice* CAudioManager::FindVoice(int32_t voiceId) const {
  // Uses find because the index operator would add an empty player for an unknown id, which the
  // loops in StopAll and Update would then call.
  auto found = m_voices.find(voiceId);
  return found != m_voices.end() ? found->second.get() : nullptr;
}

CAudioShouting* CAudioManager::FindShouting(int32_t voiceId) const {
  auto found = m_shouts.find(voiceId);
  return found != m_shouts.end() ? found->second.get() : nullptr;
}

// Music, narrator and tutorial speech are not touched here.
void CAudioManager::StopAll() {
  m_events->StopAll();
  for (auto& [id, voice] : m_voices) voice->StopAll();
  for (auto& [id, shouting] : m_shouts) shouting->Stop();
}

void CAudioManager::Update(float timeStep, const CMatVector3& listenerPosition) {
  for (auto& [id, voice] : m_voices) voice->Update();
  for (auto& [id, shouting] : m_shouts) shouting->Update();
  m_music->Update(timeStep);
  m_tutorial->Update(timeStep);
  m_narrator->Update(timeStep);
  m_events->SetListenerPosition(listenerPosition);
}

}  // namespace Game::KS
