#pragma once
// The options' gameplay page sets the action camera's flights and event
// switches under the name the page gives them.

#include "presentation/action_camera.h"

namespace Game::KS {

using CEventCamera = CActionCamera;

}  // namespace Game::KS
