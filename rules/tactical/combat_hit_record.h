#pragma once

namespace Logic::KS {

// What the combat's listeners hear of a shot that brought a character down.
struct CCombatHitRecord {
  bool critical = false;
};

}  // namespace Logic::KS
