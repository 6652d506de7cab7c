#pragma once
// A character's stats panel (pools, morale, attributes and skills with wound
// penalties and pending training, level, experience, traits, and the
// training buttons) and statistics panel (23 rows from the campaign's
// counters), both pages of the character screen; and the texts of traits,
// which the agency's details page shares.

#include <cstdint>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CWorldCharacter;
class CWorldCharacterStatistics;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

// Main text of the trait's name; 1360 for a trait the table lacks.
int32_t GetTraitNameTextId(int32_t trait);
// Help text of the trait's description; 1296 for a trait the table lacks.
int32_t GetTraitDescriptionTextId(int32_t trait);

class CPlayerCharacterStats : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 147;
  enum : uint32_t {
    kHealth = 0,
    kHealthWound = 1,
    kStamina = 2,
    kMorale = 3,
    kAgility = 4,
    kMedical = 9,
    kLevel = 14,
    kExperience = 15,
    kTrainingPoints = 16,
    kShowTrait1 = 17,
    kTooltipTrait1 = 20,
    kTrainFinish = 23,
    kAttTrain = 24,
    kSkillTrain = 29,
    kAttUntrain = 34,
    kSkillUntrain = 39,
    kAttWound = 44,
    kAttPending = 49,
    kSkillPending = 54,
    kTabContainer = 59,
    kCount = 60
  };
  static const char* const kNames[kCount];
  enum : int32_t {
    kFinishMessage = 549,
    kTrainAttribute = 550,
    kTrainSkill = 560,
    kUntrainAttribute = 570,
    kUntrainSkill = 580,
    kLastMessage = 584
  };
  static constexpr int32_t kMoraleText = 726;
  static constexpr int32_t kMoraleColor = 29;

  CPlayerCharacterStats(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer);

  void SetCharacter(Logic::KS::CWorldCharacter* character);
  bool OnMouse(CUIControls& input, float timeStep) override;
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  // The experience the next level needs (the table's index capped at 10).
  static int32_t GetExperienceThreshold(int32_t level);
  CElementList& GetElements() { return m_elements; }

 private:
  void FillValues();
  void FillTraining();
  void FillTraits();

  CDesktop* m_desktop;
  Logic::KS::CWorldCharacter* m_character = nullptr;
};

class CPlayerCharacterStatistics : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 156;
  static constexpr uint32_t kRows = 23;
  static const char* const kNames[kRows];

  CPlayerCharacterStatistics(CDesktop* desktop, const CUIRect& rect, uint8_t layer);
  void SetStatistics(const Logic::KS::CWorldCharacterStatistics& statistics);
  // The text of row `row` for the counters.
  static std::string FormatRow(uint32_t row, const uint32_t (&counters)[42]);
  CElementList& GetElements() { return m_elements; }

 private:
};

}  // namespace Client::Interface
