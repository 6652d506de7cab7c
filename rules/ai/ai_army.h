#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rules/ai/ai_template.h"
#include "rules/ai/brain_info.h"
#include "rules/campaign/ai_army_controller.h"
#include "rules/tactical/player_control_manager.h"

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
// campaign's army controller, which this owns and drives. The control
// manager holds it as its army.
class CAIArmy : public CTacticalArmy {
 public:
  static constexpr float kAreaDefenderDistance = 150.0f;

  // Reads the AI templates from the data folder.
  CAIArmy(const std::string& dataPath, const CCatalogueFileSource& files);

  // The level's services; null between levels.
  void SetServices(CAILevelServices* services) { m_services = services; }
  CAILevelServices* GetServices() const { return m_services; }

  // Creates the character's AI control with its brain, in append mode.
  bool AddControl(CTacticalCharacter& character, CCombat& combat, const CNPCGroupOrders& orders,
                  const CBrainAssignment& assignment);
  void AssignBrain(CPlayerControlAI& control, const CNPCGroupOrders& orders, const CBrainAssignment& assignment);
  void ReassignBrains(CCombat& combat);

  // CTacticalArmy: a navigation mesh starts a level (a position grid over
  // its bounds, no controls); a null one ends it.
  void SetNavMesh(CNavMesh* mesh) override;
  CPlayerControlQueue* GetControl(int32_t characterId) const override;
  std::unique_ptr<CPlayerControlQueue> RemoveControl(int32_t characterId) override;
  void CollectControls(std::vector<CPlayerControlQueue*>& out) const override;
  void Reset() override { m_controller.Reset(); }
  void Update(float dt, CCombat& combat) override;

  CPlayerControlAI* GetAIControl(int32_t characterId) const;
  // Other than the character, no AI character stands within the radius.
  bool IsPositionFree(int32_t characterId, const CMatVector3& point, float radius) const;

  CAIArmyController& GetController() { return m_controller; }
  const AITemplateTable& GetTemplates() const { return m_templates; }

 private:
  mutable CAIArmyController m_controller;
  AITemplateTable m_templates;
  CAILevelServices* m_services = nullptr;
};

}  // namespace Logic::KS
