#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

namespace Logic::KS {

class CCombatRayCaster;

// The actors of a character's physics ragdoll as the body points read them;
// the physics kit implements it.
class CPlayerRagdoll {
 public:
  virtual ~CPlayerRagdoll() = default;
  // Without regard to case; -1 when the ragdoll has no such actor.
  virtual int32_t FindActor(const std::string& name) const = 0;
  // Null for an index the ragdoll does not have.
  virtual const CMatTransform* GetActorPose(int32_t actor) const = 0;
};

// The six body points a character tracks from its ragdoll every frame.
class CPlayerBodyPoints {
 public:
  static constexpr int32_t kTrackedCount = 6;

  explicit CPlayerBodyPoints(const CMatTransform& transform) : m_transform(transform) {}

  // Looks the actors up and captures the points at once.
  void BindRagdoll(const CPlayerRagdoll* ragdoll);
  void SetStance(int32_t stance) { m_stance = stance; }
  void Update(const CMatTransform& transform);

  int32_t GetStance() const { return m_stance; }
  const CMatTransform& GetTransform() const { return m_transform; }
  const CMatVector3& GetPoint(int32_t index) const { return m_points[static_cast<size_t>(index)]; }
  // False for a point whose actor the ragdoll lacks, and before binding.
  bool IsCaptured(int32_t index) const { return m_captured[static_cast<size_t>(index)]; }

 private:
  const CPlayerRagdoll* m_ragdoll = nullptr;
  int32_t m_stance = 2;
  CMatTransform m_transform;
  std::array<CMatVector3, kTrackedCount> m_points{};
  std::array<int32_t, kTrackedCount> m_actors{};
  std::array<bool, kTrackedCount> m_captured{};
};

// A snapshot of a character, or of where it could stand: position, facing,
// stance and ten named body points. Points 6 to 9 always come from the
// height table; 0 to 5 from it too when the table flag is set or the point
// was not captured.
class CPlayerPose {
 public:
  static constexpr int32_t kPointCount = 10;
  static constexpr int32_t kThrowRelease = 11;
  // (forward offset, height) by point and stance.
  static constexpr float kHeightTable[kPointCount][4][2] = {
      {{8.5f, 2.0f}, {0.0f, 12.0f}, {0.0f, 17.0f}, {0.0f, 17.0f}},
      {{3.5f, 2.0f}, {0.0f, 9.0f}, {0.0f, 12.0f}, {0.0f, 12.0f}},
      {{1.0f, 2.0f}, {0.0f, 7.5f}, {0.0f, 10.0f}, {0.0f, 10.0f}},
      {{-1.5f, 2.0f}, {0.0f, 6.0f}, {0.0f, 8.0f}, {0.0f, 8.0f}},
      {{-6.0f, 2.0f}, {0.0f, 3.0f}, {0.0f, 3.0f}, {0.0f, 3.0f}},
      {{-6.0f, 2.0f}, {0.0f, 3.0f}, {0.0f, 3.0f}, {0.0f, 3.0f}},
      {{5.0f, 2.5f}, {3.0f, 11.6f}, {3.0f, 12.2f}, {3.0f, 15.3f}},
      {{6.7f, 8.5f}, {7.2f, 9.0f}, {7.2f, 12.5f}, {7.2f, 12.5f}},
      {{8.7f, 8.5f}, {4.2f, 18.0f}, {4.2f, 23.0f}, {4.2f, 23.0f}},
      {{0.0f, 4.0f}, {0.0f, 7.5f}, {0.0f, 14.0f}, {0.0f, 14.0f}},
  };

  // An empty pose: stance 4, table points.
  CPlayerPose() = default;
  CPlayerPose(int32_t id, const CMatVector3& position, int32_t stance, const CMatVector3& direction);
  // Captured from a character's ground position, heading and body points.
  CPlayerPose(int32_t id, const CMatVector3& groundPosition, int32_t stance, float heading,
              const CPlayerBodyPoints& points);

  int32_t GetCharacterId() const { return m_id; }
  const CMatVector3& GetPosition() const { return m_position; }
  int32_t GetStance() const { return m_stance; }
  void SetStance(int32_t stance) { m_stance = stance; }
  const CMatVector3& GetFacing() const { return m_facing; }
  float GetHeading() const { return m_heading; }
  bool UsesTablePoints() const { return m_tablePoints; }
  // Back to the captured points (a stance prediction does this).
  void ClearTablePoints() { m_tablePoints = false; }
  float GetExtraValue() const { return m_extraValue; }
  void SetExtraValue(float value) { m_extraValue = value; }

  void SetPosition(const CMatVector3& point);
  void LookAt(const CMatVector3& point);
  void UpdateFacing();
  // Index 0 to 9, or 11 for the throw release; any other index, or a stance
  // outside the table, gives the ground position.
  CMatVector3 GetBodyPoint(int32_t index, bool forwardOffset) const;
  // Aim zones 1 to 6.
  CMatVector3 GetTargetPoint(int32_t zone, bool forwardOffset) const;
  // Hit zones 0 head, 1 torso, 2 left leg, 3 right leg.
  CMatVector3 GetHitZonePoint(int32_t zone) const;
  // Kinds 0 to 3 one point, 5 the whole body; others none.
  std::vector<CMatVector3> GetHitZonePoints(int32_t kind) const;
  // The first elevation (radians) whose throw arc from the release point
  // (point 11) to the target is clear: 45 degrees and flatter, then
  // steeper; 45 degrees when none is.
  float FindThrowAngle(CCombatRayCaster& caster, const CMatVector3& target) const;
  // The same search; false (and 45 degrees) when no arc is clear.
  bool FindClearThrowAngle(CCombatRayCaster& caster, const CMatVector3& target, float& elevation) const;

 private:
  int32_t m_id = -1;
  CMatVector3 m_position;
  int32_t m_stance = 4;
  CMatVector3 m_facing;
  CMatVector3 m_lookAt;
  float m_heading = 0.0f;
  bool m_tablePoints = true;
  float m_extraValue = 0.0f;
  std::array<CMatVector3, kPointCount> m_points{};
  std::array<bool, CPlayerBodyPoints::kTrackedCount> m_captured{};
};

}  // namespace Logic::KS
