/*
 * Runs the parts of a frame; FrameStep is asked after the camera so a fresh pause already counts.
 */
#include "engine/game/level_frame.h"

namespace Game {

void RunLevelFrame(CLevelFrame& level, float timeStep, int32_t frame) {
  level.FrameCamera(timeStep, frame);
  const float scaledStep = level.FrameStep(timeStep);
  level.FrameLogic(scaledStep, frame);
  level.FramePhysics(scaledStep);
  level.FrameWorld(scaledStep, timeStep, frame);
}

}  // namespace Game
