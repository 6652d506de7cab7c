#pragma once

#include <cstdint>
#include <span>

#include "rules/campaign/file_object.h"

namespace Logic::KS {

class CWorldCharacter;

// Where an experience award announces itself: the tactical rules pass their
// combat's event tracker, bound to the rewarded tactical character.
class CExperienceEventSink {
 public:
  virtual ~CExperienceEventSink() = default;
  virtual void PostCharacterEvent(int32_t kind, int32_t value) = 0;
};

// A campaign character's level, experience and the points won by levelling
// up. Points placed on attributes and skills stay pending until committed at
// once or trained over game time.
class CWorldCharacterExperience : public CFileObject {
 public:
  static constexpr int32_t kMaxLevel = 10;
  static constexpr uint32_t kExperienceCap = 23000;
  static constexpr int32_t kValueCount = 5;
  static constexpr int32_t kEventExperienceGained = 42;
  static constexpr int32_t kEventLevelReached = 43;

  // Experience needed to reach a level (levels 1-10; 0 for level 0 and
  // below, the level-10 amount above 10) and the free points it grants.
  static uint32_t GetExperienceForLevel(int32_t level);
  static int32_t GetPointsForLevel(int32_t level);

  // Starts with the experience the level needs; a level outside 0-10 (a
  // definition may say anything) is taken as the nearest of them.
  explicit CWorldCharacterExperience(int32_t level);

  int32_t GetLevel() const { return m_level; }
  uint32_t GetExperience() const { return m_experience; }
  int32_t GetFreePoints() const { return m_freePoints; }
  int32_t GetPendingAttribute(int32_t i) const;
  int32_t GetPendingSkill(int32_t i) const;
  float GetAttributeProgress(int32_t i) const;
  float GetSkillProgress(int32_t i) const;

  // Whether at least one level was gained. Nothing is added once the
  // experience has reached 23000.
  bool AddExperience(int32_t amount);
  // Halves the amount, raises it by the character's Wisdom percentage,
  // rounds it (half up), hands it back through `amount` and adds it.
  bool AddScaledExperience(int32_t& amount, const CWorldCharacter& character);
  // AddScaledExperience, then event 42 with the rounded amount and, after a
  // level gain, event 43 with value -1. Whether a level was gained.
  bool AwardExperience(int32_t amount, const CWorldCharacter& character, CExperienceEventSink& events);

  // Attributes i = 0-4 (effective value plus pending below 100), skills
  // i = 0-4 (the character's values 5-9, no wound penalty).
  bool CanRaiseAttribute(int32_t i, const CWorldCharacter& character) const;
  bool RaiseAttribute(int32_t i, const CWorldCharacter& character);
  bool LowerAttribute(int32_t i);
  bool HasPendingAttribute(int32_t i) const;
  bool CanRaiseSkill(int32_t i, const CWorldCharacter& character) const;
  bool RaiseSkill(int32_t i, const CWorldCharacter& character);
  bool LowerSkill(int32_t i);
  bool HasPendingSkill(int32_t i) const;
  bool HasPendingPoints() const;

  // Applies every pending point to the character at once.
  void CommitPending(CWorldCharacter& character);
  // Applies pending points over game time: one attribute point a day, one
  // skill point half a day, twice as fast where a doubling flag is set
  // (flags 0-4 attributes, 5-9 skills).
  void Train(CWorldCharacter& character, float minutes, std::span<const uint8_t, 10> doubling);
  // Sets a doubling flag where any of the others has a higher effective
  // attribute or skill than the character.
  static void ComputeTrainingBoosts(std::span<uint8_t, 10> flags, const CWorldCharacter& character,
                                    std::span<const CWorldCharacter* const> others);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  int32_t m_level;
  uint32_t m_experience;
  int32_t m_freePoints = 0;
  int32_t m_pendingAttributes[kValueCount] = {};
  int32_t m_pendingSkills[kValueCount] = {};
  float m_attributeProgress[kValueCount] = {};
  float m_skillProgress[kValueCount] = {};
};

}  // namespace Logic::KS
