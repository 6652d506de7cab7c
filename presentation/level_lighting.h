#pragma once

namespace Logic::KS {
class CCombatLights;
}  // namespace Logic::KS

namespace Visual {
class CLightScene;
}  // namespace Visual

namespace Game::KS {

// Hands the light of the level's active lighting variant to the rules, for
// the senses: every lamp of the scene, the direction the sun's light
// travels, the mean of the sun's colour and of the second ambient colour.
// The game system calls it every frame; the headless fight once, at its
// start.
void PassLightingToLogic(const Visual::CLightScene& scene, Logic::KS::CCombatLights& lights);

}  // namespace Game::KS
