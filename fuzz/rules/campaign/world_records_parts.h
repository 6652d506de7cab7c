#pragma once

// The strategic-map records the records fuzz target drives, each already
// holding some state, shared by the target and its seeds.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/random.h"
#include "fuzz/rules/campaign/world_character_fuzz_catalogue.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/world_ai.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_object_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace WorldRecordsParts {

// The constructor and Pick look up locations 1 and 4 and use the results without a null check, so
// both numbers have to stay in this text.
inline const char* const kMapText =
    "Location('Town', 1, 0) { Area 0 0 10 10 City Faction 0 }\n"
    "Location('Mine', 4, 1) { Area 50 0 60 10 Function Mine }\n";

// The map of the squads: no mesh, which the records do not need.
class CNoFiles : public Logic::KS::CCatalogueFileSource {
 public:
  // Reports each file as absent and leaves the output string untouched.
  bool ReadWholeFile(const std::string&, std::string&) const override { return false; }
};

// The strategic AI's troops: one spare squad, no names, no mercenaries.
class CNoTroops : public Logic::KS::CWorldAITroops {
 public:
  explicit CNoTroops(Logic::KS::CWorldMap& map) : m_squad(0, nullptr, map) {}
  // Hands out the same squad on every call, so changes made through one reference show through the
  // next.
  Logic::KS::CWorldObjectNPCSquad& GetFreeNPCSquad() override { return m_squad; }
  std::string RandomDefinitionName(int32_t, int32_t) override { return std::string(); }
  std::vector<const Logic::KS::CWorldObject*> GetMercenaries() const override { return {}; }

 private:
  Logic::KS::CWorldObjectNPCSquad m_squad;
};

// The campaign's one character, for the troop manager's mercenaries.
class COneCharacter : public Logic::KS::CTroopCharacters {
 public:
  COneCharacter() { world_character_fuzz_catalogue::Fill(m_catalogue); }
  Logic::KS::CWorldCharacter* FindCharacter(const std::string& name) const override {
    // Only an exact name match yields the character; any other name gives null.
    return name == character.GetName() ? &character : nullptr;
  }
  Logic::KS::CWorldCharacter* FindActiveCharacter(const std::string& name) const override {
    return FindCharacter(name);
  }

 private:
  Logic::KS::CCatalogue m_catalogue;
  std::unique_ptr<Logic::KS::CCharacterDefinition> m_definition = world_character_fuzz_catalogue::MakeDefinition();
  CBaseRandom m_random{4};

 public:
  // Mutable because the const lookups above return a non-const pointer to it. It stands after the
  // private members because members are initialized in declaration order and this one takes the
  // definition, the catalogue and the generator.
  mutable Logic::KS::CWorldCharacter character{1, *m_definition, m_catalogue, nullptr, m_random, nullptr};
};

struct CRecords {
  CRecords() {
    // Gives the squad a route before the first save; a load appends to it, so the target clears
    // the copy's route before loading.
    squad.AppendSegment({{1, 2}, {3, 4}}, false);
    squad.AppendSegment({{5, 6}}, true);
    object.SetPosition({3, 4});
    object.MarkSeen(Logic::KS::CGameTime(9));
    perception.SetSightRadius(80.0f);
    // Comes after the object has its position and its time of being seen, and leaves the
    // perception with state of its own.
    perception.Perceive(object, *locations.GetLocation(1), Logic::KS::CGameTime(10));
    locations.GetLocation(4)->RecordFight(Logic::KS::CGameTime(11));
    troopManager.GetFreeNPCSquad().AddMember("a");
    Logic::KS::CWorldObjectNPCSquad& second = troopManager.GetFreeNPCSquad();
    second.AddMember("b");
    second.AddMember("c");
    second.SetSide(2);
    troopManager.GetFreeNPCSquad();
    // The manager gets a pointer to a member declared before it, so the characters are destroyed
    // after the manager.
    troopManager.SetCharacterSource(&characters);
    Logic::KS::CWorldObjectPlayer& hired =
        troopManager.GetOrCreatePlayer(characters.character, Logic::KS::CGameTime(5));
    troopManager.GetFreePlayerSquad().AddMember(hired);
    troopManager.GetFreePlayerSquad();
  }

  // Record kinds by the low three bits of the choice.
  Logic::KS::CFileObject& Pick(uint8_t choice) {
    // Bits 3 to 6 have no effect and the target uses bit 7 as the swap flag: 0x85 gives 5, the
    // troop manager, with swapping on. Both 6 and 7 fall through to the AI.
    switch (choice & 7) {
      case 0: return object;
      case 1: return perception;
      // This location belongs to the locations record of case 3, so a fight recorded in it shows
      // up in both choices.
      case 2: return *locations.GetLocation(4);
      case 3: return locations;
      case 4: return squad;
      case 5: return troopManager;
      default: return ai;
    }
  }

  // The order of these members matters: the map takes the files, the squad and the troops take the
  // map, and the AI takes the generator, the map and the troops. Moving one above what it takes
  // would hand it an object not yet constructed.
  Logic::KS::CWorldObject object{Logic::KS::CWorldObject::kTypePlayerSquad, 2, nullptr};
  Logic::KS::CWorldPerception perception;
  Logic::KS::CWorldLocations locations{kMapText, nullptr, nullptr};
  CNoFiles files;
  Logic::KS::CWorldMap map{"c\\", "main_", nullptr, nullptr, files};
  Logic::KS::CWorldObjectSquad squad{Logic::KS::CWorldObject::kTypeComputerSquad, 1, nullptr, map};
  CBaseRandom random{1};
  CNoTroops troops{map};
  Logic::KS::CWorldAI ai{random, map, troops};
  Logic::KS::CCharacterDefinitionMap definitions;
  COneCharacter characters;
  Logic::KS::CWorldTroopManager troopManager{random, map, nullptr, nullptr, definitions};
};

}  // namespace WorldRecordsParts
