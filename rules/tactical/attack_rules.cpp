/*
 * Works out how many shots a pull gives, whether the weapon jams and how many shots fall into a
 * frame. The functions keep no state; the timer, shots left and generator belong to the caller.
 */
#include "rules/tactical/attack_rules.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/random.h"
#include "rules/campaign/item_record.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS::AttackRules {

uint32_t CountShots(int32_t roundsLoaded, int32_t fireMode, const CItemWeaponData& weapon) {
  if (roundsLoaded <= 0) return 0;
  int32_t count = 1;
  // A burst of 3 with 2 rounds loaded gives 2 shots.
  if (fireMode == 1 && weapon.burst != 0) count = std::min(weapon.burst, roundsLoaded);
  if (fireMode == 2 && weapon.automatic != 0) count = std::min(weapon.automatic, roundsLoaded);
  return static_cast<uint32_t>(std::max(count, 0));
}

bool CheckJam(int32_t quality, int32_t condition, CBaseRandom& random) {
  const auto threshold = static_cast<int32_t>(static_cast<double>(quality) * static_cast<double>(0.9f));
  const int64_t margin = static_cast<int64_t>(threshold) - condition;
  // Leaving here also keeps a zero threshold with zero condition from asking for a number below 0.
  if (margin <= 0) return false;
  const auto range = static_cast<uint32_t>(static_cast<int64_t>(threshold) * threshold);
  // Quality 100 and condition 79 give margin 10, so 100 chances in 7921.
  return static_cast<int64_t>(random.NextBelow(range)) < margin * margin;
}

float ShotInterval(int32_t rpm) {
  // A weapon without a rate fires its shots back to back rather than never.
  return rpm > 0 ? 60.0f / static_cast<float>(rpm) : 0.0f;
}

int32_t FireFrame(float dt, float& shotTimer, const uint32_t& shotsLeft, const std::function<bool()>& fireShot) {
  if (shotsLeft == 0) return ActionResult::kDone;
  shotTimer -= dt;
  if (shotTimer > 0.0f) return ActionResult::kRunning;
  // With the timer at -0.23 and an interval of 0.1, three shots bring it to 0.07 and end the loop.
  while (shotsLeft != 0) {
    if (!fireShot()) return ActionResult::kFailed;
    if (shotTimer > 0.0f) break;
  }
  return ActionResult::kRunning;
}

}  // namespace Logic::KS::AttackRules
