#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "presentation/voice_sound_set.h"
#include "presentation/voice_tables.h"

class CSndSound;

namespace Game::KS {

// Speech of one speaker whose new line cuts the line before it short: the
// interrupted line fades out over a quarter second instead of stopping dead.
// The base of the narrator and the tutorial speech.
//
// Main thread only.
class CFadingSpeech {
 public:
  virtual ~CFadingSpeech();
  CFadingSpeech(const CFadingSpeech&) = delete;
  CFadingSpeech& operator=(const CFadingSpeech&) = delete;

  // Forgets a line that has ended and moves the fades on by timeStep seconds.
  void Update(float timeStep);

  CSndSound* GetCurrent() const { return m_current; }
  size_t GetFadingCount() const { return m_fading.size(); }

 protected:
  // One set per group (null where the group has no files), from the files
  // that nameOf gives for (group, number 1 to the group's count).
  CFadingSpeech(const CSpeechRow* groups, int32_t groupCount,
                const std::function<std::string(int32_t group, int32_t number)>& nameOf);

  // Starts the line of the group that Pick (index) chooses, at full volume:
  // its length in seconds, or −1.0 when the group has no files, the chosen
  // line is still playing or is the current one.
  float Start(int32_t group, int32_t index);
  void StopAll();

 private:
  std::vector<std::unique_ptr<CSoundSet>> m_groups;
  CSndSound* m_current = nullptr;
  std::list<CSndSound*> m_fading;
};

// The strategic map's announcements: warnings and reports, a random variant
// of the group each time.
class CAudioNarrator final : public CFadingSpeech {
 public:
  // Files "<voice root>narrator/<group>_<i>.wav".
  explicit CAudioNarrator(const std::string& voiceRoot);

  // Group 0 to 10.
  float Play(int32_t group) { return Start(group, -1); }
};

// The tutorial's instructions and comments, line by line.
class CAudioTutorial final : public CFadingSpeech {
 public:
  // Files "<voice root>tutorial/tutorial_<prefix><i>.wav".
  explicit CAudioTutorial(const std::string& voiceRoot);

  // Group 0 to 3; the line index wraps around the group's count.
  float Play(int32_t group, int32_t lineIndex) { return Start(group, lineIndex); }
  // Silences the current line and every fading one at once.
  void Stop() { StopAll(); }
};

}  // namespace Game::KS
