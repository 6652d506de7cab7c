/*
 * Owns the campaign world, the level being played and the link that carries changes between them.
 * A new game or a loaded save replaces the world and drops any level; a level is then set up
 * either fresh or from the rest of the save's stream, and gets a new link. The link refers to both
 * level and world, so it is released before either. World, saving and loading share one random
 * generator, whose seed travels in the save so that a loaded game draws a known sequence.
 */
#include "rules/campaign/system.h"

#include <cstdio>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "engine/logic/level.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"

namespace Logic::KS {

CSystem::CSystem(const std::string& dataPath, const std::string& saveFolder, CNetwork* statistics,
                 const CCatalogueFileSource& files, CSaveFiles& saveFiles, NavMeshFactory createNavMesh)
    : Logic::CSystem(dataPath, createNavMesh), m_statistics(statistics), m_dataPath(dataPath), m_files(files),
      m_savegames(saveFolder, saveFiles), m_catalogue(std::make_unique<CCatalogue>(dataPath, kCampaignPrefix, files)) {}

CSystem::~CSystem() {
  // Link, level, world: each goes before what it refers to, whatever order the members are
  // declared in.
  m_link.reset();
  m_level.reset();
  m_world.reset();
}

void CSystem::EndWorld() {
  // Runs while the old world still exists, so the callback can still look at it; NewWorld and Load
  // call this before they replace the world.
  if (m_world && m_onWorldEnd) m_onWorldEnd();
}

CWorld& CSystem::NewWorld(uint8_t campaignMode) {
  EndWorld();
  m_campaignMode = campaignMode;
  m_link.reset();
  m_level.reset();
  m_levelInStream = false;
  m_levelFileInStream.clear();
  m_world.reset();
  // Seeded before the world is built with this generator, so each new game starts from the same
  // sequence.
  m_random.Seed(kSeed);
  m_savedSeed.reset();
  // The tutorial's people are known only once a game starts as the
  // tutorial, so that they never turn up in a campaign's lists before.
  if (campaignMode != 0 && !m_tutorialCharactersRead) {
    std::string text;
    if (m_files.ReadWholeFile(m_dataPath + kTutorialCharacters, text)) m_catalogue->ReadCharacters(text);
    // Set even when the file could not be read, so the attempt is made only once.
    m_tutorialCharactersRead = true;
  }
  m_world = std::make_unique<CWorld>(m_dataPath, *m_catalogue, m_files, m_random, m_statistics, nullptr);
  // A map text that is missing or holds nothing would leave the campaign
  // quietly without its places and garrisons: those problems name their file.
  for (const CLocationFileIssue& issue : m_world->GetMap().GetIssues()) {
    if (issue.line == 0) std::fprintf(stderr, "world map: %s\n", issue.message.c_str());
  }
  return *m_world;
}

bool CSystem::Save(CBaseStreamOut& stream) {
  if (!m_world) return false;
  CRecordOut out(stream);
  // The save carries the seed its loaded game restarts the generator with:
  // the generator's next draw, taken from a copy, so that the running game
  // draws on as it would have without the save. Saved again before anything
  // draws, the game writes the same seed, as does a game just loaded from it
  // or just reseeded.
  if (!m_savedSeed.has_value() || !(m_savedSeed->state == m_random)) {
    CBaseRandom next = m_random;
    m_savedSeed = CSavedSeed{m_random, next.Next()};
  }
  // Load reads in this same order: marker, seed, world, level flag, level.
  out.U8(1).U32(m_savedSeed->seed);
  // Must come before the world is written, so that the saved world includes what the link stores
  // in it.
  if (m_link) m_link->StoreLevelState();
  out.Nested(m_world->Save(stream));
  out.U8(m_level ? 1 : 0);
  if (m_level) out.Nested(m_level->SaveLevel(stream));
  return out.Ok();
}

// Draws a number and seeds the generator with it. Load does the same with the saved seed, so the
// running game and one loaded from a save made right now go on with equal draws.
void CSystem::ReseedRandom() {
  const uint32_t seed = m_random.Next();
  m_random.Seed(seed);
  m_savedSeed = CSavedSeed{m_random, seed};
}

bool CSystem::Load(CBaseStreamIn& stream) {
  std::string error;
  return Load(stream, error);
}

bool CSystem::Load(CBaseStreamIn& stream, std::string& error, const std::function<void()>& beforeReplacing) {
  CFileLoadReport report(stream);
  uint8_t marker = 0;
  uint32_t seed = 0;
  StreamReadU8(stream, marker);
  StreamReadU32(stream, seed);
  if (stream.HasFailed()) {
    error = "the saved game ends before its world (" + report.Describe() + ")";
    return false;
  }
  // The running world stays until the new one is known to be whole.
  auto world = std::make_unique<CWorld>(m_dataPath, *m_catalogue, m_files, m_random, m_statistics, &stream);
  // Each refusal up to beforeReplacing only discards the new world; the running world and level
  // are untouched.
  if (!world->IsLoaded()) {
    error = "the saved world is damaged: " + report.Describe();
    return false;
  }
  uint8_t levelFlag = 0;
  StreamReadU8(stream, levelFlag);
  if (stream.HasFailed()) {
    error = "the saved game ends after its world (" + report.Describe() + ")";
    return false;
  }
  // A save names its level; only a plain name below the game's own levels
  // folder is taken, so a save cannot choose a file elsewhere.
  CLevelInfo levelInfo;
  if (levelFlag != 0 && !levelInfo.Load(stream)) {
    error = "the saved level is damaged: " + report.Describe();
    return false;
  }
  if (levelFlag != 0 && !IsPlainLevelFile(levelInfo.GetLevelFile())) {
    error = "the saved level names a file outside the levels folder";
    return false;
  }
  // Without a level the world is the end of the saved game: what follows
  // is no part of it.
  const uint64_t left = stream.Remaining();
  // Checked only without a level, since otherwise the level's own data still follows in the
  // stream. A stream that does not know its length passes.
  if (levelFlag == 0 && left != 0 && left != CBaseStreamIn::kUnknownRemaining) {
    error = std::to_string(left) + " bytes follow the saved game (" + report.Describe() + ")";
    return false;
  }
  // Nothing below can refuse the save any more, so the caller may now let go of what belongs to
  // the old game.
  if (beforeReplacing) beforeReplacing();
  EndWorld();
  m_link.reset();
  m_level.reset();
  m_world = std::move(world);
  // Comes after the world was built, so a draw made during loading cannot shift the sequence the
  // save asked for.
  m_random.Seed(seed);
  m_savedSeed = CSavedSeed{m_random, seed};
  m_levelInStream = levelFlag != 0;
  // The level is not built here: the name tells the caller which one to create, and
  // InitLevelFromStream then reads its state from the stream.
  m_levelFileInStream = m_levelInStream ? levelInfo.GetLevelFile() : std::string();
  m_campaignMode = 0;
  return true;
}

void CSystem::ReplaceLevel(std::unique_ptr<CLevelInstance> level) {
  // A level still running hands its doors, containers and mines back to its
  // sector before its link goes.
  if (m_link) m_link->Finish();
  // The link refers to the old level and must be gone before the assignment below destroys it.
  m_link.reset();
  m_level = std::move(level);
  // A level starts with the world at speed 1 or slower; passing no level leaves the speed alone.
  if (m_level && m_world) {
    while (m_world->GetSpeed() > 1) m_world->SlowDown();
  }
}

// Needs both a level and a world; InitLevel and InitLevelFromStream check for them first.
void CSystem::CreateWorldLink() {
  // A second link would leave the first one's records unwritten.
  if (m_link) m_link->Finish();
  m_link = std::make_unique<CLevelWorldLink>(*m_level, m_level->GetPlacement(), m_level->GetLevelName(), *m_world);
}

void CSystem::InitLevel(std::unique_ptr<CLevelInstance> level) {
  ReplaceLevel(std::move(level));
  if (!m_level || !m_world) return;
  std::vector<CLevelGroup> groups;
  const auto& pending = m_world->GetPendingEntry();
  // Groups are collected only for a level that has a sector and while the world holds a pending
  // entry, whose position selects them. Otherwise PlaceGroups gets an empty list.
  if (m_level->GetPlacement().GetSector() != -1 && pending.has_value()) {
    CollectLevelGroups(m_world->GetMap(), m_world->GetTroops(), CMatVector2(pending->x, pending->y), groups);
  }
  m_level->PlaceGroups(groups);
  CreateWorldLink();
}

bool CSystem::InitLevelFromStream(std::unique_ptr<CLevelInstance> level, CBaseStreamIn& stream, std::string& error) {
  // The previous level is gone from here on, even if the new one then fails to load.
  ReplaceLevel(std::move(level));
  if (!m_level || !m_world) {
    error = "no world or level to continue the fight in";
    m_level.reset();
    return false;
  }
  if (!m_level->LoadLevel(stream, error)) {
    // A half-loaded level is dropped, and no link exists yet, so a failure leaves the system with
    // its world alone.
    m_level.reset();
    return false;
  }
  // The level's data has now been consumed, so the waiting mark and its file name must not outlive
  // it.
  m_levelInStream = false;
  m_levelFileInStream.clear();
  CreateWorldLink();
  return true;
}

// Finds or creates the world's character for a placement; null means nobody is to be placed, as
// for a dead character. For spawn kind 1 it also adapts the role, and sometimes the character
// itself, to the side.
CWorldCharacter* CSystem::PrepareCombatCharacter(const std::string& name, int32_t side, CPlacementRole& role,
                                                 int32_t spawnKind) {
  constexpr int32_t kGeneratedRole = 5;
  constexpr int32_t kSpawnFromWorld = 1;
  constexpr int32_t kBossSide = 2;
  constexpr int32_t kResidentSide = 4;
  constexpr int32_t kReleasedSide = 5;
  constexpr int32_t kFemaleResident = 2;
  if (!m_world) return nullptr;
  CWorldCharacter* character = m_world->GetOrCreateCharacter(name, side, role.kind == kGeneratedRole);
  if (character == nullptr || character->HasFlags(CWorldCharacter::kFlagDead)) return nullptr;
  if (spawnKind != kSpawnFromWorld) return character;
  const CCharacterDefinition& definition = character->GetDefinition();
  // Tests the side of the definition before the current one: someone defined as the player's gets
  // a player object in the troops, while someone who only later came to the player's side is
  // turned away below.
  if (definition.side == kSidePlayer) {
    m_world->GetTroops().GetOrCreatePlayer(*character, m_world->GetTime());
  } else if (character->GetSide() == kSidePlayer) {
    return nullptr;
  } else if (character->GetSide() == kBossSide) {
    character->SetName(CWorld::kFinalBoss);
    role.kind = 3;
  } else if (character->GetSide() == kResidentSide) {
    role.kind = 6;
    // The change stays with the character, so a later call for it takes the branch for side 5.
    character->SetSide(kReleasedSide);
  } else if (character->GetSide() == kReleasedSide) {
    role.kind = definition.gender == kFemaleResident ? 7 : 6;
  }
  return character;
}

int32_t CSystem::SpawnKindFor(int32_t side, const CPlacementRole& role) {
  constexpr int32_t kSpawnFromWorld = 1;
  constexpr int32_t kSpawnAtLevel = 0;
  return side == kSidePlayer || role.slot == CPlacementRole::kSlotNamed ? kSpawnFromWorld : kSpawnAtLevel;
}

bool CSystem::JoinCharacterInLevel(CWorldCharacter& character, const CWorldObject* object) {
  if (!m_level || !m_world) return false;
  const int32_t id = m_level->FindCharacterId(character.GetName());
  if (id < 0) return false;
  CWorldObjectPlayerSquad* squad = nullptr;
  CWorldTroopManager& troops = m_world->GetTroops();
  // The object may be a squad or one of its members; either way the search ends at the first squad
  // that fits. A null object skips it and leaves the squad null.
  for (int32_t i = 0; i < troops.GetPlayerSquadCount() && squad == nullptr && object != nullptr; ++i) {
    for (const CWorldObjectPlayer* member : troops.GetPlayerSquad(i)->GetMembers()) {
      if (member == object) squad = troops.GetPlayerSquad(i);
    }
    if (troops.GetPlayerSquad(i) == object) squad = troops.GetPlayerSquad(i);
  }
  // The world decides first, so a refused join leaves level and link unchanged.
  if (!m_world->JoinPlayer(character, squad)) return false;
  const CWorldObjectPlayer* player = troops.FindPlayerOfCharacter(character);
  m_level->SwitchToPlayer(id, player != nullptr ? player->GetOwnSquad() : -1);
  if (m_link) m_link->AddCharacter(id);
  return true;
}

bool CSystem::UpdateMilitiaMembership(CWorldCharacter& character) {
  constexpr int32_t kArmedRole = 1;
  constexpr int32_t kUnarmedRole = 5;
  if (!m_level || !m_world) return false;
  const int32_t id = m_level->FindCharacterId(character.GetName());
  CPlacementRole role;
  if (id < 0 || !m_level->GetAIRole(id, role)) return false;
  const bool armed = character.GetInventory().GetWeapon() != nullptr;
  const bool militia = character.GetSide() == CWorld::kSideMilitia;
  // Membership follows the weapon: an armed outsider joins, an unarmed militia member leaves, and
  // when both already agree only the re-equip below happens.
  if (militia != armed) {
    if (armed) {
      m_world->JoinMilitia(character, role.targetId);
    } else {
      m_world->LeaveMilitia(character, role.targetId);
    }
    if (!m_link) return false;
    if (armed) {
      m_link->AddCharacter(id);
    } else {
      m_link->RemoveCharacter(id);
    }
    role.kind = armed ? kArmedRole : kUnarmedRole;
    m_level->AssignRole(id, role);
  }
  // Asked for in either case, because the weapon may have changed while the membership did not.
  m_level->RequestReequip(id);
  return true;
}

void CSystem::Update(float timeStep, uint8_t paused, int32_t /*flags*/) {
  if (!m_level) return;
  if (paused != 0) {
    // The link is not updated during a pause, so nothing passes from level to world then.
    m_level->UpdatePaused(timeStep);
    return;
  }
  m_level->Update(timeStep);
  // Runs after the level's step, so the link works on the state that step produced.
  if (m_link) m_link->Update();
}

std::unique_ptr<Logic::CLevel> CSystem::CreateLevel(CBaseProgress* /*progress*/) {
  return std::make_unique<Logic::CLevel>(GetNavigationMesh(), kLevelLayers);
}

void CSystem::ReleaseLevel() {
  // Finish needs the level and the world alive, so it comes before the resets. The temporary
  // characters go last, when no level is left that could use them.
  if (m_link) m_link->Finish();
  m_link.reset();
  m_level.reset();
  if (m_world) m_world->RemoveTemporaryCharacters();
}

// Without a link, and so without a running level, the answer is false.
bool CSystem::CanLeaveLevel() const { return m_link && m_link->CanLeaveLevel(); }

}  // namespace Logic::KS
