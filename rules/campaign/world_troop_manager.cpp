/*
 * Keeps the mercenaries, the player's squads and the computer's squads of a campaign, moves them
 * on as time passes, and saves and restores them. A squad's id is its index in its list, so
 * emptied squads keep their place and are handed out again when a new one is needed. Update moves
 * the squads and then settles arrivals, where squads merge, take over a garrison or split.
 * MinuteUpdate runs the mercenaries first and then brings squad membership into line with them.
 * Loading reads the whole record into a separate structure and replaces the live lists only once
 * reading has succeeded.
 */
#include "rules/campaign/world_troop_manager.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/network.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"

namespace Logic::KS {

namespace world_troop_manager_detail {

constexpr int32_t kSides = 6;
constexpr int32_t kLevels = 5;
constexpr int32_t kEnemySide = 2;
// The smallest stored computer squad: its record header, a member count and
// the garrison flag.
constexpr uint32_t kSmallestSquadBytes = 8 + 4 + 1;

constexpr int32_t kAchievementSixHired = 19;
constexpr int32_t kFunctionBarracks = 2;
constexpr int32_t kMilitiaSide = 1;
constexpr int32_t kRelationIntroduced = 1;
// The smallest stored mercenary: an empty name, its id and hire time and its
// record header; the smallest player squad: no members and a header.
constexpr uint32_t kSmallestMercenaryBytes = 4 + 4 + 4 + 8;
constexpr uint32_t kSmallestPlayerSquadBytes = 4 + 8;

// A destination as it is stored: type and id instead of a pointer, because the object meant may be
// a squad that has not been read yet. FindDestination turns the pair back into an object.
struct CDestination {
  uint32_t type = 0;
  uint32_t id = 0;
  int32_t append = 0;
  int32_t mode = 0;
};

// Fills one entry per squad, in list order. Each starts with a flag byte, and the four 32-bit
// fields follow only when the flag is not zero. Three squads of which only the second has a
// destination take 1 + 17 + 1 = 19 bytes. The count is not stored here, so it must be the number
// of squads read before.
bool ReadDestinations(CBaseStreamIn& stream, size_t count, std::vector<std::optional<CDestination>>& out) {
  out.assign(count, std::nullopt);
  for (size_t i = 0; i < count; ++i) {
    uint8_t has = 0;
    StreamReadU8(stream, has);
    if (stream.HasFailed()) return false;
    if (has == 0) continue;
    CDestination destination;
    StreamReadU32(stream, destination.type);
    StreamReadU32(stream, destination.id);
    StreamReadI32(stream, destination.append);
    StreamReadI32(stream, destination.mode);
    if (stream.HasFailed()) return false;
    out[i] = destination;
  }
  return true;
}

// The counterpart of ReadDestinations: append goes before mode, and both sides must keep that
// order. The destination is dereferenced for its type and id, so it must still exist when the
// squad is saved.
void SaveDestination(CRecordOut& out, const CWorldObjectSquad& squad) {
  const CWorldObject* destination = squad.GetDestination();
  out.U8(destination != nullptr ? 1 : 0);
  if (destination == nullptr) return;
  out.U32(static_cast<uint32_t>(destination->GetType())).U32(static_cast<uint32_t>(destination->GetId()));
  out.I32(squad.GetDestinationAppend()).I32(squad.GetDestinationMode());
}

// The first squad without members, else a new one appended (its id is its
// place in the list); it is set free of any hold.
template <typename Squad>
Squad& TakeFreeSquad(std::vector<std::unique_ptr<Squad>>& squads, CWorldEventLog* eventLog, CWorldMap& map) {
  Squad* free = nullptr;
  for (const auto& squad : squads) {
    if (squad->GetMemberCount() == 0) {
      free = squad.get();
      break;
    }
  }
  if (free == nullptr) {
    // The size is taken before the push, so it equals the index the new squad gets. Squads are
    // held by unique_ptr: when the vector grows only the pointers move, and references to squads
    // handed out earlier stay valid. ArriveAtOwnLocation relies on this while it splits a squad.
    squads.push_back(std::make_unique<Squad>(static_cast<int32_t>(squads.size()), eventLog, map));
    free = squads.back().get();
  }
  if (free->GetState() != CWorldObjectSquad::kStateIdle) free->SetHeld(false);
  return *free;
}

// Changes the stationed count of the location at the point; where there is no location nothing is
// counted. A mercenary must be taken off at the same position where it was added, or the counts
// drift.
void AddStationedAt(const CWorldLocations& locations, const CMatVector2& point, int32_t delta) {
  if (CWorldObjectLocation* location = locations.GetLocationAt(point)) location->AddStationed(delta);
}

// No location may keep pointing at a computer squad that goes away.
void ReleaseComputerGarrisons(const CWorldLocations& locations) {
  for (const auto& [number, location] : locations.GetLocations()) {
    CLocationGarrison* current = location->GetGarrison();
    // The type is checked because a location can be held by another kind of garrison, which must
    // stay in place.
    if (current != nullptr && current->GetWorldObject().GetType() == CWorldObject::kTypeComputerSquad) {
      location->SetGarrison(nullptr);
    }
  }
}

// Levels count from 1 and sides from 0, with one run of six sides per level. Side 2 at level 3
// gives 6 * 2 + 2 = 14, and the last index is 6 * 4 + 5 = 29. Callers check both ranges first,
// since nothing is checked here.
size_t NameListIndex(int32_t side, int32_t level) { return static_cast<size_t>(kSides * (level - 1) + side); }

}  // namespace world_troop_manager_detail

// A record read completely before anything in use is replaced.
struct CWorldTroopManager::CLoaded {
  // Members are kept as ids because the mercenaries they name only become findable once
  // ApplyLoaded has put the loaded ones into m_players.
  struct CPlayerSquad {
    std::vector<uint32_t> memberIds;
    std::vector<uint8_t> record;  // the squad's record, applied after its members joined
  };
  uint32_t hireCount = 0;
  std::vector<std::unique_ptr<CWorldObjectPlayer>> players;
  std::vector<CPlayerSquad> playerSquads;
  std::vector<std::unique_ptr<CWorldObjectNPCSquad>> npcSquads;
  std::vector<std::vector<std::string>> npcMembers;
  // One flag per computer squad, with the same index as npcSquads, npcMembers and npcDestinations.
  std::vector<uint8_t> garrison;
  std::vector<std::optional<world_troop_manager_detail::CDestination>> playerDestinations;
  std::vector<std::optional<world_troop_manager_detail::CDestination>> npcDestinations;
};

// Builds only the name table and creates no garrisons, as the squads come from the record that is
// loaded next. Definitions outside levels 1 to 5 or sides 1 to 3 are left out, so the lists of the
// remaining sides stay empty.
CWorldTroopManager::CWorldTroopManager(CBaseRandom& random, CWorldMap& map, CWorldEventLog* eventLog,
                                       CNetwork* statistics, const CCharacterDefinitionMap& definitions, CFromSave)
    : CFileObject(FileTag::kWorldTroopManager, FileVersion::kWorldTroopManager), m_random(random),
      m_definitions(definitions), m_map(map), m_eventLog(eventLog), m_statistics(statistics) {
  using namespace world_troop_manager_detail;
  for (const auto& [name, definition] : definitions) {
    if (definition->level < 1 || definition->level > kLevels) continue;
    if (definition->side < 1 || definition->side > 3) continue;
    m_names[NameListIndex(definition->side, definition->level)].push_back(definition->name);
  }
}

// The delegated constructor runs first, so the name table is already filled when the locations are
// given this manager to create their garrisons with.
CWorldTroopManager::CWorldTroopManager(CBaseRandom& random, CWorldMap& map, CWorldEventLog* eventLog,
                                       CNetwork* statistics, const CCharacterDefinitionMap& definitions)
    : CWorldTroopManager(random, map, eventLog, statistics, definitions, CFromSave{}) {
  for (const auto& [number, location] : m_map.GetLocations().GetLocations()) location->CreateGarrison(*this);
}

// Locations hold plain pointers to garrisons, and the squads die with this manager, so those
// pointers are cleared here. The map must therefore outlive the manager.
CWorldTroopManager::~CWorldTroopManager() {
  // Only its own squads: a manager loaded in its place may guard the map by now.
  for (const auto& [number, location] : m_map.GetLocations().GetLocations()) {
    const CLocationGarrison* current = location->GetGarrison();
    for (const auto& squad : m_npcSquads) {
      if (current == squad.get()) location->SetGarrison(nullptr);
    }
  }
}

// The index is also the squad's id. Anything out of range gives null, so ids taken from a
// destination or a record can be passed in unchecked.
CWorldObjectNPCSquad* CWorldTroopManager::GetNPCSquad(int32_t index) const {
  if (index < 0 || index >= GetNPCSquadCount()) return nullptr;
  return m_npcSquads[static_cast<size_t>(index)].get();
}

CWorldObjectNPCSquad& CWorldTroopManager::GetFreeNPCSquad() {
  CWorldObjectNPCSquad& squad = world_troop_manager_detail::TakeFreeSquad(m_npcSquads, m_eventLog, m_map);
  // Set on every request, because the squad may be one that was just created and has no trainer
  // yet.
  squad.SetTrainer(this);
  return squad;
}

CLocationGarrison& CWorldTroopManager::CreateComputerSquad() { return GetFreeNPCSquad(); }

// Draws a random name of the given side and level, with side 0 drawing from side 1. An empty
// string means there is none, and callers must expect it: promoting a level 5 member asks for
// level 6 and gets nothing.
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
  UpdatePlayerSquads(seconds);
  // Squads split off while arriving update from the next batch on.
  const size_t count = m_npcSquads.size();
  // Goes by index because an arrival can add squads to the vector, which would invalidate
  // iterators. A split that reuses an empty squad further up the list is still reached in this
  // pass.
  for (size_t i = 0; i < count; ++i) {
    CWorldObjectNPCSquad& squad = *m_npcSquads[i];
    squad.Update(seconds);
    if (squad.GetState() == CWorldObjectSquad::kStateArrived) ArriveAtOwnLocation(squad);
  }
}

// Settles a squad that has reached a location of its own side: it absorbs the computer squad
// stationed there, sends off members beyond the defender slots if it is the enemy's, and becomes
// the garrison. With any other destination, or a location of another side, it returns and leaves
// state and destination as they are.
void CWorldTroopManager::ArriveAtOwnLocation(CWorldObjectNPCSquad& squad) {
  using namespace world_troop_manager_detail;
  const CWorldObject* destination = squad.GetDestination();
  if (destination == nullptr || destination->GetType() != CWorldObject::kTypeLocation) return;
  CWorldObjectLocation* location = m_map.GetLocations().GetLocation(destination->GetId());
  if (location == nullptr || location->GetSide() != squad.GetSide()) return;
  if (CLocationGarrison* garrison = location->GetGarrison()) {
    // The old garrison is detached before its members are taken over. A garrison that is not a
    // computer squad is not merged, just replaced by the arriving squad further down.
    location->SetGarrison(nullptr);
    const CWorldObject& object = garrison->GetWorldObject();
    if (object.GetType() == CWorldObject::kTypeComputerSquad) {
      if (CWorldObjectNPCSquad* previous = GetNPCSquad(object.GetId())) squad.MergeFrom(*previous);
    }
  }
  const auto slots = static_cast<int32_t>(location->GetDefenderSlots());
  // Only the enemy side splits; other sides keep all members whatever the slots. With 10 slots and
  // 14 members, names move from the front of the list to the split until 10 are left.
  if (squad.GetSide() == kEnemySide && slots < squad.GetMemberCount()) {
    CWorldObjectNPCSquad& split = GetFreeNPCSquad();
    split.SetSide(squad.GetSide());
    split.SetPosition(squad.GetPosition());
    while (squad.GetMemberCount() > slots) {
      // A copy, since RemoveMember takes the string out of the list before AddMember needs it.
      const std::string name = squad.GetMembers().front();
      squad.RemoveMember(name);
      split.AddMember(name);
    }
    // The split needs its position before this call, as the target is chosen from there. Without a
    // target it is disbanded, so no squad is left standing with nowhere to go.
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

CWorldObjectPlayerSquad* CWorldTroopManager::GetPlayerSquad(int32_t index) const {
  if (index < 0 || index >= GetPlayerSquadCount()) return nullptr;
  return m_playerSquads[static_cast<size_t>(index)].get();
}

// Takes a list position, not an id. Positions shift when a mercenary is removed: of the ids 1, 2
// and 3, once 2 has gone, index 1 gives the mercenary with id 3. Use FindPlayerById for ids.
CWorldObjectPlayer* CWorldTroopManager::GetPlayer(int32_t index) const {
  if (index < 0 || index >= GetPlayerCount()) return nullptr;
  return m_players[static_cast<size_t>(index)].get();
}

bool CWorldTroopManager::HasPlayerFor(const std::string& name) const {
  for (const auto& player : m_players) {
    if (player->GetCharacter().GetName() == name) return true;
  }
  return false;
}

CWorldObjectPlayer* CWorldTroopManager::FindPlayerById(int32_t id) const {
  for (const auto& player : m_players) {
    if (player->GetId() == id) return player.get();
  }
  return nullptr;
}

// Compares names rather than addresses, so another object for the same character finds the same
// mercenary.
CWorldObjectPlayer* CWorldTroopManager::FindPlayerOfCharacter(const CWorldCharacter& character) const {
  for (const auto& player : m_players) {
    if (player->GetCharacter().GetName() == character.GetName()) return player.get();
  }
  return nullptr;
}

// The pointers are borrowed from m_players and are only good until a mercenary is removed or a
// save is loaded.
std::vector<const CWorldObject*> CWorldTroopManager::GetMercenaries() const {
  std::vector<const CWorldObject*> mercenaries;
  mercenaries.reserve(m_players.size());
  for (const auto& player : m_players) mercenaries.push_back(player.get());
  return mercenaries;
}

// A character who is already hired gets the existing mercenary back, without a new id or
// achievements. Otherwise the raised hire count becomes the id. RemovePlayer does not lower the
// count, so a later hire does not get the id of someone who left.
CWorldObjectPlayer& CWorldTroopManager::GetOrCreatePlayer(CWorldCharacter& character, CGameTime time) {
  using namespace world_troop_manager_detail;
  if (CWorldObjectPlayer* existing = FindPlayerOfCharacter(character)) return *existing;
  ++m_hireCount;
  m_players.push_back(std::make_unique<CWorldObjectPlayer>(m_hireCount, character, m_eventLog, m_map, time));
  CWorldObjectPlayer& player = *m_players.back();
  if (m_statistics != nullptr) {
    const int32_t achievement = character.GetDefinition().recruitAchievement;
    if (achievement >= 0) m_statistics->UnlockAchievement(achievement);
    // Counts the mercenaries employed now, including the new one, so it first holds at the sixth.
    // Those who were removed do not count.
    if (m_players.size() > 5) m_statistics->UnlockAchievement(kAchievementSixHired);
  }
  return player;
}

// Takes the mercenary out of the squad, or off the location's stationed count when in no squad,
// before erase destroys the object. An unknown id changes nothing. The erase invalidates the
// iterator, hence the return straight after it.
void CWorldTroopManager::RemovePlayer(int32_t id) {
  for (auto it = m_players.begin(); it != m_players.end(); ++it) {
    CWorldObjectPlayer& player = **it;
    if (player.GetId() != id) continue;
    CWorldObjectPlayerSquad* squad = GetPlayerSquad(player.GetOwnSquad());
    if (squad == nullptr) {
      world_troop_manager_detail::AddStationedAt(m_map.GetLocations(), player.GetPosition(), -1);
    } else {
      squad->RemoveMember(player);
    }
    m_players.erase(it);
    return;
  }
}

// The relation is set on the characters of the mercenaries in the list, towards the given one.
// Those still arriving are passed over.
void CWorldTroopManager::IntroduceToAll(const CWorldObjectPlayer& mercenary) {
  using namespace world_troop_manager_detail;
  for (const auto& player : m_players) {
    if (player->GetState() == CWorldObjectPlayer::kStateArriving) continue;
    player->GetCharacter().SetRelationState(mercenary.GetCharacter(), kRelationIntroduced);
  }
}

CWorldObjectPlayerSquad& CWorldTroopManager::GetFreePlayerSquad() {
  return world_troop_manager_detail::TakeFreeSquad(m_playerSquads, m_eventLog, m_map);
}

// Handles player squads that were sent to another player squad. On arrival they merge if the
// combined count fits kMaxMembers; otherwise both stay as they are. The destination is cleared in
// either case. Arrivals at other kinds of destination are left untouched here.
void CWorldTroopManager::UpdatePlayerSquads(float seconds) {
  for (size_t i = 0; i < m_playerSquads.size(); ++i) {
    CWorldObjectPlayerSquad& squad = *m_playerSquads[i];
    squad.Update(seconds);
    if (squad.GetState() != CWorldObjectSquad::kStateArrived) continue;
    const CWorldObject* destination = squad.GetDestination();
    if (destination == nullptr || destination->GetType() != CWorldObject::kTypePlayerSquad) continue;
    CWorldObjectPlayerSquad* other = GetPlayerSquad(destination->GetId());
    if (other == nullptr) continue;
    if (squad.GetMemberCount() + other->GetMemberCount() <= CWorldObjectPlayerSquad::kMaxMembers) {
      other->MergeFrom(squad);
    }
    squad.ClearDestination();
  }
}

void CWorldTroopManager::MinuteUpdate(CGameTime time) {
  // The manager is passed along, so the size is read again on each round instead of holding
  // iterators over the list.
  for (size_t i = 0; i < m_players.size(); ++i) m_players[i]->MinuteUpdate(time, *this);
  for (const auto& squad : m_playerSquads) {
    // A copy of the list, because RemoveMember changes the squad's own list during the loop.
    // Members whose own squad is no longer this one are dropped, and speed and sight are worked
    // out afterwards from those who remain.
    const std::vector<CWorldObjectPlayer*> members = squad->GetMembers();
    for (CWorldObjectPlayer* member : members) {
      if (member->GetOwnSquad() != squad->GetId()) squad->RemoveMember(*member);
    }
    squad->UpdateSpeedAndSight();
  }
}

const CCharacterDefinition* CWorldTroopManager::FindDefinition(const std::string& name) const {
  const auto found = m_definitions.find(name);
  return found != m_definitions.end() ? found->second.get() : nullptr;
}

// Gives each member one chance to rise a level. Every path adds exactly one name to the new list,
// so the squad keeps its size and order, and the members are replaced only after the loop over the
// old list has ended.
void CWorldTroopManager::TrainGarrison(CWorldObjectNPCSquad& squad) {
  using namespace world_troop_manager_detail;
  std::vector<std::string> trained;
  trained.reserve(squad.GetMembers().size());
  for (const std::string& name : squad.GetMembers()) {
    CWorldCharacter* character = m_characters != nullptr ? m_characters->FindActiveCharacter(name) : nullptr;
    const CCharacterDefinition* own = FindDefinition(name);
    // A name nobody defines counts as a recruit.
    const int32_t level = character != nullptr ? character->GetExperience().GetLevel()
                          : own != nullptr     ? own->level
                                               : 1;
    // The chance is 1 in n + 1: a level 1 member has n = 2 and rises one time in three, a level 4
    // member one time in six. Each barracks counted lowers n for the militia, down to 0 at the
    // least, so a level 1 member with two barracks is certain to rise.
    int32_t n = level + 1;
    if (squad.GetSide() == kMilitiaSide) {
      n = std::max(0, n - m_map.GetLocations().CountLocations(0, kFunctionBarracks));
    }
    if (n < 0 || m_random.NextBelow(static_cast<uint32_t>(n) + 1) != 0) {
      trained.push_back(name);
      continue;
    }
    // A member without an active character is only a name, so rising means swapping it for a
    // random name of the next level. When there is none, the old name stays.
    if (character == nullptr) {
      std::string promoted = RandomDefinitionName(squad.GetSide(), level + 1);
      trained.push_back(promoted.empty() ? name : std::move(promoted));
      continue;
    }
    CWorldCharacterExperience& experience = character->GetExperience();
    const uint32_t needed = CWorldCharacterExperience::GetExperienceForLevel(level + 1);
    // Adds just what is missing: with 1000 needed and 700 present, 300. The check also keeps the
    // unsigned subtraction from wrapping when the character already has more.
    if (needed > experience.GetExperience()) {
      experience.AddExperience(static_cast<int32_t>(needed - experience.GetExperience()));
    }
    const CCharacterDefinition* model = FindDefinition(RandomDefinitionName(squad.GetSide(), experience.GetLevel()));
    if (model != nullptr) {
      for (int32_t i = 0; i < kCharacterAttributeCount; ++i) {
        const int32_t value = character->GetAttribute(i);
        if (value >= model->stats[i]) character->SetAttribute(i, value + (value - model->stats[i]));
      }
    }
    trained.push_back(name);
  }
  squad.ReplaceMembers(std::move(trained));
}

// Null for an unknown type, or an id that does not fit a signed int or is outside its list. It
// looks into the live lists, so it must not be called before they hold the loaded squads.
CWorldObject* CWorldTroopManager::FindDestination(uint32_t type, uint32_t id) const {
  if (id > static_cast<uint32_t>(INT32_MAX)) return nullptr;
  switch (type) {
    case CWorldObject::kTypeLocation: return m_map.GetLocations().GetLocation(static_cast<int32_t>(id));
    case CWorldObject::kTypePlayerSquad: return GetPlayerSquad(static_cast<int32_t>(id));
    case CWorldObject::kTypeComputerSquad: return GetNPCSquad(static_cast<int32_t>(id));
    default: return nullptr;
  }
}

// Reads in exactly the order SaveBody writes. Everything goes into a local CLoaded, so a failure
// at any point returns false with the manager's own lists and hire count unchanged.
bool CWorldTroopManager::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  using namespace world_troop_manager_detail;
  if (version != 1) return false;
  CLoaded loaded;
  uint32_t count = 0;
  StreamReadU32(stream, loaded.hireCount);
  if (stream.HasFailed() || loaded.hireCount > static_cast<uint32_t>(INT32_MAX)) return false;
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestMercenaryBytes, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    uint32_t id = 0;
    uint32_t hired = 0;
    StreamReadString(stream, name);
    StreamReadU32(stream, id);
    StreamReadU32(stream, hired);
    if (stream.HasFailed() || id > static_cast<uint32_t>(INT32_MAX)) return false;
    // A mercenary whose character the world does not know cannot be
    // restored: the save belongs to another campaign.
    CWorldCharacter* character = m_characters != nullptr ? m_characters->FindCharacter(name) : nullptr;
    if (character == nullptr) return false;
    auto player =
        std::make_unique<CWorldObjectPlayer>(static_cast<int32_t>(id), *character, m_eventLog, m_map, CGameTime(hired));
    if (!player->Load(stream)) return false;
    loaded.players.push_back(std::move(player));
  }
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestPlayerSquadBytes, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CLoaded::CPlayerSquad entry;
    uint32_t members = 0;
    if (!BaseStreamDetail::ReadStoredCount(stream, 4, members)) return false;
    entry.memberIds.resize(members);
    for (uint32_t& id : entry.memberIds) StreamReadU32(stream, id);
    if (stream.HasFailed()) return false;
    // A throwaway squad without members or event log. Loading it checks the record and moves the
    // stream past it; saving it again yields the bytes that ApplyLoaded can load into the real
    // squad once its members have joined.
    CWorldObjectPlayerSquad scratch(static_cast<int32_t>(i), nullptr, m_map);
    if (!scratch.Load(stream)) return false;
    CBaseMemoryStreamOut record;
    if (!scratch.Save(record)) return false;
    entry.record.assign(record.GetBuffer(), record.GetBuffer() + record.GetPosition());
    loaded.playerSquads.push_back(std::move(entry));
  }
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestSquadBytes, count)) return false;
  loaded.npcMembers.resize(count);
  loaded.garrison.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The loop index becomes the id, which keeps the rule that id and list position agree.
    auto squad = std::make_unique<CWorldObjectNPCSquad>(static_cast<int32_t>(i), m_eventLog, m_map);
    if (!squad->Load(stream)) return false;
    uint32_t members = 0;
    if (!BaseStreamDetail::ReadStoredCount(stream, 4, members)) return false;
    for (uint32_t k = 0; k < members; ++k) {
      std::string name;
      StreamReadString(stream, name);
      if (stream.HasFailed()) return false;
      loaded.npcMembers[i].push_back(std::move(name));
    }
    StreamReadU8(stream, loaded.garrison[i]);
    if (stream.HasFailed()) return false;
    loaded.npcSquads.push_back(std::move(squad));
  }
  // Destinations follow after all squads, as a squad may be heading for one that stands later in
  // the lists.
  if (!ReadDestinations(stream, loaded.playerSquads.size(), loaded.playerDestinations)) return false;
  if (!ReadDestinations(stream, loaded.npcSquads.size(), loaded.npcDestinations)) return false;
  ApplyLoaded(loaded);
  return true;
}

// The order matters: the old mercenaries are taken off the stationed counts and the old garrisons
// released while those objects still exist. Then come the new mercenaries, the player squads that
// look them up by id, the computer squads, and last the destinations, which may point at any
// squad.
void CWorldTroopManager::ApplyLoaded(CLoaded& loaded) {
  using namespace world_troop_manager_detail;
  for (const auto& player : m_players) {
    if (player->GetOwnSquad() < 0) AddStationedAt(m_map.GetLocations(), player->GetPosition(), -1);
  }
  ReleaseComputerGarrisons(m_map.GetLocations());
  m_hireCount = static_cast<int32_t>(loaded.hireCount);
  m_players = std::move(loaded.players);
  // The stationed counts are not saved: the mercenaries outside squads are
  // counted again where they stand.
  for (const auto& player : m_players) {
    if (player->GetOwnSquad() < 0) AddStationedAt(m_map.GetLocations(), player->GetPosition(), 1);
  }
  m_playerSquads.clear();
  for (size_t i = 0; i < loaded.playerSquads.size(); ++i) {
    auto squad = std::make_unique<CWorldObjectPlayerSquad>(static_cast<int32_t>(i), m_eventLog, m_map);
    for (const uint32_t id : loaded.playerSquads[i].memberIds) {
      if (id > static_cast<uint32_t>(INT32_MAX)) continue;
      // Ids that match no loaded mercenary are dropped, and the squad is restored with the members
      // that were found.
      if (CWorldObjectPlayer* member = FindPlayerById(static_cast<int32_t>(id))) squad->AddMember(*member);
    }
    const std::vector<uint8_t>& record = loaded.playerSquads[i].record;
    CBaseMemoryStreamIn in(record.data(), static_cast<uint32_t>(record.size()), false, false);
    squad->Load(in);
    m_playerSquads.push_back(std::move(squad));
  }
  m_npcSquads = std::move(loaded.npcSquads);
  for (size_t i = 0; i < m_npcSquads.size(); ++i) {
    CWorldObjectNPCSquad& squad = *m_npcSquads[i];
    squad.SetTrainer(this);
    // Adding the first member makes a squad visible; the record's value stands.
    const float visibility = squad.GetVisibility();
    for (const std::string& name : loaded.npcMembers[i]) squad.AddMember(name);
    squad.SetVisibility(visibility);
    if (loaded.garrison[i] == 0) continue;
    // The record holds only a flag, so the location is found from the squad's position. If there
    // is none at that point, the squad stays in the list without guarding anything.
    if (CWorldObjectLocation* location = m_map.GetLocations().GetLocationAt(squad.GetPosition())) {
      location->SetGarrison(&squad);
    }
  }
  // Runs only when both lists are complete. A squad stored without a destination is left alone;
  // one whose type and id no longer lead to an object gets a null destination.
  const auto restore = [this](CWorldObjectSquad& squad,
                              const std::optional<world_troop_manager_detail::CDestination>& destination) {
    if (!destination) return;
    squad.RestoreDestination(FindDestination(destination->type, destination->id), destination->mode,
                             destination->append);
  };
  for (size_t i = 0; i < m_playerSquads.size(); ++i) restore(*m_playerSquads[i], loaded.playerDestinations[i]);
  for (size_t i = 0; i < m_npcSquads.size(); ++i) restore(*m_npcSquads[i], loaded.npcDestinations[i]);
}

// The fields and the nested records go to the same stream, so the order of statements is the order
// of the format and must match LoadBody. Player squads write their members before their record,
// computer squads write them after it.
bool CWorldTroopManager::SaveBody(CBaseStreamOut& stream) {
  using namespace world_troop_manager_detail;
  CRecordOut out(stream);
  out.U32(static_cast<uint32_t>(m_hireCount));
  out.U32(static_cast<uint32_t>(m_players.size()));
  for (const auto& player : m_players) {
    out.Narrow(player->GetCharacter().GetName());
    // The service start is stored in seconds and comes back as the hire time given to the
    // constructor on loading.
    out.U32(static_cast<uint32_t>(player->GetId())).U32(player->GetServiceStart().GetSeconds());
    out.Nested(player->Save(stream));
  }
  out.U32(static_cast<uint32_t>(m_playerSquads.size()));
  // Squads without members are written too. Leaving them out would shift the later ones, and with
  // them the ids that mercenaries and destinations refer to.
  for (const auto& squad : m_playerSquads) {
    out.U32(static_cast<uint32_t>(squad->GetMembers().size()));
    for (const CWorldObjectPlayer* member : squad->GetMembers()) out.U32(static_cast<uint32_t>(member->GetId()));
    out.Nested(squad->Save(stream));
  }
  out.U32(static_cast<uint32_t>(m_npcSquads.size()));
  for (const auto& squad : m_npcSquads) {
    out.Nested(squad->Save(stream));
    out.U32(static_cast<uint32_t>(squad->GetMembers().size()));
    for (const std::string& name : squad->GetMembers()) out.Narrow(name);
    out.U8(squad->IsGarrison() ? 1 : 0);
  }
  // One entry for each squad, player squads first, with no count of their own: the reader takes
  // the counts from the lists above.
  for (const auto& squad : m_playerSquads) SaveDestination(out, *squad);
  for (const auto& squad : m_npcSquads) SaveDestination(out, *squad);
  return out.Ok();
}

}  // namespace Logic::KS
