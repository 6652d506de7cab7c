#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "code_shared/math/vector2.h"
#include "code_shared/math/vector3.h"
#include "rules/campaign/cover_protection.h"

class CBaseStreamIn;

namespace Logic::KS {

class CCombatRays;

// One degree in radians, for the turning actions.
inline constexpr float kOneDegree = 0.017453292f;

// A point of the AI's position grid with its cover sectors per stance
// (0 prone, 1 ducked, 2 standing).
class CGridPoint {
 public:
  static constexpr int32_t kStanceCount = 3;
  static constexpr float kInitialValue = 1000000.0f;
  // The cover ray: groups 0 and 9, 15 units long, a hit counting from 2.5.
  static constexpr uint32_t kCoverRayMask = 513;
  static constexpr float kCoverRayLength = 15.0f;
  static constexpr float kCoverNearest = 2.5f;

  CGridPoint() = default;
  explicit CGridPoint(const CMatVector3& position) : position(position) {}
  virtual ~CGridPoint() = default;

  // Whether a ray from the eye line of a character standing here in the
  // stance, towards the heading (radians, direction (cos h, 0, sin h)),
  // meets something between 2.5 and 15 units away.
  bool HasCoverInDirection(int32_t stance, float heading, CCombatRays& rays) const;

  CMatVector3 position;
  std::array<std::vector<CCoverSector>, kStanceCount> sectors;
  float value = kInitialValue;
};

// A known enemy as the cover scoring sees it: where it is and how much it
// weighs.
struct CKnownThreat {
  CMatVector3 position;
  float weight = 0.0f;
};

// A character standing at a grid point in a stance, and the scoring of that
// point's cover against known enemies.
class CGridPointPose {
 public:
  // Height of the eye line (the cover ray's start) by stance index.
  static constexpr std::array<float, CGridPoint::kStanceCount> kEyeHeight{4.0f, 7.5f, 14.0f};

  void Init(CGridPoint& point, int32_t stance);
  bool HasNoStance2Sectors() const;
  // Angular distance from the direction of the point to the nearer edge of
  // the cover sector facing it; 0 when no sector faces it.
  float AngularMargin(const CMatVector3& point) const;
  // 0 to 1: how well the cover holds against the threat.
  float ThreatScore(const CKnownThreat& threat) const;
  void ScoreThreats(std::span<const CKnownThreat> threats, std::vector<float>& out) const;
  // The weighted mean of the threat scores; 0 without threats or weight.
  float CoverScore(std::span<const CKnownThreat> threats) const;

  const CMatVector3& GetPosition() const { return m_position; }
  int32_t GetStance() const { return m_stance; }
  float GetValue() const { return m_value; }
  CMatVector3 GetEyePoint() const;

 private:
  CMatVector3 m_position;
  int32_t m_stance = 2;
  float m_value = 0.0f;
  CGridPoint* m_point = nullptr;
  const std::vector<CCoverSector>* m_sectors = nullptr;
};

// The grid points the grid reads for one polygon of its file.
class CGridPointList {
 public:
  // Reads one point record; null when the record cannot be read.
  using CPointReader = std::function<std::unique_ptr<CGridPoint>(CBaseStreamIn&)>;
  // The smallest stored point: its position.
  static constexpr uint32_t kMinRecordSize = 12;

  explicit CGridPointList(int32_t number) : m_number(number) {}
  void Add(std::unique_ptr<CGridPoint> point);
  // A u32 count, then that many records; false, with the list unchanged,
  // when the count exceeds what the stream holds or a record fails.
  bool Load(CBaseStreamIn& stream, const CPointReader& reader);

  int32_t GetNumber() const { return m_number; }
  const std::vector<std::unique_ptr<CGridPoint>>& GetPoints() const { return m_points; }

 private:
  int32_t m_number;
  std::vector<std::unique_ptr<CGridPoint>> m_points;
};

// Smallest and largest (x, z) of the vertices; nothing without a vertex.
void PolygonBoundsXZ(std::span<const CMatVector3> vertices, CMatVector2& minimum, CMatVector2& maximum);
// The signed angle from u to v in the plane, negative when turning clockwise.
float SignedAngle2D(float ux, float uy, float vx, float vy);
// Whether p lies inside the convex polygon of the vertices on the x-z plane;
// a point on a vertex and an empty polygon count as inside.
bool IsPointInConvexPolygon(const CMatVector3& point, std::span<const CMatVector3> vertices, bool clockwise);

}  // namespace Logic::KS
