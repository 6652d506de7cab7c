#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_item.h"

namespace Logic::KS {

// A ladder of the level: the off-mesh link between its foot and its top,
// the heading a climber faces, and the climbers on it in the order they
// entered. Climbers going up keep more than 12 units apart; nobody enters
// from one end while someone is still on the way from it.
class CCombatItemLadder : public CCombatItem {
 public:
  static constexpr float kClimberSpacing = 12.0f;
  static constexpr float kTopClearance = 1.0f;

  struct CClimber {
    int32_t playerId = -1;
    // Height above the ladder's base.
    float progress = 0.0f;
    bool upward = true;
  };

  // The link id is the first key of the level object's first key list.
  CCombatItemLadder(CCombat& combat, const CMatVector3& position, const Logic::CObject* sourceObject);
  static CCombatItemLadder& CreateLadder(CCombat& combat, const CMatVector3& position,
                                         const Logic::CObject* sourceObject);

  const CMatVector3& GetTopPoint() const { return m_top; }
  const CMatVector3& GetFootPoint() const { return m_foot; }
  float GetBaseHeight() const { return m_baseHeight; }
  float GetHeight() const { return m_height; }
  float GetHeading() const { return m_heading; }
  int32_t GetLinkId() const { return m_linkId; }
  const std::vector<CClimber>& GetClimbers() const { return m_climbers; }

  // Drops climbers who are gone or cannot act and follows the others'
  // heights.
  bool Update(float frameTime) override;
  // Stand at the top facing the foot, then at the foot facing the top.
  void GetAccessPoints(std::vector<CMatRay>& out) const override;
  // Admits the character from the foot (upward) or the top and puts its
  // agent onto the link; false leaves everything as it was.
  bool TryEnterLadder(int32_t playerId, bool upward);
  void LeaveLadder(int32_t playerId);

 private:
  CMatVector3 m_top;
  CMatVector3 m_foot;
  float m_baseHeight = 0.0f;
  float m_height = 0.0f;
  float m_heading = 0.0f;
  int32_t m_linkId = -1;
  std::vector<CClimber> m_climbers;
};

}  // namespace Logic::KS
