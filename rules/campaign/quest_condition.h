#pragma once

#include <cstdint>
#include <string>

namespace Logic {
class CLevel;
}

namespace Logic::KS {

class CCombat;
class CWorld;
class CWorldCharacter;

// How far the campaign or the running level is towards one target of a
// quest. Conditions hold no progress: the quest states keep it.
class CWorldQuestCondition {
 public:
  CWorldQuestCondition(int32_t target, bool accumulates, bool countsBeforeActivation)
      : m_target(target), m_accumulates(accumulates), m_countsBeforeActivation(countsBeforeActivation) {}
  virtual ~CWorldQuestCondition() = default;

  int32_t GetTarget() const { return m_target; }
  bool Accumulates() const { return m_accumulates; }
  bool CountsBeforeActivation() const { return m_countsBeforeActivation; }

  virtual int32_t EvaluateWorld(const CWorld& /*world*/) const { return 0; }
  virtual int32_t EvaluateLevel(const Logic::CLevel& /*level*/, const CCombat& /*combat*/) const { return 0; }
  virtual bool CanFulfil(const CWorldCharacter& /*character*/) const { return true; }
  // Takes what the condition demands; true when something was taken.
  virtual bool Fulfil(CWorldCharacter& /*character*/) const { return false; }
  virtual bool IsAbout(const std::string& /*name*/) const { return false; }

 private:
  int32_t m_target;
  bool m_accumulates;
  bool m_countsBeforeActivation;
};

// Items of one index carried by the members of the player's squads.
class CWorldQuestConditionItems : public CWorldQuestCondition {
 public:
  CWorldQuestConditionItems(int32_t itemIndex, int32_t amount);
  int32_t GetItemIndex() const { return m_itemIndex; }
  int32_t EvaluateWorld(const CWorld& world) const override;
  bool CanFulfil(const CWorldCharacter& character) const override;
  // Takes the target amount from the bag first and the rest from the body
  // slots, since equipped items count towards the target too; true only
  // when the whole amount was taken.
  bool Fulfil(CWorldCharacter& character) const override;

 private:
  int32_t m_itemIndex;
};

// A location held by the player or the militia.
class CWorldQuestConditionOwnLocation : public CWorldQuestCondition {
 public:
  explicit CWorldQuestConditionOwnLocation(int32_t locationNumber);
  int32_t GetLocationNumber() const { return m_location; }
  int32_t EvaluateWorld(const CWorld& world) const override;

 private:
  int32_t m_location;
};

// The player's characters standing in the level objects of a named group.
class CWorldQuestConditionAreaEntered : public CWorldQuestCondition {
 public:
  static constexpr int16_t kAreaLayer = 7;
  static constexpr float kRaise = 5.0f;
  CWorldQuestConditionAreaEntered(std::string areaName, int32_t count);
  const std::string& GetAreaName() const { return m_area; }
  int32_t EvaluateLevel(const Logic::CLevel& level, const CCombat& combat) const override;

 private:
  std::string m_area;
};

// Characters of one definition killed in the current frame.
class CWorldQuestConditionNPCKilled : public CWorldQuestCondition {
 public:
  CWorldQuestConditionNPCKilled(std::string typeName, int32_t count);
  const std::string& GetTypeName() const { return m_type; }
  int32_t EvaluateLevel(const Logic::CLevel& level, const CCombat& combat) const override;
  bool IsAbout(const std::string& name) const override { return name == m_type; }

 private:
  std::string m_type;
};

}  // namespace Logic::KS
