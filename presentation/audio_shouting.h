#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/math/vector3.h"
#include "presentation/voice_sound_set.h"
#include "presentation/voice_tables.h"

class CSndSound;

namespace Game::KS {

// The shouts of one character that is not a mercenary (voice ids 200 and
// above: enemies, civilians), placed in the world. A character never shouts
// over itself.
//
// Main thread only.
class CAudioShouting {
 public:
  // Files "<voice root>npc/npc_<id>_<group>_<i>.wav"; missing ones are left
  // out silently.
  CAudioShouting(const std::string& voiceRoot, int32_t voiceId);
  virtual ~CAudioShouting();
  CAudioShouting(const CAudioShouting&) = delete;
  CAudioShouting& operator=(const CAudioShouting&) = delete;

  // A random shout of group 0 to 9 at the position: its length in seconds,
  // or −1.0 while the last shout still plays, when the group has no files or
  // the chosen variant is still playing.
  float Shout(int32_t group, const CMatVector3& position);
  bool IsShouting() const;
  void Stop();
  // Forgets a shout that has ended.
  void Update();

  int32_t GetVoiceId() const { return m_voiceId; }

 private:
  std::string m_voiceRoot;
  int32_t m_voiceId;
  std::array<std::unique_ptr<CSoundSet>, kShoutGroupCount> m_groups;
  CSndSound* m_current = nullptr;
};

}  // namespace Game::KS
