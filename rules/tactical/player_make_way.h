#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

class CCombat;
class CTacticalPlayer;

// A character's watch for being blocked by others while it walks, and its
// record of the characters that asked it to make way. Characters are named
// by their campaign ids.
class CPlayerMakeWay {
 public:
  struct MoveSample {
    CMatVector3 position;
    float dt = 0.0f;
    float expectedStep = 0.0f;
  };
  struct BlockerEntry {
    uint32_t characterId = 0;
    float seconds = 0.0f;
    uint32_t age = 0;
  };
  struct ApproachEntry {
    uint32_t characterId = 0;
    CMatVector3 direction;
  };

  // The walker asks the character ahead after this much blocking, and its
  // walk gives up after kStuckSeconds.
  static constexpr float kAskSeconds = 0.2f;
  static constexpr float kStuckSeconds = 1.5f;

  void Update(float dt, CTacticalPlayer& character, CCombat& combat);
  void AddSample(const CMatVector3& position, float dt, float speed);
  bool IsBlocked() const;
  void ResetSamples();
  void AddBlockTime(uint32_t id, float dt);
  bool IsStuck() const;
  void AddApproach(uint32_t id, const CMatVector3& direction);
  bool HasApproachFrom(uint32_t id) const;
  // Empties the whole record, whatever the id.
  void MarkApproachHandled(uint32_t id);
  void ClearApproaches() { m_approaches.clear(); }

  const std::vector<BlockerEntry>& GetBlockers() const { return m_blockers; }
  const std::vector<ApproachEntry>& GetApproaches() const { return m_approaches; }
  float GetSampleTime() const { return m_sampleTime; }
  float GetSampleDistance() const { return m_sampleDistance; }

 private:
  float m_sampleTime = 0.0f;
  float m_sampleDistance = 0.0f;
  std::deque<MoveSample> m_samples;
  std::vector<BlockerEntry> m_blockers;
  std::vector<ApproachEntry> m_approaches;
};

// A place beside the asking character's line of walk that the character at
// `position` can walk to straight; false when none is clear (`out` then
// holds the last candidate tried).
bool FindStepAsidePosition(const CCombat& combat, const CMatVector3& position,
                           const CPlayerMakeWay::ApproachEntry& entry, CMatVector3& out);

}  // namespace Logic::KS
