#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/display/render_context.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"

class CScnList;

namespace Logic::KS {
class CCombatRayCaster;
}  // namespace Logic::KS

namespace Game::KS {

// A character's own set of lights: the scene's lights near it, each
// weakened by how much of the body it reaches, the sun likewise, and two
// fill lights that follow the camera. Visibility is tested on one frame in
// 13 per character (staggered by id) and followed smoothly in between.
//
// Main thread only.
class CPlayerLighting {
 public:
  static constexpr int32_t kRefreshPeriod = 13;
  static constexpr float kSmoothing = 0.15f;

  // The scene list supplies the lights and the fog volume near the body;
  // the rays test what blocks them (null: nothing does). Body points are in
  // the character's own space.
  const CDspContext& Compute(const CDspContext& base, CScnList& list, const CMatTransform& transform,
                             const CMatBoundingBox& localBounds, const std::vector<CMatVector3>& bodyPoints,
                             int32_t characterId, const CMatVector3& camera, Logic::KS::CCombatRayCaster* rays);

  const CDspContext& GetContext() const { return m_context; }
  // What Compute gave last for the reflection (true) or the view, kept for
  // the frame's picture drawn once more: the smoothing moves on only once a
  // frame.
  void Keep(bool reflection) { m_kept[reflection ? 1 : 0] = m_context; }
  const CDspContext& GetKept(bool reflection) const { return m_kept[reflection ? 1 : 0]; }
  float GetSunVisibility() const { return m_sunSmoothed; }
  size_t GetLightRecordCount() const { return m_records.size(); }
  // Smoothed visibility of the light of a key; -1 without a record.
  float GetLightVisibility(int32_t key) const;
  // A light's identity among the scene's lights.
  static int32_t KeyOf(const CDspSpotLight& light);

 private:
  struct CRecord {
    bool seen = false;
    int32_t key = 0;
    float smoothed = 0.0f;
    float raw = 0.0f;
  };
  float VisibleFraction(const CMatVector3& from, int32_t characterId, Logic::KS::CCombatRayCaster* rays) const;

  CDspContext m_context;
  CDspContext m_kept[2];
  bool m_force = true;
  int32_t m_frame = 0;
  std::vector<CRecord> m_records;
  float m_sunSmoothed = 0.0f;
  float m_sunRaw = 0.0f;
  std::vector<CMatVector3> m_points;
  std::vector<CDspSpotLight> m_lights;
};

}  // namespace Game::KS
