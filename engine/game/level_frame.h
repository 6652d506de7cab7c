#pragma once

#include <cstdint>

namespace Game {

// What a running level does in one frame, part by part. RunLevelFrame calls
// the parts in their fixed order; the game system is one such level (its
// camera, its logic, the world's and the fight's physics scenes, the
// world's picture), the headless fight another, without camera or picture.
class CLevelFrame {
 public:
  virtual ~CLevelFrame() = default;

  // The camera follows the player's keys and pointer (and may pause the
  // level, which the scaled step then shows).
  virtual void FrameCamera(float /*timeStep*/, int32_t /*frame*/) {}
  // The step the level's time moves by this frame: 0 while paused.
  virtual float FrameStep(float timeStep) const { return timeStep; }
  // The rules: the fight's characters, items and the level's objects.
  virtual void FrameLogic(float scaledStep, int32_t frame) = 0;
  // The physics scenes take the logic's step, the fight's scene included.
  virtual void FramePhysics(float scaledStep) = 0;
  // Everything that shows the level or watches it: listener, effects,
  // presentation, the visual world.
  virtual void FrameWorld(float /*scaledStep*/, float /*timeStep*/, int32_t /*frame*/) {}
};

// One frame of a running level: camera, logic, physics, world; the
// drawing follows in the application's render.
void RunLevelFrame(CLevelFrame& level, float timeStep, int32_t frame);

// The physics scene a level's fight meets besides the world's (its shots,
// sight and throws): the owner of the fight keeps it in step with the
// logic through the game system's frame.
class CLevelScene {
 public:
  virtual ~CLevelScene() = default;
  // Before the logic: the scene takes what the fight placed since the last
  // frame (door leaves, hit zones).
  virtual void BeforeLogic() = 0;
  // After the logic, with the world's scene: the scene steps by the fight's
  // step (by 0 it only follows the fight).
  virtual void StepAfterLogic(float scaledStep) = 0;
};

}  // namespace Game
