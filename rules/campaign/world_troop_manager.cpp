#include "rules/campaign/world_troop_manager.h"

#include <optional>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_npc_squad.h"

namespace Logic::KS {

namespace world_troop_manager_detail {

constexpr int32_t kSides = 6;
constexpr int32_t kLevels = 5;
constexpr int32_t kEnemySide = 2;
// The smallest stored computer squad: its record header, a member count and
// the garrison flag.
constexpr uint32_t kSmallestSquadBytes = 8 + 4 + 1;

size_t NameListIndex(int32_t side, int32_t level) { return static_cast<size_t>(kSides * (level - 1) + side); }

}  // namespace world_troop_manager_detail

struct CWorldTroopManager::CLoadedDestination {
  uint32_t type = 0;
  uint32_t id = 0;
  int32_t append = 0;
  int32_t mode = 0;
};

CWorldTroopManager::CWorldTroopManager(CBaseRandom& random, CWorldMap& map, CWorldEventLog* eventLog,
                                       CNetwork* statistics, const CCharacterDefinitionMap& definitions, CFromSave)
    : CFileObject(FileTag::kWorldTroopManager, FileVersion::kWorldTroopManager),
      m_random(random),
      m_map(map),
      m_eventLog(eventLog),
      m_statistics(statistics) {
  using namespace world_troop_manager_detail;
  for (const auto& [name, definition] : definitions) {
    if (definition->level < 1 || definition->level > kLevels) continue;
    if (definition->side < 1 || definition->side > 3) continue;
    m_names[NameListIndex(definition->side, definition->level)].push_back(definition->name);
  }
}

CWorldTroopManager::CWorldTroopManager(CBaseRandom& random, CWorldMap& map, CWorldEventLog* eventLog,
                                       CNetwork* statistics, const CCharacterDefinitionMap& definitions)
    : CWorldTroopManager(random, map, eventLog, statistics, definitions, CFromSave{}) {
  for (const auto& [number, location] : m_map.GetLocations().GetLocations()) location->CreateGarrison(*this);
}

CWorldTroopManager::~CWorldTroopManager() {
  // Locations outlive the squads only in name: none may keep pointing here.
  for (const auto& [number, location] : m_map.GetLocations().GetLocations()) {
    if (location->GetGarrison() != nullptr && location->GetGarrison()->GetWorldObject().GetType() ==
                                                  CWorldObject::kTypeComputerSquad) {
      location->SetGarrison(nullptr);
    }
  }
}

CWorldObjectNPCSquad* CWorldTroopManager::GetNPCSquad(int32_t index) const {
  if (index < 0 || index >= GetNPCSquadCount()) return nullptr;
  return m_npcSquads[static_cast<size_t>(index)].get();
}

CWorldObjectNPCSquad& CWorldTroopManager::GetFreeNPCSquad() {
  CWorldObjectNPCSquad* free = nullptr;
  for (const auto& squad : m_npcSquads) {
    if (squad->GetMemberCount() == 0) {
      free = squad.get();
      break;
    }
  }
  if (free == nullptr) {
    m_npcSquads.push_back(std::make_unique<CWorldObjectNPCSquad>(GetNPCSquadCount(), m_eventLog, m_map));
    free = m_npcSquads.back().get();
  }
  if (free->GetState() != CWorldObjectSquad::kStateIdle) free->SetHeld(false);
  return *free;
}

CLocationGarrison& CWorldTroopManager::CreateComputerSquad() { return GetFreeNPCSquad(); }

std::string CWorldTroopManager::RandomDefinitionName(int32_t side, int32_t level) {
  using namespace world_troop_manager_detail;
  if (level < 1 || level > kLevels) return std::string();
  if (side == 0) side = 1;
  // Sides beyond the table have no names.
  if (side < 0 || side >= kSides) return std::string();
  const std::vector<std::string>& names = m_names[NameListIndex(side, level)];
  if (names.empty()) return std::string();
  return names[m_random.NextBelow(static_cast<uint32_t>(names.size()))];
}

void CWorldTroopManager::Update(float seconds) {
  // Squads split off while arriving update from the next batch on.
  const size_t count = m_npcSquads.size();
  for (size_t i = 0; i < count; ++i) {
    CWorldObjectNPCSquad& squad = *m_npcSquads[i];
    squad.Update(seconds);
    if (squad.GetState() == CWorldObjectSquad::kStateArrived) ArriveAtOwnLocation(squad);
  }
}

void CWorldTroopManager::ArriveAtOwnLocation(CWorldObjectNPCSquad& squad) {
  using namespace world_troop_manager_detail;
  const CWorldObject* destination = squad.GetDestination();
  if (destination == nullptr || destination->GetType() != CWorldObject::kTypeLocation) return;
  CWorldObjectLocation* location = m_map.GetLocations().GetLocation(destination->GetId());
  if (location == nullptr || location->GetSide() != squad.GetSide()) return;
  if (CLocationGarrison* garrison = location->GetGarrison()) {
    location->SetGarrison(nullptr);
    const CWorldObject& object = garrison->GetWorldObject();
    if (object.GetType() == CWorldObject::kTypeComputerSquad) {
      if (CWorldObjectNPCSquad* previous = GetNPCSquad(object.GetId())) squad.MergeFrom(*previous);
    }
  }
  const auto slots = static_cast<int32_t>(location->GetDefenderSlots());
  if (squad.GetSide() == kEnemySide && slots < squad.GetMemberCount()) {
    CWorldObjectNPCSquad& split = GetFreeNPCSquad();
    split.SetSide(squad.GetSide());
    split.SetPosition(squad.GetPosition());
    while (squad.GetMemberCount() > slots) {
      const std::string name = squad.GetMembers().front();
      squad.RemoveMember(name);
      split.AddMember(name);
    }
    CWorldObjectLocation* target =
        CWorldAI::ChooseAttackTarget(split.GetPosition(), m_map.GetLocations(), GetMercenaries());
    if (target != nullptr) {
      split.SetDestination(target, 1, 0);
    } else {
      split.Disband();
    }
  }
  location->SetGarrison(&squad);
  squad.ClearDestination();
}

CWorldObject* CWorldTroopManager::FindDestination(uint32_t type, uint32_t id) const {
  if (id > static_cast<uint32_t>(INT32_MAX)) return nullptr;
  switch (type) {
    case CWorldObject::kTypeLocation:
      return m_map.GetLocations().GetLocation(static_cast<int32_t>(id));
    case CWorldObject::kTypeComputerSquad:
      return GetNPCSquad(static_cast<int32_t>(id));
    default:
      return nullptr;
  }
}

bool CWorldTroopManager::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  using namespace world_troop_manager_detail;
  if (version != 1) return false;
  uint32_t hireCount = 0;
  uint32_t mercenaries = 0;
  uint32_t playerSquads = 0;
  StreamReadU32(stream, hireCount);
  StreamReadU32(stream, mercenaries);
  // Mercenaries and player squads are not kept on the map here: a save that
  // holds any does not belong to this build.
  if (stream.HasFailed() || mercenaries != 0) return false;
  StreamReadU32(stream, playerSquads);
  if (stream.HasFailed() || playerSquads != 0) return false;
  if (hireCount > static_cast<uint32_t>(INT32_MAX)) return false;

  // Everything is read first; the squads in use stay untouched until the
  // whole record has been accepted.
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestSquadBytes, count)) return false;
  std::vector<std::unique_ptr<CWorldObjectNPCSquad>> squads;
  std::vector<std::vector<std::string>> members(count);
  std::vector<uint8_t> garrison(count, 0);
  squads.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    auto squad = std::make_unique<CWorldObjectNPCSquad>(static_cast<int32_t>(i), m_eventLog, m_map);
    if (!squad->Load(stream)) return false;
    uint32_t memberCount = 0;
    if (!BaseStreamDetail::ReadStoredCount(stream, 4, memberCount)) return false;
    for (uint32_t k = 0; k < memberCount; ++k) {
      std::string name;
      StreamReadString(stream, name);
      if (stream.HasFailed()) return false;
      members[i].push_back(std::move(name));
    }
    StreamReadU8(stream, garrison[i]);
    if (stream.HasFailed()) return false;
    squads.push_back(std::move(squad));
  }
  std::vector<std::optional<CLoadedDestination>> destinations(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t has = 0;
    StreamReadU8(stream, has);
    if (stream.HasFailed()) return false;
    if (has == 0) continue;
    CLoadedDestination destination;
    StreamReadU32(stream, destination.type);
    StreamReadU32(stream, destination.id);
    StreamReadI32(stream, destination.append);
    StreamReadI32(stream, destination.mode);
    if (stream.HasFailed()) return false;
    destinations[i] = destination;
  }

  for (const auto& [number, location] : m_map.GetLocations().GetLocations()) {
    CLocationGarrison* current = location->GetGarrison();
    if (current != nullptr && current->GetWorldObject().GetType() == CWorldObject::kTypeComputerSquad) {
      location->SetGarrison(nullptr);
    }
  }
  m_npcSquads = std::move(squads);
  m_hireCount = static_cast<int32_t>(hireCount);
  for (uint32_t i = 0; i < count; ++i) {
    CWorldObjectNPCSquad& squad = *m_npcSquads[i];
    for (const std::string& name : members[i]) squad.AddMember(name);
    if (garrison[i] == 0) continue;
    if (CWorldObjectLocation* location = m_map.GetLocations().GetLocationAt(squad.GetPosition())) {
      location->SetGarrison(&squad);
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!destinations[i]) continue;
    CWorldObjectNPCSquad& squad = *m_npcSquads[i];
    squad.CancelLastSegment();
    squad.SetDestination(FindDestination(destinations[i]->type, destinations[i]->id), destinations[i]->mode,
                         destinations[i]->append);
  }
  return true;
}

bool CWorldTroopManager::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.U32(static_cast<uint32_t>(m_hireCount)).U32(0).U32(0);
  out.U32(static_cast<uint32_t>(m_npcSquads.size()));
  for (const auto& squad : m_npcSquads) {
    out.Nested(squad->Save(stream));
    out.U32(static_cast<uint32_t>(squad->GetMembers().size()));
    for (const std::string& name : squad->GetMembers()) out.Narrow(name);
    out.U8(squad->IsGarrison() ? 1 : 0);
  }
  for (const auto& squad : m_npcSquads) {
    const CWorldObject* destination = squad->GetDestination();
    out.U8(destination != nullptr ? 1 : 0);
    if (destination == nullptr) continue;
    out.U32(static_cast<uint32_t>(destination->GetType())).U32(static_cast<uint32_t>(destination->GetId()));
    out.I32(squad->GetDestinationAppend()).I32(squad->GetDestinationMode());
  }
  return out.Ok();
}

}  // namespace Logic::KS
