/*
 * Builds the campaign world, either new or from a saved record, and carries out the changes made
 * to it between fights: creating characters, hiring, militia service, clock speed and the tests
 * for a lost campaign. The world owns its parts, but they refer to each other, so construction and
 * loading follow a fixed order: the map before the forces, the forces before the strategy.
 * Characters are owned here and looked up by name or id, while the troop manager wraps those on
 * the player's team as map objects. LoadBody and SaveBody must read and write the same sequence.
 */
#include "rules/campaign/world.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/name_generator.h"
#include "rules/campaign/position_grid.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world_ai.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_combat.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"

namespace Logic::KS {

namespace world_detail {

// The opening messages of a new campaign: kind and game time.
constexpr struct {
  int32_t kind;
  uint32_t time;
} kOpeningMessages[] = {{0, 180}, {1, 7500}, {2, 9120}, {3, 13980}};

constexpr int32_t kSideHiredDefinition = 0;
constexpr int32_t kSideResident = 4;
constexpr int32_t kGenderMale = 0;
constexpr int32_t kGenderFemale = 1;
// Smallest stored trader, character and fight entries, to cap stored counts.
constexpr uint32_t kSmallestTraderBytes = 6;
// In the order LoadBody reads them: the id, the name and the character's nested record, 14 bytes
// together.
constexpr uint32_t kSmallestCharacterBytes = 4 + 4 + 6;
// The id, the nested record and the two squad counts, which are present even when a side is empty:
// 18 bytes.
constexpr uint32_t kSmallestFightBytes = 4 + 6 + 4 + 4;
constexpr uint32_t kSquadPairBytes = 8;

// Turns stored pairs of type and index back into squad pointers, so the troops must have been
// loaded first. Fails on the first pair that names no squad; `out` may then hold the earlier ones,
// and the caller drops it.
bool ReadSquadSide(CBaseStreamIn& stream, const CWorldTroopManager& troops, std::vector<CWorldObjectSquad*>& out) {
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, kSquadPairBytes, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type = 0;
    uint32_t index = 0;
    StreamReadU32(stream, type);
    StreamReadU32(stream, index);
    if (stream.HasFailed() || index > static_cast<uint32_t>(INT32_MAX)) return false;
    CWorldObjectSquad* squad = nullptr;
    // Any type other than the computer squad is looked up among the player's squads.
    if (type == static_cast<uint32_t>(CWorldObject::kTypeComputerSquad)) {
      squad = troops.GetNPCSquad(static_cast<int32_t>(index));
    } else {
      squad = troops.GetPlayerSquad(static_cast<int32_t>(index));
    }
    if (squad == nullptr) return false;
    out.push_back(squad);
  }
  return true;
}

// Writes the count and then eight bytes per squad, as ReadSquadSide expects. Squads go out as
// references only; their contents are in the troop manager's record.
void WriteSquadSide(CRecordOut& out, const std::vector<CWorldObjectSquad*>& squads) {
  out.U32(static_cast<uint32_t>(squads.size()));
  for (const CWorldObjectSquad* squad : squads) {
    out.U32(static_cast<uint32_t>(squad->GetType())).U32(static_cast<uint32_t>(squad->GetId()));
  }
}

}  // namespace world_detail

// A null `statistics` is replaced by the world's own null network in m_statistics, so the methods
// here call it without a test.
CWorld::CWorld(std::string dataPath, const CCatalogue& catalogue, const CCatalogueFileSource& files,
               CBaseRandom& random, CNetwork* statistics, CBaseStreamIn* stream)
    : CFileObject(FileTag::kWorld, FileVersion::kWorld),
      m_statistics(statistics != nullptr ? statistics : &m_nullStatistics), m_catalogue(catalogue), m_files(files),
      m_dataPath(std::move(dataPath)), m_random(random), m_container(2, catalogue) {
  // Each part is made after those handed to it: the messages come before the event log, quests and
  // finances, the log before the map, and the map before the troops and the AI.
  m_messages = std::make_unique<CWorldCommunication>(statistics, random);
  m_eventLog = std::make_unique<CWorldEventLog>(m_time, *m_messages);
  m_map = std::make_unique<CWorldMap>(m_dataPath + "configs\\", "main_", m_eventLog.get(), statistics, files);
  m_grid = std::make_unique<CPositionGrid>(0.0f, 0.0f, kMapSize, kMapSize, kGridCell);
  m_quests = std::make_unique<CWorldQuestManager>(catalogue.GetQuestDefinitions(), *m_messages);
  m_finances = std::make_unique<CWorldFinances>(catalogue, random, *m_statistics, *m_messages);
  if (stream != nullptr) {
    // The record brings its own forces; no starting garrisons are made.
    m_troops =
        std::make_unique<CWorldTroopManager>(random, *m_map, m_eventLog.get(), statistics,
                                             catalogue.GetCharacterDefinitions(), CWorldTroopManager::CFromSave{});
  } else {
    m_troops = std::make_unique<CWorldTroopManager>(random, *m_map, m_eventLog.get(), statistics,
                                                    catalogue.GetCharacterDefinitions());
  }
  // The troops look characters up through this world, which implements the lookup interface.
  m_troops->SetCharacterSource(this);
  m_ai = std::make_unique<CWorldAI>(random, *m_map, *m_troops);
  m_finances->Update(m_time, *m_eventLog);
  if (stream != nullptr) {
    // LoadBody accepts a record only while this flag is set, which limits reading to this one call
    // in the constructor.
    m_reading = true;
    m_loaded = Load(*stream);
    m_reading = false;
    // A loaded world gets its characters and messages from the record; going on would add the
    // starting ones on top.
    return;
  }
  CreateInitialCharacters();
  PostOpeningMessages();
}

// Drops the fights, characters and traders while the map, troops and other parts still stand.
CWorld::~CWorld() { ClearObjects(); }

// Only definitions of sides 0 and 4 are present from the start. Others are created when something
// asks for them by name.
void CWorld::CreateInitialCharacters() {
  using namespace world_detail;
  for (const auto& [name, definition] : m_catalogue.GetCharacterDefinitions()) {
    if (definition->side == kSideHiredDefinition || definition->side == kSideResident) CreateCharacter(name, -1);
  }
}

// The messages are marked as read at once. Their times are absolute game times, not offsets from
// the start of the campaign.
void CWorld::PostOpeningMessages() {
  for (const auto& message : world_detail::kOpeningMessages) {
    m_messages->MarkRead(m_messages->PostMessage(message.kind, CGameTime(message.time), u"", 0));
  }
}

CWorldCharacter* CWorld::FindCharacter(const std::string& name) const {
  for (const auto& character : m_characters) {
    if (character->GetName() == name) return character.get();
  }
  return nullptr;
}

// Finds the first character of that name and then tests it: null means either that there is none
// or that it is not available.
CWorldCharacter* CWorld::FindActiveCharacter(const std::string& name) const {
  CWorldCharacter* character = FindCharacter(name);
  return character != nullptr && character->IsAvailable() ? character : nullptr;
}

CWorldCharacter* CWorld::FindCharacterById(int32_t id) const {
  for (const auto& character : m_characters) {
    if (character->GetId() == id) return character.get();
  }
  return nullptr;
}

CWorldTrader* CWorld::FindTrader(const std::string& name) const {
  for (const auto& trader : m_traders) {
    if (trader->GetName() == name) return trader.get();
  }
  return nullptr;
}

CWorldObjectCombat* CWorld::FindFight(int32_t id) const {
  for (const auto& fight : m_fights) {
    if (fight->GetId() == id) return fight.get();
  }
  return nullptr;
}

// Resolves a type and index pair, such as the one stored for a pending entry. For a mercenary or a
// fight the index is its id. Unknown types give null, and so may an index that matches nothing, so
// callers must test the result.
CWorldObject* CWorld::GetWorldObject(int32_t type, int32_t index) const {
  switch (type) {
    case CWorldObject::kTypeLocation: return m_map->GetLocations().GetLocation(index);
    case CWorldObject::kTypeMercenary: return m_troops->FindPlayerById(index);
    case CWorldObject::kTypePlayerSquad: return m_troops->GetPlayerSquad(index);
    case CWorldObject::kTypeComputerSquad: return m_troops->GetNPCSquad(index);
    case CWorldObject::kTypeFight: return FindFight(index);
    default: return nullptr;
  }
}

// Makes a character from its definition and, if that definition sells goods, the trader of the
// same name. Null if the catalogue does not know the name. The pointer stays valid while the list
// grows, because the list holds unique_ptrs.
CWorldCharacter* CWorld::CreateCharacter(const std::string& definitionName, int32_t id) {
  const CCharacterDefinition* definition = m_catalogue.FindByName(definitionName);
  if (definition == nullptr) return nullptr;
  // The counter is raised before use, so a new campaign's first character gets id 1. An id passed
  // in, as on loading, leaves the counter alone; LoadBody reads the counter separately.
  if (id == -1) id = static_cast<int32_t>(++m_lastId);
  m_characters.push_back(
      std::make_unique<CWorldCharacter>(id, *definition, m_catalogue, &m_time, m_random, m_statistics));
  CWorldCharacter* character = m_characters.back().get();
  if (!definition->traderGoods.empty() && FindTrader(definition->name) == nullptr) {
    auto trader = std::make_unique<CWorldTrader>(m_catalogue, definition->name);
    trader->AddGoods(definition->traderGoods);
    trader->SetMoney(definition->traderMoney);
    if (definition->unlockTrader > 0) trader->Unlock();
    m_traders.push_back(std::move(trader));
  }
  return character;
}

// Reuses an available character of that name and otherwise makes a new one. The side is set in
// both cases, unless it is kKeepSide. Null if no definition has the name.
CWorldCharacter* CWorld::GetOrCreateCharacter(const std::string& name, int32_t side, bool generated) {
  CWorldCharacter* character = FindCharacter(name);
  if (character == nullptr || !character->IsAvailable()) {
    character = generated ? CreateGeneratedCharacter(name) : CreateCharacter(name, -1);
  }
  if (character != nullptr && side != kKeepSide) character->SetSide(side);
  return character;
}

// Makes a character from a template under a generated display name, released and without a weapon.
// An empty template name lets the troop manager pick a definition.
CWorldCharacter* CWorld::CreateGeneratedCharacter(const std::string& templateName) {
  using namespace world_detail;
  const std::string name = templateName.empty() ? m_troops->RandomDefinitionName(1, 1) : templateName;
  const CCharacterDefinition* definition = m_catalogue.FindByName(name);
  if (definition == nullptr) return nullptr;
  // Display names come from their own generator (seeded from the injectable
  // clock) so that naming never shifts the campaign's sequence.
  CBaseRandom names;
  std::string display;
  // Draws again while the name is taken. For a gender other than these two the first name is
  // accepted even if it is in use, so the loop cannot run on there.
  do {
    display = GenerateCharacterName(names, definition->gender);
  } while (FindCharacter(display) != nullptr &&
           (definition->gender == kGenderMale || definition->gender == kGenderFemale));
  // Cannot be null here, since the definition was found above. The name passed is the
  // definition's; the display name replaces it afterwards.
  CWorldCharacter* character = CreateCharacter(name, -1);
  character->SetName(display);
  character->SetSide(kSideReleased);
  character->SetFlags(CWorldCharacter::kFlagReleased, true);
  if (character->GetInventory().GetWeapon() != nullptr) {
    character->GetInventory().TakeOut(CWorldCharacterInventory::kSlotWeapon, -1);
  }
  return character;
}

// An available character answers with the level it has earned; otherwise the definition's starting
// level is used, and 0 if the name is unknown.
int32_t CWorld::GetCharacterLevel(const std::string& name) const {
  if (const CWorldCharacter* character = FindCharacter(name); character != nullptr && character->IsAvailable()) {
    return character->GetExperience().GetLevel();
  }
  const CCharacterDefinition* definition = m_catalogue.FindByName(name);
  return definition != nullptr ? definition->level : 0;
}

// Takes a character into the team without payment. Refused, with nothing changed, if the character
// is already on it.
bool CWorld::JoinPlayer(CWorldCharacter& character, CWorldObjectPlayerSquad* squad) {
  if (m_troops->FindPlayerOfCharacter(character) != nullptr) return false;
  character.SetSide(kSidePlayer);
  character.SetFlags(CWorldCharacter::kFlagOfferedToJoin, false);
  auto event = std::make_unique<CCharacterEvent>();
  event->Init(kEventJoined, 0.2f);
  character.GetEventQueue().Post(std::move(event));
  CWorldObjectPlayer& player = m_troops->GetOrCreatePlayer(character, m_time);
  player.SetContractDays(kContractOnJoining);
  // Without a squad, or with a full one, the new member goes to a free player squad, so joining
  // does not fail for lack of room.
  if (squad != nullptr && squad->GetMemberCount() < CWorldObjectPlayerSquad::kMaxMembers) {
    squad->AddMember(player);
  } else {
    m_troops->GetFreePlayerSquad().AddMember(player);
  }
  return true;
}

// Pays the fee and then adds contract time, for a new member or one already on the team. The
// character must be on the player's side already.
bool CWorld::HireMercenary(CWorldCharacter& character, int32_t price) {
  if (character.GetSide() != kSidePlayer) return false;
  // The payment comes first: when the finances refuse it, neither the team nor the contract has
  // been touched. The price is negated because amounts are signed changes of the balance.
  if (!m_finances->ApplyTransaction(CWorldFinances::kKindHiringFee, character.GetCharacterNameWide(), -price)) {
    return false;
  }
  // A mercenary already on the team is extended: the days are added to the remaining contract and
  // no second map object is made.
  if (CWorldObjectPlayer* existing = m_troops->FindPlayerOfCharacter(character)) {
    existing->AddContractDays(kContractOnHiring);
    return true;
  }
  CWorldObjectPlayer& player = m_troops->GetOrCreatePlayer(character, m_time);
  if (IsBeforeLanding()) player.StopActivity();
  player.AddContractDays(kContractOnHiring);
  return true;
}

// Works only at a location the player holds. A location without a garrison first gets a free squad
// on the militia side.
bool CWorld::JoinMilitia(CWorldCharacter& character, int32_t locationId) {
  CWorldObjectLocation* location = m_map->GetLocations().GetLocation(locationId);
  if (location == nullptr || location->GetSide() != kSidePlayer) return false;
  if (location->GetGarrison() == nullptr) {
    CWorldObjectNPCSquad& squad = m_troops->GetFreeNPCSquad();
    squad.SetSide(kSideMilitia);
    location->SetGarrison(&squad);
  }
  // The side and the statistic change only once the squad has taken the member, so a refusal
  // leaves the character as it was.
  if (!location->GetGarrison()->AddMember(character.GetName())) return false;
  character.SetSide(kSideMilitia);
  m_statistics->AddStatInt(kStatisticMilitia, 1);
  return true;
}

bool CWorld::LeaveMilitia(CWorldCharacter& character, int32_t locationId) {
  CWorldObjectLocation* location = m_map->GetLocations().GetLocation(locationId);
  if (location == nullptr || location->GetSide() != kSidePlayer || location->GetGarrison() == nullptr) return false;
  // The garrison is held as a general squad; one that is not an NPC squad has no militia to
  // release, and the call fails.
  auto* squad = dynamic_cast<CWorldObjectNPCSquad*>(location->GetGarrison());
  if (squad == nullptr || !squad->RemoveMember(character.GetName())) return false;
  character.SetSide(kSideReleased);
  m_statistics->AddStatInt(kStatisticMilitia, -1);
  return true;
}

// Keeps characters now on the player's or the militia's side, and residents by their definition's
// side whatever their present one. Pointers to the removed characters become invalid, so none may
// be held across this call.
void CWorld::RemoveTemporaryCharacters() {
  std::erase_if(m_characters, [](const std::unique_ptr<CWorldCharacter>& character) {
    return character->GetSide() != kSidePlayer && character->GetSide() != kSideMilitia &&
           character->GetDefinition().side != world_detail::kSideResident;
  });
}

// The pending entry goes first because its object can be one of the fights freed next.
void CWorld::ClearObjects() {
  m_pending.reset();
  m_fights.clear();
  m_characters.clear();
  m_traders.clear();
}

// From a pause this resumes at 1. After that the speed doubles up to the limit: 24 becomes 48,
// then 64 rather than 96.
void CWorld::SpeedUp() {
  if (m_speed == 0) {
    m_speed = 1;
  } else {
    // The map's 24 x button leaves speeds that are no power of two.
    m_speed = std::min(m_speed * 2, kMaxSpeed);
  }
}

// Halves with whole division, so 24 goes to 12, 6, 3, 1 and then to a pause.
void CWorld::SlowDown() {
  if (m_speed > 1) {
    m_speed /= 2;
  } else {
    m_speed = 0;
    // Lets TogglePause resume at 1 after slowing down into a pause.
    m_savedSpeed = 1;
  }
}

// Swaps the running speed with the saved one: at 8 the first call stores 8 and stops the clock,
// and the second restores 8 and clears the stored value.
void CWorld::TogglePause() {
  if (m_speed != 0) {
    m_savedSpeed = m_speed;
    m_speed = 0;
  } else {
    m_speed = m_savedSpeed;
    m_savedSpeed = 0;
  }
}

void CWorld::StartCampaign() {
  // Moves the clock on by 43200 seconds, which is twelve hours.
  m_time.SetSeconds(m_time.GetSeconds() + kLandingDelay);
  CWorldObjectPlayerSquad& squad = m_troops->GetFreePlayerSquad();
  // The whole team is gathered in one squad, which is then placed at the landing point.
  for (int32_t i = 0; i < m_troops->GetPlayerCount(); ++i) squad.AddMember(*m_troops->GetPlayer(i));
  squad.SetPosition(CMatVector2(kLandingX, kLandingY));
  m_started = 1;
}

void CWorld::UpdateQuests(const Logic::CLevel* level, CCombat* combat) {
  m_quests->Update(*this, level, combat, m_statistics);
}

bool CWorld::IsFinalBossDead() const {
  const CWorldCharacter* boss = FindCharacter(kFinalBoss);
  return boss != nullptr && boss->HasFlags(CWorldCharacter::kFlagDead);
}

// The campaign goes on while any mercenary on the team is past the arriving state. Otherwise it is
// lost without a base, with nobody left to hire, or when the means do not cover the cheapest
// candidate.
bool CWorld::IsCampaignLost() const {
  for (int32_t i = 0; i < m_troops->GetPlayerCount(); ++i) {
    if (m_troops->GetPlayer(i)->GetState() != CWorldObjectPlayer::kStateArriving) return false;
  }
  if (!HasPlayerBase()) return true;
  const int32_t conquest = GetConquestPercentage();
  const int32_t fallen = GetFallenMercenaryCount();
  bool found = false;
  uint32_t cheapest = UINT32_MAX;
  for (const auto& character : m_characters) {
    const CCharacterDefinition& definition = character->GetDefinition();
    if (definition.side != kSidePlayer || definition.hiringFee <= 0) continue;
    if (character->HasFlags(CWorldCharacter::kFlagDead)) continue;
    // Both limits must be set and both must be missed. With a reputation of 50 and a death rate of
    // 3, the candidate refuses at 40 percent conquest and 4 fallen, but still comes at 3 fallen or
    // at 50 percent.
    const bool refuses = definition.hiringReputation > 0 && definition.hiringDeathRate > 0 &&
                         conquest < definition.hiringReputation && fallen > definition.hiringDeathRate;
    if (refuses) continue;
    found = true;
    cheapest = std::min(cheapest, static_cast<uint32_t>(definition.hiringPrice));
  }
  if (!found) return true;
  int64_t producing = 0;
  for (const auto& [number, location] : m_map->GetLocations().GetLocations()) {
    if (location->GetSide() == kSidePlayer && location->GetIncome() != 0) ++producing;
  }
  const int64_t means = static_cast<int64_t>(m_finances->GetBalance()) + producing * GetDailyIncome();
  // Compared in 64 bits, so a negative balance is not turned into a huge unsigned number.
  return means < static_cast<int64_t>(cheapest);
}

int32_t CWorld::GetDailyIncome() const {
  // Summed in 64 bits and clamped at the end, so that many locations cannot overflow the result.
  int64_t total = 0;
  const CWorldLocations& locations = m_map->GetLocations();
  for (const auto& [number, location] : locations.GetLocations()) {
    if (location->GetSide() == kSidePlayer) total += location->GetDailyIncome(locations);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int32_t CWorld::GetTeamSize() const { return m_troops->GetPlayerCount(); }

// Relies on the dead staying in the character list; RemoveTemporaryCharacters keeps them because
// they are still on the player's side.
int32_t CWorld::GetFallenMercenaryCount() const {
  int32_t count = 0;
  for (const auto& character : m_characters) {
    if (character->GetSide() == kSidePlayer && character->HasFlags(CWorldCharacter::kFlagDead)) ++count;
  }
  return count;
}

int32_t CWorld::CountLocations(int32_t side) const {
  int32_t count = 0;
  for (const auto& [number, location] : m_map->GetLocations().GetLocations()) {
    if (location->GetSide() == side) ++count;
  }
  return count;
}

int32_t CWorld::GetConquestPercentage() const {
  const size_t all = m_map->GetLocations().GetLocations().size();
  // A map without locations has nothing to conquer.
  if (all == 0) return 0;
  // Rounds halves up: 1 location of 8 is 12.5 percent and gives 13.
  return static_cast<int32_t>(std::floor(100.0 * CountLocations(kSidePlayer) / static_cast<double>(all) + 0.5));
}

bool CWorld::HasPlayerBase() const {
  return m_map->GetLocations().CountLocations(kSidePlayer, CWorldObjectLocation::kFunctionPlayerBase) > 0;
}

// True only while the clock has not passed the campaign's start; StartCampaign ends it by moving
// the clock and setting m_started, and gaining a base ends it as well.
bool CWorld::IsBeforeLanding() const {
  return m_started == 0 && m_time.GetSeconds() <= CGameTime::kCampaignStart && !HasPlayerBase();
}

// Looks first at the location under the point and then at computer squads within the encounter
// distance. Only what the player knows of counts, so an unseen enemy is not given away.
bool CWorld::IsKnownThreatAt(const CMatVector2& point) {
  const CWorldObjectLocation* location = m_map->GetLocations().GetLocationAt(point);
  if (location != nullptr && location->IsKnown() &&
      GetSideRelation(location->GetSide(), kSidePlayer) == kRelationHostile) {
    return true;
  }
  std::vector<uint32_t> keys;
  // The grid works with 3D points, so the map's y goes into z and the height is 0.
  m_grid->QueryIds(CMatVector3(point.x, 0.0f, point.y), kEncounterDistance, keys, UINT32_MAX);
  for (uint32_t key : keys) {
    // Takes apart the key that MakeObjectKey builds: the type in the top four bits, the index in
    // the lower 28.
    if (static_cast<int32_t>(key >> 28) != CWorldObject::kTypeComputerSquad) continue;
    const CWorldObjectNPCSquad* squad = m_troops->GetNPCSquad(static_cast<int32_t>(key & 0x0FFFFFFFu));
    if (squad != nullptr && squad->IsKnown() && GetSideRelation(squad->GetSide(), kSidePlayer) == kRelationHostile) {
      return true;
    }
  }
  return false;
}

// Reads the parts in SaveBody's order, each step relying on those before it: fights need the
// troops, and the pending entry needs both. Any failure returns at once and leaves the world half
// read.
bool CWorld::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  using namespace world_detail;
  // A live world is never read over: its parts point at each other.
  if (!m_reading || version != FileVersion::kWorld) return false;
  ClearObjects();
  uint32_t seconds = 0;
  StreamReadU8(stream, m_started);
  StreamReadU32(stream, seconds);
  if (stream.HasFailed()) return false;
  m_time.SetSeconds(seconds);
  if (!m_finances->Load(stream)) return false;
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestTraderBytes, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CWorldTrader> trader = CWorldTrader::CreateFromStream(m_catalogue, stream);
    if (!trader) return false;
    m_traders.push_back(std::move(trader));
  }
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestCharacterBytes, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    std::string name;
    StreamReadU32(stream, id);
    StreamReadString(stream, name);
    if (stream.HasFailed()) return false;
    // Traders of the save stand already; creating the character must not
    // add its trader a second time.
    CWorldCharacter* character = CreateCharacter(name, static_cast<int32_t>(id));
    if (character == nullptr || !character->Load(stream)) return false;
  }
  // The garrisons point at squads of the troop manager that is replaced below, so they are cleared
  // before the map is read.
  for (const auto& [number, location] : m_map->GetLocations().GetLocations()) location->SetGarrison(nullptr);
  if (!m_map->Load(stream)) return false;
  auto troops =
      std::make_unique<CWorldTroopManager>(m_random, *m_map, m_eventLog.get(), m_statistics,
                                           m_catalogue.GetCharacterDefinitions(), CWorldTroopManager::CFromSave{});
  troops->SetCharacterSource(this);
  if (!troops->Load(stream)) return false;
  auto ai = std::make_unique<CWorldAI>(m_random, *m_map, *troops);
  // The old AI was built on the old troops and is dropped before they are freed by the assignment
  // below.
  m_ai.reset();
  m_troops = std::move(troops);
  m_ai = std::move(ai);
  if (!m_ai->Load(stream)) return false;
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestFightBytes, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    StreamReadU32(stream, id);
    // Ids are kept as int32_t, so larger stored values are refused rather than turned negative.
    if (stream.HasFailed() || id > static_cast<uint32_t>(INT32_MAX)) return false;
    auto fight = std::make_unique<CWorldObjectCombat>(static_cast<int32_t>(id), m_random, m_eventLog.get(), *m_map);
    if (!fight->Load(stream)) return false;
    std::vector<CWorldObjectSquad*> attackers;
    std::vector<CWorldObjectSquad*> defenders;
    if (!ReadSquadSide(stream, *m_troops, attackers) || !ReadSquadSide(stream, *m_troops, defenders)) return false;
    // The sides are rebuilt by joining the squads again, since the fight's own record is read
    // before the squad lists.
    for (CWorldObjectSquad* squad : attackers) fight->JoinAttackers(*squad);
    for (CWorldObjectSquad* squad : defenders) fight->JoinDefenders(*squad);
    m_fights.push_back(std::move(fight));
  }
  uint8_t hasPending = 0;
  StreamReadU32(stream, m_lastId);
  StreamReadU8(stream, hasPending);
  if (stream.HasFailed()) return false;
  if (hasPending != 0) {
    CPendingEntry entry;
    uint8_t hasObject = 0;
    StreamReadF32(stream, entry.x);
    StreamReadF32(stream, entry.y);
    StreamReadU8(stream, hasObject);
    if (hasObject != 0) {
      uint32_t type = 0;
      uint32_t index = 0;
      StreamReadU32(stream, type);
      StreamReadU32(stream, index);
      // The same ranges as in the grid's keys: four bits of type and 28 bits of index, which also
      // keeps both casts from going negative.
      if (stream.HasFailed() || type > 0xF || index > 0x0FFFFFFFu) return false;
      // A reference that matches nothing leaves the object null, and the entry is then kept as a
      // bare point.
      entry.object = GetWorldObject(static_cast<int32_t>(type), static_cast<int32_t>(index));
    }
    if (stream.HasFailed()) return false;
    m_pending = entry;
  }
  return m_quests->Load(stream) && m_messages->Load(stream);
}

// Anything added here needs the matching read at the same place in LoadBody. The clock's speed and
// saved speed are not written, so a loaded world starts with their defaults.
bool CWorld::SaveBody(CBaseStreamOut& stream) {
  using namespace world_detail;
  CRecordOut out(stream);
  out.U8(m_started).U32(m_time.GetSeconds());
  out.Nested(m_finances->Save(stream));
  out.U32(static_cast<uint32_t>(m_traders.size()));
  for (const auto& trader : m_traders) out.Nested(trader->Save(stream));
  out.U32(static_cast<uint32_t>(m_characters.size()));
  for (const auto& character : m_characters) {
    // Stores the definition's name, not the character's own: loading looks the definition up by
    // it, and a generated character goes by a different display name.
    out.U32(static_cast<uint32_t>(character->GetId())).Narrow(character->GetDefinition().name);
    out.Nested(character->Save(stream));
  }
  out.Nested(m_map->Save(stream));
  out.Nested(m_troops->Save(stream));
  out.Nested(m_ai->Save(stream));
  out.U32(static_cast<uint32_t>(m_fights.size()));
  for (const auto& fight : m_fights) {
    out.U32(static_cast<uint32_t>(fight->GetId()));
    out.Nested(fight->Save(stream));
    // Attackers before defenders; the lists carry no mark of their side, so only the order tells
    // them apart.
    WriteSquadSide(out, fight->GetAttackers());
    WriteSquadSide(out, fight->GetDefenders());
  }
  out.U32(m_lastId).U8(m_pending.has_value() ? 1 : 0);
  if (m_pending.has_value()) {
    out.F32(m_pending->x).F32(m_pending->y).U8(m_pending->object != nullptr ? 1 : 0);
    if (m_pending->object != nullptr) {
      // Type and id are stored in place of the pointer, and GetWorldObject finds the object again
      // on loading.
      out.U32(static_cast<uint32_t>(m_pending->object->GetType()))
          .U32(static_cast<uint32_t>(m_pending->object->GetId()));
    }
  }
  out.Nested(m_quests->Save(stream));
  out.Nested(m_messages->Save(stream));
  return out.Ok();
}

}  // namespace Logic::KS
