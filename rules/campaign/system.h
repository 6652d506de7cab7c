#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/random.h"
#include "engine/logic/system.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_world_link.h"
#include "rules/campaign/savegames.h"

class CBaseStreamIn;
class CBaseStreamOut;

namespace Logic::KS {

class CCatalogue;
class CCatalogueFileSource;
class CCombat;
class CLevelMapPlacement;
class CNetwork;
class CWorld;
class CWorldObject;

// A running tactical level as the campaign logic drives it. The level start
// builds it (its description, combat state, controls and set-up); tests
// stand a small double in.
class CLevelInstance : public CLinkedLevel {
 public:
  // The level's map name; a sector's name for a level of the world map.
  virtual const std::string& GetLevelName() const = 0;
  virtual const CLevelMapPlacement& GetPlacement() const = 0;
  // Sets down the groups the world sends into the level (empty for a level
  // that belongs to no sector).
  virtual void PlaceGroups(const std::vector<CLevelGroup>& groups) = 0;
  // One frame: the controls turn queued commands into actions, the crowd
  // moves the agents, then the combat state steps.
  virtual void Update(float timeStep) = 0;
  // A frame while the game is paused: only the controls, which then keep
  // the orders given as a plan.
  virtual void UpdatePaused(float /*timeStep*/) {}
  // Null where the level has none (the quests then count world conditions
  // only).
  virtual const Logic::CLevel* GetLogicLevel() const = 0;
  virtual CCombat* GetCombat() = 0;
  // The level description record and the level-state block of a save.
  virtual bool SaveLevel(CBaseStreamOut& stream) = 0;
  // Rebuilds the fight from a level-state block (after the level was
  // loaded); false with the reason when the block is damaged.
  virtual bool LoadLevel(CBaseStreamIn& /*stream*/, std::string& error) {
    error = "this level cannot continue a saved fight";
    return false;
  }
  // The id of the tactical character of that name, or -1.
  virtual int32_t FindCharacterId(const std::string& name) const = 0;
  // Hands the character's control to the player (squad -1 for none).
  virtual void SwitchToPlayer(int32_t id, int32_t squadId) = 0;
  // The placement role of the brain of the character's AI control; false
  // without an AI control.
  virtual bool GetAIRole(int32_t id, CPlacementRole& role) const = 0;
  // A new brain for the role.
  virtual void AssignRole(int32_t id, const CPlacementRole& role) = 0;
  // Cancels the character's queued commands and has it change armament and
  // outfit.
  virtual void RequestReequip(int32_t id) = 0;
};

// The game's logic system: the campaign world, the save-slot index, the
// catalogue, the campaign's generator and, while a tactical level runs,
// the level and its world link.
class CSystem : public Logic::CSystem {
 public:
  static constexpr uint32_t kSeed = 0xDEADBEEFu;
  static constexpr const char* kCampaignPrefix = "main_";
  // The characters of a game started as the tutorial, beside the campaign's.
  static constexpr const char* kTutorialCharacters = "configs\\tutorial_characters.txt";
  static constexpr uint16_t kLevelLayers = 10;

  // The data path ends with its separator ("data\"); the files are read
  // through `files` and the saves kept in `saveFolder` through `saveFiles`.
  // All three outlive the system; the statistics may be null.
  CSystem(const std::string& dataPath, const std::string& saveFolder, CNetwork* statistics,
          const CCatalogueFileSource& files, CSaveFiles& saveFiles, NavMeshFactory createNavMesh = nullptr);
  ~CSystem() override;

  // Called as a world ends (a new one made, or a saved one loaded in its
  // place), before it is deleted: whoever holds its characters or objects
  // lets them go. Not called when the system itself goes.
  void SetWorldEndListener(std::function<void()> listener) { m_onWorldEnd = std::move(listener); }

  CWorld& NewWorld(uint8_t campaignMode);
  // The logic stream: marker byte, seed, the world, the level flag and,
  // inside a level, the level's own records. The running game goes on as it
  // would have without the save: its generator draws on undisturbed, and a
  // game loaded from the save starts the generator anew with the seed.
  bool Save(CBaseStreamOut& stream);
  // False, keeping the running world and generator, when the stream does
  // not hold a whole world, or a saved game without a level goes on past its
  // world; `error` then says what is damaged and where (the record and its
  // byte in the stream). A level saved with it stays in the stream for the
  // level start (HasLevelInStream). `beforeReplacing` runs once the stream
  // is known to be taken, before the running world goes.
  bool Load(CBaseStreamIn& stream, std::string& error, const std::function<void()>& beforeReplacing = {});
  bool Load(CBaseStreamIn& stream);

  // Enters a tactical level: the world slows to speed 1, the groups of the
  // world are collected at the pending entry (for a level of a sector) and
  // placed, and the level's world link is made.
  void InitLevel(std::unique_ptr<CLevelInstance> level);
  // Continues the fight of a loaded save in a level made for
  // GetLevelFileInStream: the same slow-down, then the level rebuilds its
  // saved state from the stream and gets its world link. False, with no
  // level running, when the state is damaged.
  bool InitLevelFromStream(std::unique_ptr<CLevelInstance> level, CBaseStreamIn& stream, std::string& error);
  // The campaign's half of turning a character into a tactical one (the
  // level start then makes the body at its spawn): the world character of
  // that name, made when missing or not available (a generated one for
  // role kind 5), given the side unless it is 6; at a spawn of kind 1 the
  // mercenaries get their map object, and the boss, residents and
  // released characters their roles. Null for a dead character, an unknown
  // definition or a player-side character that is no mercenary.
  CWorldCharacter* PrepareCombatCharacter(const std::string& name, int32_t side, CPlacementRole& role,
                                          int32_t spawnKind);
  // The spawn a character of the level start comes in at: kind 1 (from the
  // world, its story rules applying) for the player's side and for a
  // character placed at a named spot; kind 0 for everybody else, so that no
  // garrison takes the story antagonist's name and role.
  static int32_t SpawnKindFor(int32_t side, const CPlacementRole& role);
  // A character standing in the running level joins the player, in the
  // squad that holds `object` when there is one. False, changing nothing,
  // without a level or such a character, or when the world refuses.
  bool JoinCharacterInLevel(CWorldCharacter& character, const CWorldObject* object);
  // A local talked into joining: joins in the squad of the mercenary of that
  // name (system_recruiting.cpp). False, changing nothing, without a level,
  // a mercenary of that name, or when the join is refused.
  bool RecruitCharacter(CWorldCharacter& character, const std::string& mercenaryName);
  // After the character's equipment changed: armed it joins the militia of
  // the location its role guards, unarmed it leaves it, and its brain
  // follows. False without the level, the character or its AI control, and
  // (after the world's change) without a world link.
  bool UpdateMilitiaMembership(CWorldCharacter& character);
  void Update(float timeStep, uint8_t paused, int32_t flags) override;
  // The campaign's levels file their objects in ten layers.
  std::unique_ptr<Logic::CLevel> CreateLevel(CBaseProgress* progress) override;
  void ReleaseLevel() override;
  bool CanLeaveLevel() const;

  CWorld* GetWorld() const { return m_world.get(); }
  CSavegames& GetSavegames() { return m_savegames; }
  const CCatalogue& GetCatalogue() const { return *m_catalogue; }
  CCatalogue& GetCatalogue() { return *m_catalogue; }
  CLevelInstance* GetLevelInstance() const { return m_level.get(); }
  CLevelWorldLink* GetWorldLink() const { return m_link.get(); }
  CBaseRandom& GetRandom() { return m_random; }
  // Starts the generator anew with its own next draw. A save made before it
  // draws again keeps that seed, so that a game loaded from the save draws
  // what the running game draws from here.
  void ReseedRandom();
  uint8_t GetCampaignMode() const { return m_campaignMode; }
  bool HasLevelInStream() const { return m_levelInStream; }
  // The level a loaded save was made in: a plain name below "levels\" (the
  // folder the save names is never used); empty for a save on the map.
  const std::string& GetLevelFileInStream() const { return m_levelFileInStream; }

 private:
  // Finishes the running level's link, then puts the new level in place.
  void ReplaceLevel(std::unique_ptr<CLevelInstance> level);
  void CreateWorldLink();
  void EndWorld();

  CNetwork* m_statistics;
  std::string m_dataPath;
  const CCatalogueFileSource& m_files;
  uint8_t m_campaignMode = 0;
  bool m_tutorialCharactersRead = false;
  CBaseRandom m_random{kSeed};
  // The seed the last save or load wrote or read, with the generator state
  // it stands for: until the generator draws again, a save writes it again.
  struct CSavedSeed {
    CBaseRandom state;
    uint32_t seed = 0;
  };
  std::optional<CSavedSeed> m_savedSeed;
  CSavegames m_savegames;
  std::unique_ptr<CCatalogue> m_catalogue;
  std::unique_ptr<CWorld> m_world;
  std::function<void()> m_onWorldEnd;
  std::unique_ptr<CLevelInstance> m_level;
  std::unique_ptr<CLevelWorldLink> m_link;
  bool m_levelInStream = false;
  std::string m_levelFileInStream;
};

}  // namespace Logic::KS
