/*
 * Reads the water rules of a campaign and plays their effects where objects touch water. LoadText
 * builds named conditions and actions and joins them into triggers listed by material index, so
 * definitions must stand before the Material blocks that use them. On a hit,
 * CWaterManager::Evaluate takes the list for the surface's template id, tests each trigger against
 * speed, angle, size and depth, and starts the action's effect. Cooldowns are kept for each pair
 * of object key and trigger serial; Evaluate counts their distance down and Update their time.
 */
#include "engine/game/water_effects.h"

#include <cmath>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"
#include "engine/game/rule_effects.h"
#include "engine/game/rule_text.h"
#include "engine/visual/effect.h"
#include "engine/visual/template_manager.h"
#include "engine/visual/water_scene.h"

namespace Game {

namespace {

// Each group of codes starts at 0 again, so a code has meaning only with the table it was read
// from.
enum : int32_t { kWaterCondition, kWaterAction, kWaterMaterial };
const CBaseKeyword kWaterTopLevel[] = {
    {"Condition", kWaterCondition}, {"Action", kWaterAction}, {"Material", kWaterMaterial}, {"end", -1}};

// The first eight codes are indexes into the fields array in LoadText. A new range word needs the
// same place in both, before kWaterCooldown.
enum : int32_t {
  kWaterMinSpeed,
  kWaterMaxSpeed,
  kWaterMinAngle,
  kWaterMaxAngle,
  kWaterMinXZRadius,
  kWaterMaxXZRadius,
  kWaterMinBelowSurface,
  kWaterMaxBelowSurface,
  kWaterCooldown,
  kWaterConditionEnd
};
const CBaseKeyword kWaterConditionWords[] = {{"MinSpeed", kWaterMinSpeed},
                                             {"MaxSpeed", kWaterMaxSpeed},
                                             {"MinAngle", kWaterMinAngle},
                                             {"MaxAngle", kWaterMaxAngle},
                                             {"MinXZRadius", kWaterMinXZRadius},
                                             {"MaxXZRadius", kWaterMaxXZRadius},
                                             {"MinBelowSurface", kWaterMinBelowSurface},
                                             {"MaxBelowSurface", kWaterMaxBelowSurface},
                                             {"Cooldown", kWaterCooldown},
                                             {"End", kWaterConditionEnd},
                                             {"end", -1}};

enum : int32_t { kWaterPlayEffect, kWaterActionEnd };
const CBaseKeyword kWaterActionWords[] = {{"PlayEffect", kWaterPlayEffect}, {"End", kWaterActionEnd}, {"end", -1}};

enum : int32_t { kWaterTrigger, kWaterMaterialEnd };
const CBaseKeyword kWaterMaterialWords[] = {{"Trigger", kWaterTrigger}, {"End", kWaterMaterialEnd}, {"end", -1}};

}  // namespace

// A range the text does not mention stays open, so a condition with only MinSpeed tests the speed
// alone for ordinary values.
CWaterEffectCondition::CWaterEffectCondition()
    : minSpeed(kRuleLowest), maxSpeed(kRuleHighest), minAngle(kRuleLowest), maxAngle(kRuleHighest),
      minXZRadius(kRuleLowest), maxXZRadius(kRuleHighest), minBelowSurface(kRuleLowest), maxBelowSurface(kRuleHighest) {
}

// All four values must be in range. The upper bound is excluded, so ranges 0 to 5 and 5 to 10 can
// stand side by side: a speed of 5 matches only the second.
bool CWaterEffectCondition::Matches(float speed, float angle, float radius, float belowSurface) const {
  return InRuleRange(speed, minSpeed, maxSpeed) && InRuleRange(angle, minAngle, maxAngle) &&
         InRuleRange(radius, minXZRadius, maxXZRadius) && InRuleRange(belowSurface, minBelowSurface, maxBelowSurface);
}

// The action is the sole owner of the kept instance; copying an action would delete it twice, so
// the table holds actions by unique_ptr.
CWaterEffectAction::~CWaterEffectAction() { delete keptInstance; }

// Null when the action's effect was not found. Otherwise the caller takes over the new effect and
// has to start it.
Visual::CEffect* CWaterEffectAction::Play(const CMatTransform& transform) const {
  return effectTemplate != nullptr ? MakeRuleEffect(effectTemplate, transform) : nullptr;
}

CWaterEffectTable::~CWaterEffectTable() = default;

bool CWaterEffectTable::Load(CBaseStreamIn& stream) { return LoadRuleTable(stream, *this); }

// Nothing is cleared first, so another call adds to what is there. Words without a branch are
// passed over and reading goes on.
void CWaterEffectTable::LoadText(const std::string& text) {
  CUtlScriptParser parser(text);
  for (;;) {
    const int32_t top = ReadRuleKeyword(parser, kWaterTopLevel);
    if (top == kRuleEnd) break;
    if (top == kWaterCondition) {
      auto condition = std::make_unique<CWaterEffectCondition>();
      parser.ReadName(condition->name);
      for (bool open = true; open;) {
        const int32_t word = ReadRuleKeyword(parser, kWaterConditionWords);
        float* fields[] = {&condition->minSpeed,        &condition->maxSpeed,       &condition->minAngle,
                           &condition->maxAngle,        &condition->minXZRadius,    &condition->maxXZRadius,
                           &condition->minBelowSurface, &condition->maxBelowSurface};
        // The end of the text closes the block as well, so a missing End cannot keep this loop
        // running.
        if (word == kRuleEnd || word == kWaterConditionEnd) {
          open = false;
        } else if (word >= kWaterMinSpeed && word <= kWaterMaxBelowSurface) {
          // MaxAngle has code 3 and fields[3] is maxAngle, so the word itself picks the place to
          // write.
          parser.ReadFloat(*fields[word]);
        } else if (word == kWaterCooldown) {
          parser.ReadFloat(condition->cooldownTime);
          parser.ReadFloat(condition->cooldownDistance);
        }
      }
      // A repeated name points to the newest condition, while triggers made earlier keep the old
      // one, which stays alive in m_ownedConditions.
      m_conditions[condition->name] = condition.get();
      m_ownedConditions.push_back(std::move(condition));
    } else if (top == kWaterAction) {
      auto action = std::make_unique<CWaterEffectAction>();
      parser.ReadName(action->name);
      for (bool open = true; open;) {
        const int32_t word = ReadRuleKeyword(parser, kWaterActionWords);
        if (word == kRuleEnd || word == kWaterActionEnd) {
          open = false;
        } else if (word == kWaterPlayEffect) {
          parser.ReadUInt(action->effectId);
        }
      }
      // Looked up once the block is closed, so the last PlayEffect decides. An id of 0 leaves the
      // action without an effect but still usable by name.
      action->effectTemplate = FindRuleEffect(m_templates, action->effectId, action->keptInstance);
      m_actions[action->name] = action.get();
      m_ownedActions.push_back(std::move(action));
    } else if (top == kWaterMaterial) {
      uint32_t index = 0;
      parser.ReadUInt(index);
      // A block with too large an index is still read to its End to keep the parser in step, but
      // its triggers are dropped and no lists are made for it.
      const bool kept = index <= kMaxMaterialIndex;
      // Gaps are filled with empty lists: index 4 with two lists present grows the table to five.
      if (kept && m_lists.size() <= index) m_lists.resize(static_cast<size_t>(index) + 1);
      for (bool open = true; open;) {
        const int32_t word = ReadRuleKeyword(parser, kWaterMaterialWords);
        if (word == kRuleEnd || word == kWaterMaterialEnd) {
          open = false;
        } else if (word == kWaterTrigger) {
          // Counted for dropped triggers too; what matters is that no two triggers of the table
          // share a serial, since it is part of the cooldown key.
          ++m_counter;
          std::string conditionName;
          std::string actionName;
          parser.ReadName(conditionName);
          parser.ReadName(actionName);
          CWaterEffectTrigger trigger;
          trigger.condition = FindCondition(conditionName);
          trigger.action = FindAction(actionName);
          trigger.serial = m_counter;
          // A trigger naming what was not defined before it could never be
          // evaluated: it is left out.
          if (kept && trigger.condition != nullptr && trigger.action != nullptr) m_lists[index].push_back(trigger);
        }
      }
    }
  }
}

// Returns a reference into the table, so it must not be held across a LoadText, which can move the
// lists.
const std::vector<CWaterEffectTrigger>& CWaterEffectTable::GetTriggers(uint32_t materialIndex) const {
  return materialIndex < m_lists.size() ? m_lists[materialIndex] : m_empty;
}

const CWaterEffectCondition* CWaterEffectTable::FindCondition(const std::string& name) const {
  const auto found = m_conditions.find(name);
  return found != m_conditions.end() ? found->second : nullptr;
}

const CWaterEffectAction* CWaterEffectTable::FindAction(const std::string& name) const {
  const auto found = m_actions.find(name);
  return found != m_actions.end() ? found->second : nullptr;
}

void CWaterManager::Evaluate(uint32_t objectKey, const CMatBoundingBox& box, const CMatTransform& transform,
                             const CMatVector3& displacement, float speed, float angle) {
  if (m_water == nullptr || m_table == nullptr) return;
  Visual::CWaterSurfaceHit hit;
  if (!m_water->FindWaterSurface(box, transform, hit)) return;
  // Half the longer horizontal side: a box 2 wide and 6 deep gives 3. Height plays no part.
  const float radius = 0.5f * std::max(box.max.x - box.min.x, box.max.z - box.min.z);
  float heading = transform.GetRotation().ToEulerAngles().y;
  // The effect faces along the movement once the object has moved more than 0.1 horizontally (0.01
  // is the square); below that the direction is too uncertain and the object's own heading is
  // used. Moving along +x gives half pi, along -z gives 0.
  if (displacement.x * displacement.x + displacement.z * displacement.z > 0.01f)
    heading = 3.14159265f - std::atan2(displacement.x, displacement.z);
  CMatMatrix33 turn;
  turn.RotationCardinal(1, heading);
  const CMatTransform placed(turn, hit.point);
  const float moved = displacement.Length();
  for (const CWaterEffectTrigger& trigger : m_table->GetTriggers(hit.templateId)) {
    // A new pair starts with both values at zero, so the first contact can play at once.
    std::pair<float, float>& left = m_cooldowns[{objectKey, trigger.serial}];
    left.second -= moved;
    // One expired value is enough: with a cooldown of 2 seconds and 5 units, an object that moves
    // 6 units in 1 second is ready again. A failed match leaves the cooldown as it is.
    if ((left.first <= 0.0f || left.second <= 0.0f) &&
        trigger.condition->Matches(speed, angle, radius, hit.immersion)) {
      left.first = trigger.condition->cooldownTime;
      left.second = trigger.condition->cooldownDistance;
      if (Visual::CEffect* effect = trigger.action->Play(placed)) {
        effect->SetNodeFlags(kEffectNodeFlag, true);
        effect->Start(0);
        AddEffect(effect);
      }
    }
  }
}

void CWaterManager::Update(float timeStep) {
  // Time runs for all remembered pairs, in water or not, whereas distance falls only in Evaluate
  // after a surface hit.
  for (auto& [key, left] : m_cooldowns) left.first -= timeStep;
  m_effects.Update(timeStep);
}

void CWaterManager::CollectNodes(const CCamBase& /*camera*/, CScnList& list, int32_t /*frame*/,
                                 const CWorldViewContexts& contexts) {
  m_effects.Collect(list, contexts.reflection != 0);
}

}  // namespace Game
