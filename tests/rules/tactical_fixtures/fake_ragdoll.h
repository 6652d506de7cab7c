#pragma once

// A ragdoll without physics for headless tests: its four actors follow a
// character's ground position, heading and stance, placed so that the body
// points captured from them match the pose height table (head, chest from
// the torso 1 unit up its Y axis, knees 2 units down the leg actors).
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <strings.h>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

namespace tactical_fixtures {

class CFakeRagdoll {
 public:
  static constexpr int32_t kActorCount = 4;
  // Stances: 0 prone, 1 ducked, 2 standing, 3 aiming.
  static constexpr int32_t kStanceCount = 4;

  CFakeRagdoll() { Follow(CMatVector3(), 0.0f, 2); }

  // The actor index of a name (without regard to case), -1 when missing.
  int32_t FindActor(const std::string& name) const {
    for (int32_t i = 0; i < kActorCount; ++i) {
      if (strcasecmp(name.c_str(), kNames[static_cast<size_t>(i)]) == 0) return i;
    }
    return -1;
  }

  const CMatTransform& GetActorPose(int32_t actor) const { return m_poses[static_cast<size_t>(actor)]; }

  // Places the actors for a character at `ground` facing heading h (radians
  // about the vertical axis, facing (cos h, 0, sin h)) in the stance.
  void Follow(const CMatVector3& ground, float heading, int32_t stance) {
    if (stance < 0 || stance >= kStanceCount) stance = 2;
    const CMatVector3 facing(std::cos(heading), 0.0f, std::sin(heading));
    const CMatVector3 side(-facing.z, 0.0f, facing.x);
    for (int32_t actor = 0; actor < kActorCount; ++actor) {
      const auto& cell = kCells[static_cast<size_t>(actor)][static_cast<size_t>(stance)];
      CMatTransform& pose = m_poses[static_cast<size_t>(actor)];
      pose.axisX = facing;
      pose.axisY = CMatVector3(0.0f, 1.0f, 0.0f);
      pose.axisZ = side;
      pose.position = ground + facing * cell[0] + CMatVector3(0.0f, cell[1], 0.0f);
    }
  }

 private:
  static constexpr std::array<const char*, kActorCount> kNames{"head", "torso", "upLeg_Lf", "upLeg_Rt"};
  // Per actor and stance: forward offset and height of the actor's origin.
  static constexpr float kCells[kActorCount][kStanceCount][2] = {
      {{8.5f, 2.0f}, {0.0f, 12.0f}, {0.0f, 17.0f}, {0.0f, 17.0f}},
      {{3.5f, 1.0f}, {0.0f, 8.0f}, {0.0f, 11.0f}, {0.0f, 11.0f}},
      {{-6.0f, 4.0f}, {0.0f, 5.0f}, {0.0f, 5.0f}, {0.0f, 5.0f}},
      {{-6.0f, 4.0f}, {0.0f, 5.0f}, {0.0f, 5.0f}, {0.0f, 5.0f}},
  };

  std::array<CMatTransform, kActorCount> m_poses;
};

}  // namespace tactical_fixtures
