/*
 * Turns rule text into triggers and plays them where a contact point meets the ground. LoadText
 * builds conditions, actions and one trigger list per move type, resolving names as it meets them.
 * For one contact, Evaluate walks the list of its move type, drops what the values at hand rule
 * out, casts a single ray for the rest and lets Execute make the effect and the decal. Cooldowns
 * are shared state: Evaluate starts them and takes off distance, Update takes off time. The
 * manager and the triggers hold plain pointers into the table, which has to outlive them.
 */
#include "engine/game/move_effects.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"
#include "engine/game/dynamic_decal_rules.h"
#include "engine/game/ground_decals.h"
#include "engine/game/rule_effects.h"
#include "engine/game/rule_text.h"
#include "engine/visual/effect.h"
#include "engine/visual/template_manager.h"
#include "engine/visual/water_scene.h"

namespace Game {

namespace {

constexpr float kHalfPi = 1.5707964f;
// The ray starts this far above the contact, so ground slightly higher than the contact is still
// found; of the 50 units of length, 42 reach below it.
constexpr float kRayLift = 8.0f;
constexpr float kRayLength = 50.0f;
constexpr uint32_t kGroundGroups = 0x301;
// Half the height range handed to the decal: a mark at height 12 gets the range 7 to 17.
constexpr float kDecalReach = 5.0f;

enum : int32_t { kMoveMoveType, kMoveCondition, kMoveAction };
const CBaseKeyword kMoveTopLevel[] = {
    {"MoveType", kMoveMoveType}, {"Condition", kMoveCondition}, {"Action", kMoveAction}, {"end", -1}};

// The first six values index the fields array in LoadText, so their order, starting at 0, has to
// match it.
enum : int32_t {
  kMoveMinSpeed,
  kMoveMaxSpeed,
  kMoveMinDistanceToGround,
  kMoveMaxDistanceToGround,
  kMoveMinRatioBelowWater,
  kMoveMaxRatioBelowWater,
  kMoveMaterial,
  kMoveCooldown,
  kMoveConditionEnd
};
const CBaseKeyword kMoveConditionWords[] = {{"MinSpeed", kMoveMinSpeed},
                                            {"MaxSpeed", kMoveMaxSpeed},
                                            {"MinDistanceToGround", kMoveMinDistanceToGround},
                                            {"MaxDistanceToGround", kMoveMaxDistanceToGround},
                                            {"MinRatioBelowWater", kMoveMinRatioBelowWater},
                                            {"MaxRatioBelowWater", kMoveMaxRatioBelowWater},
                                            {"Material", kMoveMaterial},
                                            {"Cooldown", kMoveCooldown},
                                            {"End", kMoveConditionEnd},
                                            {"end", -1}};

enum : int32_t { kMovePlayEffect, kMoveAddDecal, kMoveActionEnd };
const CBaseKeyword kMoveActionWords[] = {
    {"PlayEffect", kMovePlayEffect}, {"AddDecal", kMoveAddDecal}, {"End", kMoveActionEnd}, {"end", -1}};

enum : int32_t { kMoveTrigger, kMoveMoveTypeEnd };
const CBaseKeyword kMoveMoveTypeWords[] = {{"Trigger", kMoveTrigger}, {"End", kMoveMoveTypeEnd}, {"end", -1}};

// Serial 3 with contact 5 gives 0x0000000300000005, so each trigger cools down separately for each
// contact.
uint64_t Key(uint32_t contactId, uint32_t serial) { return uint64_t{serial} << 32 | contactId; }

}  // namespace

// Takes the angle from column 0 of the matrix. When the second row lies almost along x, m00 and
// m20 are both near 0 and their angle means nothing, so column 2 is used instead. A second row
// pointing down flips the sign: m20 = -1 with m00 = 0 gives a quarter turn, or minus a quarter
// turn when m11 is negative.
float HeadingFromRotation(const CMatMatrix33& m) {
  if (std::fabs(m.m10) > 0.999f) return std::atan2(m.m02, m.m22);
  const float a = std::atan2(-m.m20, m.m00);
  return m.m11 < 0.0f ? -a : a;
}

// The bounds start at the rule limits, so a condition restricts only what its text names.
CMoveEffectCondition::CMoveEffectCondition()
    : minSpeed(kRuleLowest), maxSpeed(kRuleHighest), minDistanceToGround(kRuleLowest),
      maxDistanceToGround(kRuleHighest), minRatioBelowWater(kRuleLowest), maxRatioBelowWater(kRuleHighest) {}

bool CMoveEffectCondition::Matches(float speed, float distance, float belowWater) const {
  return InRuleRange(speed, minSpeed, maxSpeed) && InRuleRange(distance, minDistanceToGround, maxDistanceToGround) &&
         InRuleRange(belowWater, minRatioBelowWater, maxRatioBelowWater);
}

// Evaluate needs this form only after the ray, since the material is not known before it.
bool CMoveEffectCondition::MatchesWithMaterial(float speed, float distance, float belowWater, int32_t material) const {
  return Matches(speed, distance, belowWater) && (materialId == kAnyMaterial || materialId == material);
}

// The action owns the instance that FindRuleEffect may leave in keptInstance; deleting null does
// nothing.
CMoveEffectAction::~CMoveEffectAction() { delete keptInstance; }

// Sets the effect to null first, so the caller can tell whether one was made. Flags, start and
// registration are left to the caller.
void CMoveEffectAction::Execute(const CMatTransform& transform, float heading, Visual::CEffect*& effect,
                                Ground::CManager* decals) const {
  effect = nullptr;
  if (effectTemplate != nullptr) effect = MakeRuleEffect(effectTemplate, transform);
  if (decalTemplate != nullptr && decals != nullptr) {
    CMatMatrix33 turn;
    turn.RotationCardinal(1, heading);
    // The offsets are measured in the turned frame, not along the world axes; at heading 0 the two
    // coincide.
    const CMatVector3 offset = turn.GetRow(0) * offsetX + turn.GetRow(2) * offsetZ;
    const CMatVector3& at = transform.position;
    // The weak handle is dropped on return: the mark lives on through the ground manager's owning
    // handle.
    CBaseOrphanableWeakHandle handle;
    decals->AddDecal(handle, decalTemplate, at.x + offset.x, at.z + offset.z, heading, at.y - kDecalReach,
                     at.y + kDecalReach, 1.0f, delay, 0, false, 0.0f);
  }
}

CMoveEffectTable::~CMoveEffectTable() = default;

bool CMoveEffectTable::Load(CBaseStreamIn& stream) { return LoadRuleTable(stream, *this); }

// Conditions and actions have to stand before the move types that use them, because a trigger
// looks its names up at once. A block ends at its own end word or at the end of the rules.
void CMoveEffectTable::LoadText(const std::string& text) {
  CUtlScriptParser parser(text);
  for (;;) {
    const int32_t top = ReadRuleKeyword(parser, kMoveTopLevel);
    if (top == kRuleEnd) break;
    if (top == kMoveCondition) {
      auto condition = std::make_unique<CMoveEffectCondition>();
      parser.ReadName(condition->name);
      float* fields[] = {&condition->minSpeed,
                         &condition->maxSpeed,
                         &condition->minDistanceToGround,
                         &condition->maxDistanceToGround,
                         &condition->minRatioBelowWater,
                         &condition->maxRatioBelowWater};
      for (bool open = true; open;) {
        const int32_t word = ReadRuleKeyword(parser, kMoveConditionWords);
        if (word == kRuleEnd || word == kMoveConditionEnd) {
          open = false;
        } else if (word >= kMoveMinSpeed && word <= kMoveMaxRatioBelowWater) {
          // The keyword value is the index: MaxDistanceToGround is 3 and fills fields[3].
          parser.ReadFloat(*fields[word]);
        } else if (word == kMoveMaterial) {
          std::string name;
          parser.ReadIdentifier(name);
          CPskMain* physics = CPskMain::Instance;
          // Without a physics instance or a material of that name, materialId keeps its value,
          // which is kAnyMaterial unless an earlier Material word set it.
          if (CPskMaterial* material = physics != nullptr && !name.empty() ? physics->FindMaterial(name) : nullptr)
            condition->materialId = material->m_userValue;
        } else if (word == kMoveCooldown) {
          int32_t latch = 0;
          parser.ReadFloat(condition->cooldownTime);
          parser.ReadFloat(condition->cooldownDistance);
          parser.ReadInt(latch);
          condition->latch = latch != 0;
        }
      }
      // A repeated name points to the latest definition. The earlier object stays in the owning
      // list, so triggers already tied to it remain valid.
      m_conditions[condition->name] = condition.get();
      m_ownedConditions.push_back(std::move(condition));
    } else if (top == kMoveAction) {
      auto action = std::make_unique<CMoveEffectAction>();
      parser.ReadName(action->name);
      std::string decalName;
      for (bool open = true; open;) {
        const int32_t word = ReadRuleKeyword(parser, kMoveActionWords);
        if (word == kRuleEnd || word == kMoveActionEnd) {
          open = false;
        } else if (word == kMovePlayEffect) {
          parser.ReadUInt(action->effectId);
        } else if (word == kMoveAddDecal) {
          parser.ReadIdentifier(decalName);
          parser.ReadFloat(action->delay);
          parser.ReadFloat(action->offsetX);
          parser.ReadFloat(action->offsetZ);
        }
      }
      action->effectTemplate = FindRuleEffect(m_templates, action->effectId, action->keptInstance);
      // Looked up after the block has closed, so with several AddDecal words the last name and the
      // last numbers count.
      if (!decalName.empty() && m_decals != nullptr) action->decalTemplate = m_decals->FindTemplate(decalName);
      m_actions[action->name] = action.get();
      m_ownedActions.push_back(std::move(action));
    } else if (top == kMoveMoveType) {
      std::string name;
      parser.ReadName(name);
      // The size before the append is the index of the new list: the third move type gets 2. A
      // repeated name moves to a fresh, empty list.
      m_moveTypes[name] = static_cast<int32_t>(m_lists.size());
      m_lists.emplace_back();
      // The reference stays good because no list is appended while this block is being read.
      std::vector<CMoveEffectTrigger>& list = m_lists.back();
      for (bool open = true; open;) {
        const int32_t word = ReadRuleKeyword(parser, kMoveMoveTypeWords);
        if (word == kRuleEnd || word == kMoveMoveTypeEnd) {
          open = false;
        } else if (word == kMoveTrigger) {
          // Counted even for a trigger that is then left out, so serials may have gaps but do not
          // repeat across move types; the cooldown key relies on that.
          ++m_counter;
          CMoveEffectTrigger trigger;
          trigger.serial = m_counter;
          parser.ReadUInt(trigger.contactIndex);
          std::string conditionName;
          std::string actionName;
          parser.ReadName(conditionName);
          parser.ReadName(actionName);
          trigger.condition = FindCondition(conditionName);
          trigger.action = FindAction(actionName);
          // A trigger naming what was not defined before it could never be
          // evaluated: it is left out.
          if (trigger.condition != nullptr && trigger.action != nullptr) list.push_back(trigger);
        }
      }
    }
  }
}

int32_t CMoveEffectTable::FindMoveType(const std::string& name) const {
  const auto found = m_moveTypes.find(name);
  return found != m_moveTypes.end() ? found->second : -1;
}

// An index out of range, such as the -1 of FindMoveType, gives the empty list, so callers can loop
// without a test.
const std::vector<CMoveEffectTrigger>& CMoveEffectTable::GetTriggers(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < m_lists.size() ? m_lists[static_cast<size_t>(index)] : m_empty;
}

const CMoveEffectCondition* CMoveEffectTable::FindCondition(const std::string& name) const {
  const auto found = m_conditions.find(name);
  return found != m_conditions.end() ? found->second : nullptr;
}

const CMoveEffectAction* CMoveEffectTable::FindAction(const std::string& name) const {
  const auto found = m_actions.find(name);
  return found != m_actions.end() ? found->second : nullptr;
}

// Handles one contact of one object. Cheap tests come first and the ray only when a trigger has
// passed them; a cooldown starts only when the trigger really fires.
void CMoveEffectManager::Evaluate(int32_t moveType, uint32_t contactId, uint32_t contactIndex,
                                  const CMatTransform& contact, const CMatBoundingBox& box, const CMatTransform& object,
                                  const CMatVector3& displacement, float speed, uint32_t flags) {
  if (m_table == nullptr) return;
  // Stays 0 without a water scene or when no surface is found, which counts as fully dry.
  float share = 0.0f;
  Visual::CWaterSurfaceHit water;
  if (m_water != nullptr && m_water->FindWaterSurface(box, object, water))
    share = std::clamp(water.immersion, 0.0f, 1.0f);
  const float heading = HeadingFromRotation(contact.GetRotation()) + kHalfPi;
  const CMatVector3 rayStart = contact.position + CMatVector3(0.0f, kRayLift, 0.0f);
  CMatMatrix33 turn;
  turn.RotationCardinal(1, heading);
  const float moved = displacement.Length();
  bool cast = false;
  CPskRayHit ground;
  for (const CMoveEffectTrigger& trigger : m_table->GetTriggers(moveType)) {
    if (trigger.contactIndex != contactIndex) continue;
    // A new pair starts with zero time and distance and no latch, so its first match is not held
    // back.
    Cooldown& left = m_cooldowns[Key(contactId, trigger.serial)];
    const float height = contact.position.y - object.position.y;
    // Before the ray the contact's height over the object's origin stands in for the ground
    // distance, so the distance bounds are tested twice: on this height here and on the measured
    // distance later.
    const bool quick = trigger.condition->Matches(speed, height, share);
    // A latched trigger is released only here, when speed, height or water share leaves its range;
    // until then it fires once.
    if (!quick) left.latched = false;
    left.distance -= moved;
    // Holds back only while both time and distance are left, so whichever runs out first frees the
    // trigger. With 0.2 and 30 set, 0.25 of time and 10 units later the time is -0.05 and it may
    // fire; a distance of 0 causes no wait at all.
    if ((left.time > 0.0f && left.distance > 0.0f) || left.latched || !quick) continue;
    // The ray depends on the contact alone, so later triggers in the loop reuse its result.
    if (!cast) {
      cast = true;
      ++m_rays;
      if (CPskMain* physics = CPskMain::Instance)
        ground = physics->Raycast(rayStart, CMatVector3(0.0f, -1.0f, 0.0f), kGroundGroups, kRayLength, true);
    }
    // The cooldown is untouched on this path, so the trigger tries again at the next evaluation.
    if (!ground.m_hit) continue;
    // Taking off the lift gives the distance below the contact: a hit at 11 means 3 below, a hit
    // at 6 means the contact is 2 under the ground.
    if (!trigger.condition->MatchesWithMaterial(speed, ground.m_distance - kRayLift, share, ground.m_materialValue))
      continue;
    left.time = trigger.condition->cooldownTime;
    left.distance = trigger.condition->cooldownDistance;
    left.latched = trigger.condition->latch;
    Visual::CEffect* effect = nullptr;
    // The effect and the decal go to the point the ray hit, not to the contact, and share the
    // heading with its added quarter turn.
    trigger.action->Execute(CMatTransform(turn, ground.m_point), heading, effect, m_decals);
    if (effect != nullptr) {
      effect->SetNodeFlags(kEffectNodeFlag, true);
      if ((flags & 1u) != 0) effect->SetNodeFlags(1, false);
      effect->Start(0);
      AddEffect(effect);
    }
  }
}

// Time runs down for every stored pair, evaluated or not, and goes on below zero; distance shrinks
// only in Evaluate, where the displacement is known.
void CMoveEffectManager::Update(float timeStep) {
  for (auto& [key, left] : m_cooldowns) left.time -= timeStep;
  m_effects.Update(timeStep);
}

void CMoveEffectManager::CollectNodes(const CCamBase& /*camera*/, CScnList& list, int32_t /*frame*/,
                                      const CWorldViewContexts& contexts) {
  m_effects.Collect(list, contexts.reflection != 0);
}

}  // namespace Game
