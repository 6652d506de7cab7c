#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "presentation/voice_sound_set.h"
#include "presentation/voice_tables.h"

class CSndSound;

namespace Game::KS {

// The voice of one mercenary (voice ids 0 to 199): reactions, hiring talk and
// quest dialogue. Lines queue: a line asked for while another is spoken
// starts when the one before it ends. Every line file of the voice loads at
// construction; quest lines load on the first conversation about the quest.
// Speech and queueing results are lengths in seconds, or −1.0 when nothing
// starts now.
//
// Main thread only.
class CAudioVoice {
 public:
  // Files "<voice root>pc<id>/..."; a missing file is left out silently.
  CAudioVoice(const std::string& voiceRoot, int32_t voiceId);
  virtual ~CAudioVoice();
  CAudioVoice(const CAudioVoice&) = delete;
  CAudioVoice& operator=(const CAudioVoice&) = delete;

  // A line of kind 0 to 55 (index −1: a random variant). With interrupt,
  // every line spoken or waiting stops first. The length when the line starts
  // at once; −1.0 when it waits its turn, the kind has no files, or the
  // chosen variant is still playing.
  float Play(int32_t lineKind, bool interrupt, int32_t index);
  // A quest line: slot 0 the dialogue line of that number, slots 1 to 6 the
  // named lines. Always interrupts.
  float PlayLine(int32_t quest, int32_t slot, int32_t index);
  // Loads the quest's numbered lines 0 to lineCount − 1 and its named lines,
  // once per quest: a second call keeps the first loading.
  void LoadQuestLines(int32_t quest, int32_t lineCount);
  void StopAll();
  // Starts the next queued line once the one before it has ended.
  void Update();
  bool IsSpeaking() const { return !m_queue.empty(); }

  int32_t GetVoiceId() const { return m_voiceId; }
  size_t GetQueueLength() const { return m_queue.size(); }
  // The kind of the line the mixer plays now (quest lines: kQuestLineKind);
  // -1 while none sounds.
  int32_t GetSoundingKind() const;
  // How many lines have begun to sound since the voice was made.
  uint32_t GetLinesStarted() const { return m_linesStarted; }

  static constexpr int32_t kQuestLineKind = 100;

 private:
  struct CQueuedLine {
    CSndSound* sound;
    int32_t kind;
  };
  float Enqueue(CSndSound* sound, int32_t kind);
  void Start(CSndSound* sound);

  std::string m_voiceRoot;
  int32_t m_voiceId;
  // Kinds without any file have no entry.
  std::map<int32_t, std::unique_ptr<CSoundSet>> m_lineSets;
  // Null where a slot has no file.
  std::map<int32_t, std::array<std::unique_ptr<CSoundSet>, kQuestSlotCount>> m_questSets;
  // The front is the line being spoken; the sounds belong to the sets.
  std::deque<CQueuedLine> m_queue;
  uint32_t m_linesStarted = 0;
};

}  // namespace Game::KS
