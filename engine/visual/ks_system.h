#pragma once

#include <string>

#include "engine/visual/system.h"

class CBaseStreamIn;
class CBaseStreamOut;

namespace Visual {

class CGroups;

namespace KS {

// The visual system the game creates: the base system plus the level's
// building set-up and its save-game record.
class CSystem : public Visual::CSystem {
 public:
  CSystem(const std::string& dataRoot, bool keepTemplates) : Visual::CSystem(dataRoot, keepTemplates) {}

  // Gives the terrain under every "building" group a deep height field with
  // a slab under it, and puts the group's actors into collision group 8.
  // The groups are the loaded level's (none before they are resolved).
  void SetUpBuildings(const CGroups* groups);
  void WriteSaveData(CBaseStreamOut& stream) const;
  void ReadSaveData(CBaseStreamIn& stream) const;
};

}  // namespace KS
}  // namespace Visual
