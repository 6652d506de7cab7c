#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rules/ai/ai_template.h"
#include "rules/ai/brain_info.h"
#include "rules/campaign/ai_army_controller.h"

namespace Logic::KS {

class CAILevelServices;
class CCatalogueFileSource;
class CCombat;
class CPlayerControlAI;
class CTacticalCharacter;

// The AI side of the army controller: gives every computer character its
// AI control and a brain built from its group's orders and post, runs the
// controls each logic frame and re-plans attackers whose target changed
// hands. The bookkeeping (the controls by id, the position grid) is the
// campaign's army controller, which this drives.
class CAIArmy {
 public:
  static constexpr float kAreaDefenderDistance = 150.0f;

  CAIArmy(CAIArmyController& controller, const std::string& dataPath,
          const CCatalogueFileSource& files);

  // The level's services; null between levels.
  void SetServices(CAILevelServices* services) { m_services = services; }
  CAILevelServices* GetServices() const { return m_services; }

  // Creates the character's AI control with its brain, in append mode.
  bool AddControl(CTacticalCharacter& character, CCombat& combat, const CNPCGroupOrders& orders,
                  const CBrainAssignment& assignment);
  void AssignBrain(CPlayerControlAI& control, const CNPCGroupOrders& orders, const CBrainAssignment& assignment);
  void ReassignBrains(CCombat& combat);
  void Update(float dt, CCombat& combat);

  CPlayerControlAI* GetControl(int32_t characterId) const;
  // Other than the character, no AI character stands within the radius.
  bool IsPositionFree(int32_t characterId, const CMatVector3& point, float radius) const;

  CAIArmyController& GetController() const { return m_controller; }
  const AITemplateTable& GetTemplates() const { return m_templates; }

 private:
  CAIArmyController& m_controller;
  AITemplateTable m_templates;
  CAILevelServices* m_services = nullptr;
};

}  // namespace Logic::KS
