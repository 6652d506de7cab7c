/*
 * Keeps a character watching one heading and attacking whom it notices. Start queues a turn to
 * that heading. Whenever the guard's own sensor has a result, Update passes it to the combat's
 * knowledge and to a fresh CKnowledgeAI, which the targeting object uses to pick a target. Attacks
 * and turns are queued as pre-actions while the guard itself stays running, with no end of its
 * own.
 */
#include "rules/tactical/guard_action.h"

#include <cmath>
#include <vector>

#include "rules/campaign/combat.h"
#include "rules/tactical/attack_actions.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/knowledge_ai.h"
#include "rules/tactical/melee_actions.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/target_selector.h"

namespace Logic::KS {

// Built on the first call and shared by every caller; callers must not delete it.
CGuardTargetSelection& CGuardTargetSelection::Instance() {
  static CGuardTargetSelection selection;
  return selection;
}

bool CGuardTargetSelection::ChooseBest(CTacticalPlayer& guard, CKnowledgeAI& knowledge, CTarget& out) {
  CCombat* combat = knowledge.GetCombat();
  const CCombatServices* services = GetCombatServices(combat);
  if (services == nullptr || services->rays == nullptr) return false;
  const std::vector<CKnowledgePlayer>& records = knowledge.Players();
  const std::vector<CKnownTarget> targets = MakeKnownTargets(records);
  CTargetSelector selector(guard);
  const CTargetEvaluation best = selector.ChooseBestTarget(*services->rays, targets, *combat, true);
  if (best.record == nullptr) return false;
  // The selector points into the local targets list, which dies with this call, so its index is
  // used to find the lasting record: an offset of 2 means records[2]. This needs MakeKnownTargets
  // to keep the order and number of the records.
  out.record = &records[static_cast<size_t>(best.record - targets.data())];
  out.hitValue = best.score;
  out.attackable = best.fireable;
  out.visibleZones = best.zoneVisible;
  return true;
}

std::unique_ptr<CPlayerAction> CGuardTargetSelection::MakeCharacterAttack(CCombat* combat, CTacticalPlayer* guard,
                                                                          int32_t targetId, int32_t zone) {
  return std::make_unique<CPlayerActionAttackPlayer>(combat, guard, targetId, zone);
}

std::unique_ptr<CPlayerAction> CGuardTargetSelection::MakePointAttack(CCombat* combat, CTacticalPlayer* guard,
                                                                      const CMatVector3& point) {
  return std::make_unique<CPlayerActionAttack>(combat, guard, point, false);
}

CPlayerActionGuard::CPlayerActionGuard(CCombat* combat, CTacticalPlayer* player, CGuardTargeting* targeting)
    : CPlayerAction(combat, player, ActionType::kGuard, kOpenEnded), m_character(player),
      m_guardHeading(player->GetHeading()), m_targeting(targeting) {
  auto* body = dynamic_cast<CTacticalCharacter*>(player);
  if (body != nullptr) {
    // The heading the body is turning to, not the present one, so a guard ordered in mid-turn
    // watches the final direction.
    m_guardHeading = body->GetTargetHeading();
    if (combat != nullptr) {
      m_sensor = std::make_unique<CPerceptionSensor>(*body, *combat, true);
      m_sensor->SetSenses(body->GetRayCaster(), body->GetLights());
    }
  }
}

// Defined here, where CPerceptionSensor is a complete type, which deleting the owned sensor
// requires.
CPlayerActionGuard::~CPlayerActionGuard() = default;

int32_t CPlayerActionGuard::ChooseAttackZone(const std::array<bool, 4>& visibleZones) {
  // Zone 1 is preferred, then 0, then 2. With only 0 and 2 visible the answer is 0; with none of
  // the three it is 3, whether or not 3 is visible.
  for (int32_t zone : {1, 0, 2}) {
    if (visibleZones[static_cast<size_t>(zone)]) return zone;
  }
  return 3;
}

void CPlayerActionGuard::QueueTurnToGuardHeading() {
  // The turn takes a point, not an angle, so one is laid out along the heading: at heading 0 it
  // lies kLookDistance along x from the character.
  const CMatVector3 ahead(std::cos(m_guardHeading) * kLookDistance, 0.0f, std::sin(m_guardHeading) * kLookDistance);
  AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), m_character, m_character->GetPosition() + ahead));
}

int32_t CPlayerActionGuard::Start(CCharacterEventQueue* /*events*/) {
  QueueTurnToGuardHeading();
  return ActionResult::kRunning;
}

int32_t CPlayerActionGuard::Update(float dt, CCharacterEventQueue* /*events*/, const PlayerListeners& listeners) {
  CCombat* combat = GetCombat();
  // Without a sensor, as for a body that is no CTacticalCharacter, the guard stands and never
  // attacks.
  if (m_sensor == nullptr || combat == nullptr) return ActionResult::kRunning;
  if (!m_sensor->Update(dt, m_character->MakePose(), *combat)) return ActionResult::kRunning;

  CKnowledge& seen = m_sensor->GetKnowledge();
  // Shared before MergeAndReset works on the same source, so the combat's knowledge receives the
  // full sighting.
  if (auto* human = dynamic_cast<CKnowledge*>(&combat->GetKnowledge())) human->Merge(seen, true);
  CKnowledgeAI knowledge(*m_character, *combat);
  knowledge.MergeAndReset(seen, false);
  knowledge.UpdateRecencyScores();
  knowledge.UpdateProximityScores();

  // The guard turns back only when it knows of nobody; a known character it cannot attack keeps it
  // from turning.
  if (!knowledge.Players().empty()) {
    ChooseTarget(knowledge);
  } else if (std::fabs(m_character->GetHeading() - m_guardHeading) > CPlayerActionRotateTo::kFacingTolerance) {
    QueueTurnToGuardHeading();
  }
  NotifyListenersOnce(listeners);
  return ActionResult::kRunning;
}

void CPlayerActionGuard::ChooseTarget(CKnowledgeAI& knowledge) {
  CGuardTargeting::CTarget target;
  if (m_targeting == nullptr || !m_targeting->ChooseBest(*m_character, knowledge, target) || target.record == nullptr) {
    return;
  }
  // A target with a hit value is attacked as a character, in the best visible zone. One that is
  // merely attackable draws fire at its recorded body point, which does not follow it. Otherwise
  // nothing is queued and the next sensor result decides anew.
  if (target.hitValue > kEpsilon) {
    AddPreAction(m_targeting->MakeCharacterAttack(GetCombat(), m_character, target.record->GetCharacterId(),
                                                  ChooseAttackZone(target.visibleZones)));
  } else if (target.attackable) {
    AddPreAction(m_targeting->MakePointAttack(GetCombat(), m_character, target.record->pose.GetBodyPoint(1, false)));
  }
}

}  // namespace Logic::KS
