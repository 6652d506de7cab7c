#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS {

class CCombat;

// What the AI reads of one known character of a character's AI knowledge.
struct CAIKnownPlayer {
  static constexpr uint32_t kFlagDowned = 2;
  static constexpr uint32_t kFlagDead = 4;

  int32_t Id = -1;
  int32_t Side = 6;
  uint32_t StateFlags = 0;
  float Age = 0.0f;         // seconds since the last sighting or sound
  float Visibility = 0.0f;  // 0 to 100
  int32_t AlertState = 0;   // of the known character, as recorded
  int32_t ObserverId = -1;  // who made the record
  // How much the record weighs as a target: near and fresh most; -1 for a
  // friend or the fallen.
  float RecencyScore = 0.0f;
  CMatVector3 Position;
  // The character as it stood when last noticed.
  CPlayerPose Pose;
};

// What the AI reads of one known item.
struct CAIKnownItem {
  int32_t Kind = 0;
  float Age = 0.0f;
  int32_t Side = 6;  // of a mine: the side that laid it
  CMatVector3 Position;
};

// The AI knowledge of one computer character, as the brain, its alert
// manager and its AI control use it. The knowledge itself lives with the
// perception; this is the narrow view the AI needs of it.
class CAIKnowledgeView {
 public:
  static constexpr float kRecentAge = 1.5f;

  virtual ~CAIKnowledgeView() = default;

  // Seconds since the last evidence of each kind (bullet impacts, emissions,
  // explosions, fallen friends ...), by slot.
  virtual int32_t GetKindAgeCount() const = 0;
  virtual float GetKindAge(int32_t slot) const = 0;
  virtual int32_t GetKnownPlayerCount() const = 0;
  virtual const CAIKnownPlayer& GetKnownPlayer(int32_t index) const = 0;
  virtual int32_t GetKnownItemCount() const = 0;
  virtual const CAIKnownItem& GetKnownItem(int32_t index) const = 0;
  // The alert level the item kind carries (3 for kinds that alarm).
  virtual int32_t GetItemKindAlertLevel(int32_t kind) const = 0;
  // The known character with the best recency score, or null.
  virtual const CAIKnownPlayer* GetBestByRecency() const = 0;

  // The AI control's per-frame work with the knowledge.
  virtual void Update(float dt, CCombat& combat) = 0;
  // Takes in the character's own sightings and the army's shared knowledge.
  virtual void Absorb(CCombat& combat) = 0;
};

}  // namespace Logic::KS
