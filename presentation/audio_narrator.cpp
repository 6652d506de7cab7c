/*
 * Plays the lines of one speaker so that a new line fades out the one before it. The constructor
 * loads a set of sounds for each group; Start picks from a set, moves a line that still plays to
 * the fading list and makes the new one current. Update has to run regularly, since it alone
 * carries the fades on and forgets an ended line. The two derived classes differ only in the table
 * and the file names they hand to the base.
 */
#include "presentation/audio_narrator.h"

#include <algorithm>

#include "code_shared/sound/sound.h"

namespace Game::KS {

namespace audio_narrator {

// Volume units per second: a quarter second from full to silent.
constexpr float kFadeRate = 4.0f;

}  // namespace audio_narrator

CFadingSpeech::CFadingSpeech(const CSpeechRow* groups, int32_t groupCount,
                             const std::function<std::string(int32_t group, int32_t number)>& nameOf) {
  m_groups.resize(static_cast<size_t>(groupCount));
  for (int32_t group = 0; group < groupCount; ++group) {
    m_groups[static_cast<size_t>(group)] =
        LoadSoundSet(1, groups[group].count, false, [&](int32_t number) { return nameOf(group, number); });
  }
}

CFadingSpeech::~CFadingSpeech() = default;

float CFadingSpeech::Start(int32_t group, int32_t index) {
  if (group < 0 || static_cast<size_t>(group) >= m_groups.size() || m_groups[static_cast<size_t>(group)] == nullptr) {
    return -1.0f;
  }
  CSndSound* sound = m_groups[static_cast<size_t>(group)]->Pick(index);
  // Nothing has changed yet here, so a refused request leaves the spoken line alone. An ended line
  // stays current until the next Update, and asking for it before then also gives −1.0.
  if (sound == nullptr || sound == m_current) return -1.0f;
  if (m_current != nullptr && m_current->IsPlaying()) m_fading.push_back(m_current);
  m_current = sound;
  sound->SetVolume(1.0f);
  sound->Play(false, true, 0);
  // A line taken back while its fade still runs would otherwise be faded out
  // and stopped a moment after it started again.
  m_fading.remove(sound);
  return sound->GetLength();
}

void CFadingSpeech::Update(float timeStep) {
  if (m_current != nullptr && !m_current->IsPlaying()) m_current = nullptr;
  for (auto it = m_fading.begin(); it != m_fading.end();) {
    CSndSound* sound = *it;
    // With a step of 0.05 seconds the volume drops by 0.2 in each call. The sound stops in the
    // first call that would take it below zero, so a volume of exactly zero lasts one call more.
    const float volume = sound->GetVolume() - audio_narrator::kFadeRate * timeStep;
    if (volume < 0.0f) {
      sound->Stop(0);
      it = m_fading.erase(it);
    } else {
      sound->SetVolume(volume);
      ++it;
    }
  }
}

void CFadingSpeech::StopAll() {
  if (m_current != nullptr) m_current->Stop(0);
  m_current = nullptr;
  for (CSndSound* sound : m_fading) sound->Stop(0);
  m_fading.clear();
}

CAudioNarrator::CAudioNarrator(const std::string& voiceRoot)
    : CFadingSpeech(kNarratorGroups, kNarratorGroupCount, [&voiceRoot](int32_t group, int32_t number) {
        return NarratorFileName(voiceRoot, kNarratorGroups[group].name, number);
      }) {}

CAudioTutorial::CAudioTutorial(const std::string& voiceRoot)
    : CFadingSpeech(kTutorialGroups, kTutorialGroupCount, [&voiceRoot](int32_t group, int32_t number) {
        return TutorialFileName(voiceRoot, kTutorialGroups[group].name, number);
      }) {}

}  // namespace Game::KS
