#pragma once

#include "code_shared/math/ease_curve.h"
#include "code_shared/math/vector3.h"
#include "code_shared/scene/camera.h"

namespace Game::KS {

class CCameraControl;

// The picture of the action camera's short cinematic flight: over the
// flight the view blends from the player's camera into a flight between two
// target cameras and back. Its time (and the slow motion it puts on the
// game) is the hit flight's, which the action camera runs beside it.
class CCameraMove {
 public:
  // The two target cameras of a flight from `from` to `to`.
  void Start(const CMatVector3& from, const CMatVector3& to);
  // Blends the control's current camera as the flight shows it at a
  // progress (0 to 1).
  void Show(float progress, CCameraControl& control) const;

  const CCamTarget& GetStartCamera() const { return m_start; }
  const CCamTarget& GetEndCamera() const { return m_end; }
  // The flight share and the blend weight at a progress (0 to 1).
  static float FlightShare(float progress);
  static float BlendWeight(float progress);

 private:
  CCamTarget m_start;
  CCamTarget m_end;
};

}  // namespace Game::KS
