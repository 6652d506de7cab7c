/*
 * Plays the positional shouts of one character, one at a time. The constructor fills a sound set
 * per group and gives every sound its hearing range; Shout then picks a random variant, places it
 * and remembers it in m_current. That pointer is what Shout, IsShouting, Stop and Update all go
 * by.
 */
#include "presentation/audio_shouting.h"

#include "code_shared/sound/sound.h"

namespace Game::KS {

namespace audio_shouting {

// Shouts carry across a battlefield: full up to 150 units, gone at 500.
constexpr float kMinDistance = 150.0f;
constexpr float kMaxDistance = 500.0f;

}  // namespace audio_shouting

CAudioShouting::CAudioShouting(const std::string& voiceRoot, int32_t voiceId)
    : m_voiceRoot(voiceRoot), m_voiceId(voiceId) {
  for (int32_t group = 0; group < kShoutGroupCount; ++group) {
    const CSpeechRow& row = kShoutGroups[group];
    auto set = LoadSoundSet(1, row.count, true,
                            [&](int32_t number) { return ShoutFileName(m_voiceRoot, m_voiceId, row.name, number); });
    // A group without files keeps its null entry in m_groups, which Shout tests for before it
    // picks.
    if (set == nullptr) continue;
    for (size_t i = 0; i < set->GetCount(); ++i) {
      set->GetSound(i)->SetMinMaxDistance(audio_shouting::kMinDistance, audio_shouting::kMaxDistance);
    }
    m_groups[static_cast<size_t>(group)] = std::move(set);
  }
}

CAudioShouting::~CAudioShouting() = default;

float CAudioShouting::Shout(int32_t group, const CMatVector3& position) {
  if (m_current != nullptr && m_current->IsPlaying()) return -1.0f;
  if (group < 0 || group >= kShoutGroupCount || m_groups[static_cast<size_t>(group)] == nullptr) return -1.0f;
  CSndSound* sound = m_groups[static_cast<size_t>(group)]->Pick(-1);
  if (sound == nullptr) return -1.0f;
  m_current = sound;
  // The variant may have been used elsewhere before, so it gets its place before it starts. The
  // place is set just once per shout: a character that walks on does not take the sound along.
  sound->SetPosition(position);
  sound->Play(false, true, 0);
  return sound->GetLength();
}

bool CAudioShouting::IsShouting() const { return m_current != nullptr && m_current->IsPlaying(); }

void CAudioShouting::Stop() {
  if (m_current != nullptr && m_current->IsPlaying()) m_current->Stop(0);
  m_current = nullptr;
}

void CAudioShouting::Update() {
  if (m_current != nullptr && !m_current->IsPlaying()) m_current = nullptr;
}

}  // namespace Game::KS
