#pragma once

#include <memory>

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CCombatHUD;
class CCombatHUDPresentation;

// The combat HUD commands through the game's mouse control and reads the
// running level and the camera of the game; its previews reach the world
// view for one frame each. It reads the characters' presentation of
// whichever level runs through the answer returned here, which the caller
// keeps as long as the HUD may read it.
[[nodiscard]] std::unique_ptr<CCombatHUDPresentation> LinkCombatHUDToGame(CCombatHUD& hud, Game::KS::CSystem& game);

}  // namespace Client::Interface
