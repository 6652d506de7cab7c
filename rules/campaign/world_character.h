#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/file_object.h"

class CBaseRandom;

namespace Logic::KS {

class CCatalogue;
class CCharacterDefinition;
class CGameTime;
struct CItemClothingData;
struct CItemUsesData;

// One person of the campaign, kept by the world for the whole campaign: the
// persistent state (attributes, pools, wounds, bleeding, flags, relations,
// inventory, experience, statistics, events) and every value the rules
// derive from it.
//
// Indices 0-4 are the attributes (Agility, Dexterity, Strength, Wisdom,
// Perception), which wounds reduce; 5-9 the skills (Medical, Explosives,
// Marksmanship, Sneak, Mechanics). Pool 0 is health (at most Strength),
// pool 1 energy (at most Agility).
class CWorldCharacter : public CFileObject {
 public:
  enum : int32_t {
    kAgility = 0,
    kDexterity,
    kStrength,
    kWisdom,
    kPerception,
    kMedical,
    kExplosives,
    kMarksmanship,
    kSneak,
    kMechanics,
    kAttributeCount,
  };
  static constexpr int32_t kWoundableCount = 5;
  // ApplyWound's index for a wound that hits no attribute.
  static constexpr int32_t kNoAttribute = 5;

  static constexpr uint32_t kFlagCreated = 0x1;
  static constexpr uint32_t kFlagDowned = 0x2;
  static constexpr uint32_t kFlagDead = 0x4;
  static constexpr uint32_t kFlagWounded = 0x8;
  static constexpr uint32_t kFlagBleeding = 0x10;
  static constexpr uint32_t kFlagCoughing = 0x20;
  static constexpr uint32_t kFlagStabilised = 0x80;
  static constexpr uint32_t kFlagOfferedToJoin = 0x100;
  static constexpr uint32_t kFlagReleased = 0x200;
  static constexpr uint32_t kFlagOverloaded = 0x400;
  static constexpr uint32_t kFlagInvulnerable = 0x80000000u;
  // Hit flag with which the caller of TakeDamage asks for the serious-hit test.
  static constexpr uint32_t kHitSerious = 0x40;

  // Derived kinds of GetDerivedAttribute.
  enum : int32_t {
    kDerivedViewRange = 0,
    kDerivedSecondViewRange,
    kDerivedNearViewRange,
    kDerivedSlowness,
    kDerivedSpeedFactor,
    kDerivedCarryingCapacity,
    kDerivedBodyPower,
    kDerivedThrowRange,
    kDerivedWeaponRange,
    kDerivedAccuracy,
    kDerivedSneaking,
    kDerivedHealingChance,
    kDerivedToolChance,
    kDerivedDisarmingChance,
    kDerivedLockPickingChance,
    kDerivedForcingChance,
    kDerivedKeyMatch,
    kDerivedMinePlantingChance,
    kDerivedExplosivePlantingChance,
  };

  // Timers that every tactical update lowers.
  enum : int32_t {
    kTimerRegeneration = 0,
    kTimerBleeding,
    kTimerDowned,
    kTimerCoughing,
    kTimerGasExposure,
    kTimerGasDamage,
    kTimerCoughBuildUp,
    kTimerCount,
  };

  // Relation rows, each of two persons of the definition.
  enum : int32_t { kRowHated = 0, kRowDisliked, kRowLiked, kRelationRowCount };

  // The campaign rounding of a float: truncated toward zero, plus 1 when the
  // dropped fraction is 0.5 or more (so negative values just truncate).
  static int32_t Round(float value);

  // The definition, catalogue, game time, random generator and statistics
  // interface are not owned and must outlive the character; the game time
  // and the statistics interface may be null.
  CWorldCharacter(int32_t id, const CCharacterDefinition& definition, const CCatalogue& catalogue,
                  const CGameTime* gameTime, CBaseRandom& random, CNetwork* statistics);

  CWorldCharacter(const CWorldCharacter&) = delete;
  CWorldCharacter& operator=(const CWorldCharacter&) = delete;

  const CCharacterDefinition& GetDefinition() const { return *m_definition; }
  int32_t GetId() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  // The definition's name for display; the name's code-page bytes become
  // their characters.
  std::u16string GetCharacterNameWide() const;
  int32_t GetSide() const { return m_side; }
  void SetSide(int32_t side) { m_side = side; }
  // The display name of a generated character; the definition keeps its own.
  void SetName(std::string name) { m_name = std::move(name); }
  uint32_t GetFlags() const { return m_flags; }
  bool HasFlags(uint32_t bits) const { return (m_flags & bits) == bits; }
  void SetFlags(uint32_t bits, bool on);

  // Attributes and skills by index 0-9, as stored; 0 outside.
  int32_t GetAttribute(int32_t index) const;
  void SetAttribute(int32_t index, int32_t value);
  // Attributes 0-4 less their wound penalty, not below 0; skills as stored.
  int32_t GetEffectiveAttribute(int32_t index) const;
  int32_t GetWoundPenalty(int32_t index) const;
  float GetHealth() const { return m_health; }
  float GetEnergy() const { return m_energy; }
  void SetHealth(float health) { m_health = health; }
  void SetEnergy(float energy) { m_energy = energy; }
  float GetHealthPenalty() const { return m_healthPenalty; }
  float GetFatigue() const { return m_fatigue; }
  int32_t GetBleeding() const { return m_bleeding; }
  float GetTimer(int32_t timer) const;
  void SetTimer(int32_t timer, float seconds);
  int32_t GetRelationState(int32_t row, int32_t entry) const;
  const std::vector<std::string>& GetSquadMates(int32_t gender) const;

  CWorldCharacterInventory& GetInventory() { return m_inventory; }
  const CWorldCharacterInventory& GetInventory() const { return m_inventory; }
  CWorldCharacterExperience& GetExperience() { return m_experience; }
  const CWorldCharacterExperience& GetExperience() const { return m_experience; }
  CWorldCharacterStatistics& GetStatistics() { return m_statistics; }
  const CWorldCharacterStatistics& GetStatistics() const { return m_statistics; }
  CCharacterEventQueue& GetEventQueue() { return m_events; }
  // 0 single shot, 1 burst, 2 automatic.
  int32_t GetFireMode() const { return m_fireMode; }
  void SetFireMode(int32_t mode) { m_fireMode = mode; }

  // Strength for pool 0, Agility for pool 1, else 0.
  int32_t GetPoolMaximum(int32_t pool) const;
  // The maximum less the rounded health penalty or fatigue, not below 0;
  // energy's limit is 0 while wounded.
  int32_t GetPoolLimit(int32_t pool) const;
  int32_t GetValueRounded(int32_t pool) const;
  bool HasTrait(int32_t trait) const;
  // Kinds 0-18 (see the kDerived names); `argument` is the difficulty of the
  // chances and the key's item index of kind 16, and may be null (taken as
  // 0 for a difficulty, no key for kind 16). Any other kind yields 0.
  float GetDerivedAttribute(int32_t kind, const float* argument) const;
  // The skill that the item's kind asks for is at least its Requirement.
  bool MeetsRequirement(const CItemUsesData& item) const;
  int32_t GetCamouflage(int32_t terrain) const;
  // Morale level 0 (sullen) to 4 (cheerful).
  int32_t GetMorale() const;
  // A non-negative skill value changed by the morale level: -20 %, -10 %, 0,
  // +10 %, +20 % (each change truncated).
  int32_t AdjustByMorale(int32_t value) const;
  // 0 dies at once, 1 lies downed then dies, 2 gets up again, 3 nothing.
  int32_t GetDeathMode() const;
  bool IsRecruitedFromOtherSide() const;
  bool IsAvailable() const;

  // One roll of the character's generator for an action (0 heal margin, 1
  // mines and explosives, 2 shooting, 4 tool use, 6 graded hit, 7 forcing).
  int32_t RollActionSkill(int32_t action, const float* argument);
  // Armour of the zone absorbs, then health falls; with kHitSerious in the
  // hit flags a serious hit makes the character bleed or, already bleeding,
  // wounds an attribute. The hit flags gain every character flag this call
  // newly set; `damage` holds the damage that got through.
  void TakeDamage(uint32_t zone, uint32_t& damage, uint32_t& hitFlags, float armourFactor, int32_t damageKind);
  void ApplyWound(int32_t index);
  void HealWounds();
  void Heal(uint32_t points);
  void AddBleeding(int32_t amount);
  void StopBleeding();
  void RestoreEnergy(int32_t points);
  void RaiseCoughTimer(float seconds);
  // The protecting glasses' clothing data when they keep the gas out (and
  // nothing changes), else null after the exposure has begun.
  const CItemClothingData* EnterGas(float seconds);

  // The world-map step of every game minute.
  void MinuteUpdate(bool travelling);
  // The per-frame step while the character has a tactical body; activity 30
  // means no action.
  void TacticalUpdate(float frameTime, int32_t activity, int32_t freeFlag);
  // Relation to another character: 1 parted, 2 joined one squad, 3 and 4
  // reported by the combat's event tracker.
  void SetRelationState(const CWorldCharacter& other, int32_t state);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  bool IsGasProof() const;
  void UpdateEnergy(float frameTime, int32_t activity, int32_t freeFlag);
  void UpdateGas(float frameTime);
  float GetSkillChance(int32_t kind, float difficulty) const;
  int32_t GetEnergyCeiling() const;

  const CCharacterDefinition* m_definition;
  const CGameTime* m_gameTime;
  CBaseRandom* m_random;
  CCharacterEventQueue m_events;
  CWorldCharacterStatistics m_statistics;
  CWorldCharacterExperience m_experience;
  CWorldCharacterInventory m_inventory;
  int32_t m_id;
  std::string m_name;
  int32_t m_side;
  uint32_t m_flags = kFlagCreated;
  int32_t m_fireMode = 0;
  float m_health;
  float m_energy;
  int32_t m_attributes[kAttributeCount];
  float m_healthPenalty = 0.0f;
  float m_fatigue = 0.0f;
  int32_t m_woundPenalties[kWoundableCount] = {};
  int32_t m_bleeding = 0;
  float m_timers[kTimerCount] = {};
  int32_t m_relationStates[kRelationRowCount][2] = {};
  std::vector<std::string> m_squadMates[3];
};

}  // namespace Logic::KS
