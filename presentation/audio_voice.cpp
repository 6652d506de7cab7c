/*
 * Speaks a mercenary's lines one after another from a queue. Play and PlayLine find a sound set
 * and pass the picked sound to Enqueue, which starts it only when the queue was empty; Update
 * later drops the ended front line and starts the next. Without regular calls of Update the queue
 * stalls after its first line.
 */
#include "presentation/audio_voice.h"

#include "code_shared/sound/sound.h"

namespace Game::KS {

CAudioVoice::CAudioVoice(const std::string& voiceRoot, int32_t voiceId) : m_voiceRoot(voiceRoot), m_voiceId(voiceId) {
  for (int32_t kind = 0; kind < kVoiceLineKindCount; ++kind) {
    const CSpeechRow& row = kVoiceLineKinds[kind];
    auto set = LoadSoundSet(1, row.count, false, [&](int32_t number) {
      return VoiceLineFileName(m_voiceRoot, m_voiceId, row.name, number);
    });
    if (set != nullptr) m_lineSets.emplace(kind, std::move(set));
  }
}

CAudioVoice::~CAudioVoice() = default;

float CAudioVoice::Play(int32_t lineKind, bool interrupt, int32_t index) {
  // The queue is emptied before the kind is looked up, so an interrupting request silences the
  // voice even when the kind has no files.
  if (interrupt) StopAll();
  auto found = m_lineSets.find(lineKind);
  if (found == m_lineSets.end()) return -1.0f;
  return Enqueue(found->second->Pick(index), lineKind);
}

float CAudioVoice::PlayLine(int32_t quest, int32_t slot, int32_t index) {
  StopAll();
  auto found = m_questSets.find(quest);
  if (found == m_questSets.end() || slot < 0 || slot >= kQuestSlotCount) return -1.0f;
  const std::unique_ptr<CSoundSet>& set = found->second[static_cast<size_t>(slot)];
  if (set == nullptr) return -1.0f;
  return Enqueue(set->Pick(index), kQuestLineKind);
}

void CAudioVoice::LoadQuestLines(int32_t quest, int32_t lineCount) {
  if (m_questSets.count(quest) != 0) return;
  // The entry is made before anything loads, so a quest without a single file still counts as
  // loaded and its files are not looked for again.
  auto& slots = m_questSets[quest];
  // Dialogue lines number from 0, unlike every other set.
  slots[0] = LoadSoundSet(0, lineCount, false,
                          [&](int32_t line) { return QuestLineFileName(m_voiceRoot, m_voiceId, quest, line); });
  for (int32_t slot = 1; slot < kQuestSlotCount; ++slot) {
    slots[static_cast<size_t>(slot)] = LoadSoundSet(
        0, 1, false, [&](int32_t) { return QuestSlotFileName(m_voiceRoot, m_voiceId, quest, kQuestSlotNames[slot]); });
  }
}

float CAudioVoice::Enqueue(CSndSound* sound, int32_t kind) {
  if (sound == nullptr) return -1.0f;
  m_queue.push_back({sound, kind});
  // Any other size means that a line is ahead of this one. The sound stays queued although the
  // answer is the same −1.0 as for a null sound.
  if (m_queue.size() != 1) return -1.0f;
  Start(sound);
  return sound->GetLength();
}

void CAudioVoice::Start(CSndSound* sound) {
  sound->Play(false, true, 0);
  ++m_linesStarted;
}

int32_t CAudioVoice::GetSoundingKind() const {
  // Between the end of a line and the next Update the front entry is still there but silent:
  // IsSpeaking answers true while this gives -1.
  if (m_queue.empty() || !m_queue.front().sound->IsPlaying()) return -1;
  return m_queue.front().kind;
}

void CAudioVoice::StopAll() {
  while (!m_queue.empty()) {
    CSndSound* sound = m_queue.front().sound;
    if (sound->IsPlaying()) sound->Stop(0);
    m_queue.pop_front();
  }
}

void CAudioVoice::Update() {
  if (m_queue.empty() || m_queue.front().sound->IsPlaying()) return;
  m_queue.pop_front();
  if (!m_queue.empty()) Start(m_queue.front().sound);
}

}  // namespace Game::KS
