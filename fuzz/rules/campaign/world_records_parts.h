#pragma once

// The strategic-map records the records fuzz target drives, each already
// holding some state, shared by the target and its seeds.
#include <cstdint>
#include <string>

#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_object.h"
#include "rules/campaign/world_object_location.h"

namespace WorldRecordsParts {

inline const char* const kMapText =
    "Location('Town', 1, 0) { Area 0 0 10 10 City Faction 0 }\n"
    "Location('Mine', 4, 1) { Area 50 0 60 10 Function Mine }\n";

struct CRecords {
  CRecords() {
    object.SetPosition({3, 4});
    object.MarkSeen(Logic::KS::CGameTime(9));
    perception.SetSightRadius(80.0f);
    perception.Perceive(object, *locations.GetLocation(1), Logic::KS::CGameTime(10));
    locations.GetLocation(4)->RecordFight(Logic::KS::CGameTime(11));
  }

  // Record kinds by the low two bits of the choice.
  Logic::KS::CFileObject& Pick(uint8_t choice) {
    switch (choice & 3) {
      case 0:
        return object;
      case 1:
        return perception;
      case 2:
        return *locations.GetLocation(4);
      default:
        return locations;
    }
  }

  Logic::KS::CWorldObject object{Logic::KS::CWorldObject::kTypePlayerSquad, 2, nullptr};
  Logic::KS::CWorldPerception perception;
  Logic::KS::CWorldLocations locations{kMapText, nullptr, nullptr};
};

}  // namespace WorldRecordsParts
