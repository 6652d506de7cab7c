#include "rules/ai/alert_manager.h"

#include <algorithm>

#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/brain_control.h"
#include "rules/ai/brain_info.h"

namespace Logic::KS {

namespace {

using Rules = CAlertRule[AlertState::kCount];

constexpr Rules kChildRules = {{0, 0.0f},  {1, 100000.0f}, {1, 4.0f},  {1, 10.0f}, {3, 5.0f},
                               {1, 10.0f}, {3, 15.0f},     {3, 40.0f}, {3, 4.0f}};
constexpr Rules kCivilianRules = {{0, 0.0f},  {1, 100000.0f}, {1, 3.0f},  {1, 5.0f}, {3, 5.0f},
                                  {1, 10.0f}, {3, 15.0f},     {3, 10.0f}, {3, 4.0f}};
constexpr Rules kWandererRules = {{0, 0.0f},  {1, 100000.0f}, {1, 5.0f},  {1, 10.0f}, {3, 5.0f},
                                  {1, 10.0f}, {3, 15.0f},     {3, 40.0f}, {3, 3.0f}};
constexpr Rules kDefenderRules = {{0, 0.0f},  {1, 100000.0f}, {1, 7.5f},  {1, 15.0f}, {3, 0.0f},
                                  {1, 10.0f}, {3, 10.0f},     {3, 60.0f}, {3, 4.0f}};
constexpr Rules kAttackerRules = {{0, 0.0f}, {1, 100000.0f}, {1, 5.0f}, {1, 5.0f}, {3, 0.0f},
                                  {1, 0.0f}, {3, 5.0f},      {3, 5.0f}, {3, 4.0f}};

constexpr int32_t kStateEvents[AlertState::kCount] = {76, 73, 71, 76, 76, 76, 76, 74, 72};

// A state outside the table holds like state 0 (a guard against a corrupt
// value; the manager itself only stores states 1 to 8).
const CAlertRule& RuleOf(const Rules& rules, int32_t state) {
  return rules[state >= 0 && state < AlertState::kCount ? state : 0];
}

constexpr float kChildMercenaryRange = 150.0f;
constexpr float kItemNearRange = 40.0f;
constexpr float kNoWeaponRange = 250.0f;
constexpr int32_t kMineKind = 7;

bool IsDownOrDead(const CAIKnownPlayer& record) {
  return (record.StateFlags & (CAIKnownPlayer::kFlagDowned | CAIKnownPlayer::kFlagDead)) != 0;
}

}  // namespace

int32_t CAlertManager::GetStateEvent(int32_t state) {
  return state >= 0 && state < AlertState::kCount ? kStateEvents[state] : kNoEvent;
}

int32_t CAlertManager::GetKindAgeLevel(int32_t slot) {
  switch (slot) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 21: return 3;
    default: return 1;
  }
}

bool CAlertManager::Update(CBrainInfo& info, float dt) {
  const int32_t level = Evaluate(info);
  if (level >= m_state) return SetState(info, level);
  m_timer -= dt;
  if (m_timer >= 0.0f || m_state <= AlertState::kUnalerted) return false;
  return SetState(info, GetRule(m_state).Fallback);
}

bool CAlertManager::SetState(CBrainInfo& info, int32_t state) {
  const bool raised = m_state < state;
  const bool changed = m_state != state;
  m_state = state;
  m_timer = GetRule(state).Hold;
  if (info.Control != nullptr) {
    info.Control->SetAlertState(state);
    const int32_t event = GetStateEvent(state);
    if (changed && event != kNoEvent) info.Control->PostCharacterEvent(event);
  }
  return raised;
}

int32_t CAlertManager::Evaluate(CBrainInfo& info) {
  int32_t level = AlertState::kUnalerted;
  if (info.Control == nullptr) return level;
  CAIKnowledgeView& knowledge = info.Control->GetKnowledge();
  for (int32_t slot = 0; slot < knowledge.GetKindAgeCount(); ++slot) {
    if (knowledge.GetKindAge(slot) < kRecentEvidence) level = std::max(level, GetKindAgeLevel(slot));
  }
  for (int32_t i = 0; i < knowledge.GetKnownPlayerCount(); ++i) {
    level = std::max(level, EvaluateKnownPlayer(info, knowledge.GetKnownPlayer(i)));
  }
  for (int32_t i = 0; i < knowledge.GetKnownItemCount(); ++i) {
    level = std::max(level, EvaluateKnownItem(info, knowledge.GetKnownItem(i)));
  }
  return level;
}

int32_t CAlertManager::EvaluateKnownPlayer(CBrainInfo& info, const CAIKnownPlayer& record) {
  CBrainControl& control = *info.Control;
  if (IsDownOrDead(record) || !(record.Age < 1.0f)) return 1;
  const bool hostile = control.GetSideRelation(control.GetSide(), record.Side) == 2;
  if (record.Visibility < 30.0f && hostile) return 2;
  if (record.Visibility < 99.0f && hostile) return 3;
  if (!hostile) return record.AlertState == AlertState::kEnemyContact ? 5 : 1;
  if ((record.Position - control.GetGroundPosition()).Length() < EngagementRange(info)) {
    return record.ObserverId == control.GetCharacterId() ? 8 : 6;
  }
  return 7;
}

int32_t CAlertManagerChild::EvaluateKnownPlayer(CBrainInfo& info, const CAIKnownPlayer& record) {
  CBrainControl& control = *info.Control;
  if (IsDownOrDead(record) || !(record.Age < 1.0f)) return 1;
  const bool hostile = control.GetSideRelation(control.GetSide(), record.Side) == 2;
  if (record.Visibility < 30.0f && hostile) return 2;
  if (record.Visibility < 99.0f && hostile) return 3;
  if (record.Side == 0 && (record.Position - control.GetGroundPosition()).Length() < kChildMercenaryRange) return 4;
  return record.AlertState == AlertState::kEnemyContact ? 5 : 1;
}

int32_t CAlertManager::EvaluateKnownItem(CBrainInfo& info, const CAIKnownItem& record) {
  CBrainControl& control = *info.Control;
  if (control.GetKnowledge().GetItemKindAlertLevel(record.Kind) == 3 && record.Age < 1.0f) {
    return (record.Position - control.GetGroundPosition()).Length() <= kItemNearRange ? 7 : 5;
  }
  if (record.Kind == kMineKind) return control.GetSideRelation(control.GetSide(), record.Side) != 0 ? 3 : 1;
  return 1;
}

float CAlertManager::EngagementRange(CBrainInfo& info) const {
  const CBrainWeapon* weapon = info.GetWeapon();
  if (weapon == nullptr || weapon->Class == 3) return kNoWeaponRange;
  return std::min(20.0f * weapon->BestRange, info.Control->GetSightRange());
}

const CAlertRule& CAlertManagerChild::GetRule(int32_t state) const { return RuleOf(kChildRules, state); }
const CAlertRule& CAlertManagerCivilian::GetRule(int32_t state) const { return RuleOf(kCivilianRules, state); }
const CAlertRule& CAlertManagerWanderer::GetRule(int32_t state) const { return RuleOf(kWandererRules, state); }
const CAlertRule& CAlertManagerBuildingDefender::GetRule(int32_t state) const { return RuleOf(kDefenderRules, state); }
const CAlertRule& CAlertManagerBuildingAttacker::GetRule(int32_t state) const { return RuleOf(kAttackerRules, state); }

std::unique_ptr<CAlertManager> CreateAlertManager(int32_t role) {
  switch (role) {
    case Role::kAttacker: return std::make_unique<CAlertManagerBuildingAttacker>();
    case Role::kWanderer: return std::make_unique<CAlertManagerWanderer>();
    case Role::kMilitia:
    case Role::kCivilian: return std::make_unique<CAlertManagerCivilian>();
    case Role::kChild: return std::make_unique<CAlertManagerChild>();
    case Role::kBuildingDefender:
    case Role::kAreaDefender:
    case Role::kSelfDefender: return std::make_unique<CAlertManagerBuildingDefender>();
    default: return nullptr;
  }
}

}  // namespace Logic::KS
