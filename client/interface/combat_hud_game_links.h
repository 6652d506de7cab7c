#pragma once

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CCombatHUD;

// The combat HUD commands through the game's mouse control and reads the
// running level and the camera of the game; its previews reach the world
// view for one frame each.
void LinkCombatHUDToGame(CCombatHUD& hud, Game::KS::CSystem& game);

}  // namespace Client::Interface
