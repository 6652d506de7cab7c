#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "code_shared/math/vector3.h"

class CBaseStreamIn;
class CBaseStreamOut;

namespace Logic::KS {

class CAIArmy;
class CCombat;
class CCombatGroupTable;
class CPlayerControlManager;
class CTacticalCharacter;
class CWorldCharacter;
struct COrdnanceServices;

// What the level state of a save is written from and read into: the running
// level's combat, controls, army and groups, and how a tactical body is made
// for a world character (with its agent, reading its 'cply' record from the
// stream). All but the groups are required.
struct CLevelStateParts {
  CCombat* combat = nullptr;
  CPlayerControlManager* controls = nullptr;
  CAIArmy* army = nullptr;
  CCombatGroupTable* groups = nullptr;
  COrdnanceServices* ordnance = nullptr;
  std::function<CWorldCharacter*(int32_t id)> findCharacter;
  // Null, or a body whose IsLoaded is false, when the record cannot be read.
  std::function<std::unique_ptr<CTacticalCharacter>(CWorldCharacter& character, const CMatVector3& position,
                                                    float heading, CBaseStreamIn& stream)>
      makeCharacter;
  // Sets the level up (its doors, containers, mines, ladders, spots) once
  // the saved ids of those items are known; empty when it is set up.
  std::function<void()> setUpLevel;
};

// The level-state block: a version byte, the ids of the items that setting
// the level up makes again, the player's characters, the computer characters
// with their controls, brains, knowledge and posts, the vehicles and the
// doors.
class CLevelState {
 public:
  static constexpr uint8_t kVersion = 6;
  // No level holds more characters, vehicles, doors or route points than
  // this; a larger count is a damaged save.
  static constexpr uint32_t kMaxEntries = 4096;

  static bool Save(const CLevelStateParts& parts, CBaseStreamOut& stream);
  // Rebuilds the saved characters, controls and vehicles into a level that
  // is set up without characters (by parts.setUpLevel, whose items then keep
  // their saved ids). False with `error` set when the block is
  // damaged; the level may then hold part of it and must be released. Draws
  // that the rebuilding makes do not change the combat's generator.
  static bool Load(const CLevelStateParts& parts, CBaseStreamIn& stream, std::string& error);
};

}  // namespace Logic::KS
