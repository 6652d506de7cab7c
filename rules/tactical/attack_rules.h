#pragma once

#include <cstdint>
#include <functional>

class CBaseRandom;

namespace Logic::KS {

struct CItemWeaponData;

// The counting, jamming and cadence rules of one pull of the trigger.
namespace AttackRules {

// Shots of one pull with the rounds loaded: 0 without rounds, else one, a
// burst or an automatic run (a zero count in the weapon data keeps the
// single shot), never more than the rounds.
uint32_t CountShots(int32_t roundsLoaded, int32_t fireMode, const CItemWeaponData& weapon);

// The jam threshold b is 0.9 of the quality (in the wider precision, so 100
// gives 89); below it a weapon jams with chance (b - condition)^2 / b^2. The
// generator is drawn only below the threshold.
bool CheckJam(int32_t quality, int32_t condition, CBaseRandom& random);

// 60 / RPM seconds; 0 for a weapon without a rate.
float ShotInterval(int32_t rpm);

// One frame of firing: the shot timer runs down by dt, and while it is not
// above 0 and shots are left, shots are fired. Each shot counts itself off
// the shots left and adds its interval to the timer; fireShot answers false
// when the shot could not be fired (the attack then fails). Answers an
// action result.
int32_t FireFrame(float dt, float& shotTimer, const uint32_t& shotsLeft, const std::function<bool()>& fireShot);

}  // namespace AttackRules

}  // namespace Logic::KS
