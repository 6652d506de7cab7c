/*
 * Drives one character through a tactical level, on top of the campaign record that holds its
 * health and condition flags. Each Update takes the position from the navigation agent, ages the
 * condition, derives state, facing and gait, runs the current action and reports the result to the
 * listeners. Hits and impacts are gathered between updates, and the next Update acts on a death
 * they caused. After a death the agent is gone and the active flag is cleared, so later updates
 * only follow the body. Saving and loading use one fixed field order.
 */
#include "rules/tactical/tactical_character.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/math/angle.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_rays.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/network.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/armament_action.h"
#include "rules/tactical/climb_actions.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/experience_sink.h"
#include "rules/tactical/gesture_actions.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_listener.h"

namespace Logic::KS {

namespace {

constexpr float kTinyMagnitude = 1.1920929e-7f;
constexpr float kEventDelay = 0.2f;
constexpr uint32_t kGroundMask = 0x301;
constexpr float kGroundRayLength = 1000.0f;
constexpr int32_t kDamageAchievement = 18;
constexpr uint32_t kDamageAchievementTotal = 100;
constexpr int16_t kDropItem = 809;
constexpr float kDropChance = 0.25f;
constexpr int32_t kEventDeath = 4;
constexpr int32_t kStimulusHurt = 6;
constexpr int32_t kEventExhausted = 53;
constexpr int32_t kCommandChangeArmament = 4;

// Halves go up: 14.5 gives 15 and -0.5 gives 0. Health is compared and shown through this, so a
// change that stays within the same whole number goes unreported.
int32_t RoundHalfUp(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

// Forwards the due character events to the character's listeners.
class CEventRelay : public CCharacterEventListener {
 public:
  // Only a reference to the list is kept, so the relay must not outlive the character. Update
  // builds one on the stack for a single call.
  explicit CEventRelay(const std::vector<CPlayerListener*>& listeners) : m_listeners(listeners) {}
  void OnCommandEvent(const CCharacterEvent& event) override {
    for (CPlayerListener* listener : m_listeners) listener->OnCommandEvent(&event);
  }

 private:
  const std::vector<CPlayerListener*>& m_listeners;
};

}  // namespace

int32_t CTacticalCharacter::GetAgentSizeClass(const CWorldCharacter& character, int32_t bodySize) {
  if (character.GetSide() == 0) return 0;
  return bodySize == 2 ? 2 : 1;
}

// Casts five rays straight down, one at the point and four at corners 1.5 units off on both axes.
// Only the height is replaced; x and z stay those of the point. Without a ray source or a hit the
// point comes back unchanged.
CMatVector3 CTacticalCharacter::GroundPointBelow(CCombatRays* rays, const CMatVector3& point) {
  if (rays == nullptr) return point;
  static constexpr float kOffsets[5][2] = {{0.0f, 0.0f}, {1.5f, 1.5f}, {-1.5f, 1.5f}, {1.5f, -1.5f}, {-1.5f, -1.5f}};
  std::vector<float> heights;
  for (const auto& offset : kOffsets) {
    CCombatRayHit hit;
    // Starting 5 units above the point still finds ground that lies a little higher than it.
    const CMatVector3 origin(point.x + offset[0], point.y + 5.0f, point.z + offset[1]);
    if (rays->Raycast(hit, origin, CMatVector3(0.0f, -1.0f, 0.0f), kGroundMask, kGroundRayLength, false)) {
      heights.push_back(hit.point.y);
    }
  }
  if (heights.empty()) return point;
  std::sort(heights.begin(), heights.end());
  CMatVector3 ground = point;
  // With sorted heights 0, 0, 0, 3, 3 this takes index 2 and gives 0, so a few rays landing on
  // something raised do not lift the character. With four hits it takes index 1, the lower of the
  // middle two.
  ground.y = heights[(heights.size() - 1) / 2];
  return ground;
}

CTacticalCharacter::CTacticalCharacter(const CMatVector3& spawn, float heading, CCombat& combat,
                                       std::unique_ptr<CTacticalAgent> agent, CWorldCharacter& character,
                                       CCombatRays* rays, CBaseStreamIn* stream)
    : CFileObject(FileTag::kPlayer, FileVersion::kPlayer), CPerceptionAttractor(combat.GetStimulusWeights(), 0.0f),
      m_character(&character), m_combat(&combat), m_rays(rays),
      m_bodyPoints(CMatTransform(CMatVector3(1.0f, 0.0f, 0.0f), CMatVector3(0.0f, 1.0f, 0.0f),
                                 CMatVector3(0.0f, 0.0f, 1.0f), spawn)),
      m_heading(heading), m_targetHeading(heading), m_position(spawn), m_groundPosition(spawn) {
  m_sensor = std::make_unique<CPerceptionSensor>(*this, combat, false);
  // A character dead before the level began gets no agent.
  if ((character.GetFlags() & CWorldCharacter::kFlagDead) == 0) m_agent = std::move(agent);
  // The agent's own position replaces the spawn point, as the two can differ.
  if (m_agent) {
    m_position = m_agent->GetPosition();
    m_groundPosition = GroundPointBelow(m_rays, m_position);
  }
  if (character.GetSide() == 0) m_alertState = 6;
  m_armament = GetHeldWeaponKind();
  // Weapon kind 0 is not held standing, so the default stance becomes aiming.
  // CPlayerActionTakeStance makes the same swap.
  if (m_armament == 0 && m_stance == kStanceStanding) m_stance = kStanceAiming;
  // Loading comes last so that the saved stance and alert state replace the ones chosen above. A
  // failure shows only in IsLoaded.
  if (stream != nullptr) m_loaded = Load(*stream);
}

CKnowledge* CTacticalCharacter::GetPerceptionKnowledge() { return &m_sensor->GetKnowledge(); }

void CTacticalCharacter::SetSenses(CCombatRayCaster* caster, CPerceptionVisibility* lights) {
  m_caster = caster;
  m_lights = lights;
  m_sensor->SetSenses(caster, lights);
}

CTacticalCharacter::~CTacticalCharacter() {
  // The running action may hold other characters; cancelling lets it let go.
  SetAction(nullptr);
}

// Needs both sides to agree: the active flag kept here, and a campaign record that is neither
// downed nor dead.
bool CTacticalCharacter::CanAct() const {
  const uint32_t flags = m_character->GetFlags();
  return (m_flags & kStateActive) != 0 && (flags & (CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead)) == 0;
}

CPlayerPose CTacticalCharacter::MakePose() const {
  return CPlayerPose(m_character->GetId(), m_groundPosition, m_stance, m_heading, m_bodyPoints);
}

CMatVector3 CTacticalCharacter::GetLookDirection() const {
  // The unscaled vector has length sqrt(1 + 0.2 * 0.2) = sqrt(1.04), so this makes it a unit
  // vector. Heading 0 gives about (0.981, -0.196, 0).
  const float scale = 1.0f / std::sqrt(1.04f);
  return CMatVector3(std::cos(m_heading) * scale, -0.2f * scale, std::sin(m_heading) * scale);
}

// Starts from the character's derived attributes and then narrows them by mode. The player's side
// uses mode 0, or 2 when scoped; the others use 3 in alert state 1 and otherwise 1, which leaves
// the attributes as they are.
CPlayerSightCone CTacticalCharacter::GetSightCone(bool scoped) const {
  int32_t mode = 0;
  if (m_character->GetSide() == 0) {
    mode = scoped ? 2 : 0;
  } else {
    mode = m_alertState == 1 ? 3 : 1;
  }
  CPlayerSightCone cone;
  cone.eye = MakePose().GetBodyPoint(0, true);
  cone.characterId = m_character->GetId();
  cone.heading = m_heading;
  cone.range = m_character->GetDerivedAttribute(CWorldCharacter::kDerivedSecondViewRange, nullptr);
  cone.angle = m_character->GetDerivedAttribute(CWorldCharacter::kDerivedNearViewRange, nullptr);
  cone.nearRange = m_character->GetDerivedAttribute(CWorldCharacter::kDerivedViewRange, nullptr);
  cone.direction = GetLookDirection();
  const CItemClothingData* eyewear = m_character->GetInventory().GetClothing(3);
  cone.eyewear = eyewear != nullptr && eyewear->clothingKind == 0;
  const CItemWeaponData* weapon = m_character->GetInventory().GetWeapon();
  switch (mode) {
    case 0:
      // The fixed angle replaces the derived one here, while the scoped and alert state 1 cases
      // halve it.
      cone.angle = 110.0f;
      cone.range *= 0.5f;
      break;
    case 2:
      if (weapon != nullptr) {
        // A best range of 3 gives 30, raised to 50; one of 20 gives 200. Either is then cut to the
        // character's own range.
        cone.range = std::min(cone.range, std::max(weapon->bestRange * 10.0f, 50.0f));
      } else {
        cone.range *= 0.5f;
      }
      cone.angle *= 0.5f;
      break;
    case 3:
      cone.range *= 0.5f;
      cone.angle *= 0.5f;
      break;
    default: break;
  }
  return cone;
}

// Heading 0 points along +x and grows towards +z, which matches the atan2(dz, dx) used in
// UpdateFacing.
CMatTransform CTacticalCharacter::MakeBodyTransform() const {
  const float c = std::cos(m_heading);
  const float s = std::sin(m_heading);
  return CMatTransform(CMatVector3(c, 0.0f, s), CMatVector3(0.0f, 1.0f, 0.0f), CMatVector3(-s, 0.0f, c),
                       m_groundPosition);
}

int32_t CTacticalCharacter::GetActionTypeCode() const {
  return m_action ? m_action->GetActiveLeaf().GetTypeCode() : ActionType::kActionNone;
}

// The active leaf's priority decides, but the whole action is cancelled with it. An equal priority
// gives way: a downed character passes 2 and so stops leaves of priority 2 or lower. Without an
// action this succeeds.
bool CTacticalCharacter::TryInterruptAction(int32_t priority) {
  if (!m_action) return true;
  if (m_action->GetActiveLeaf().GetPriority() > priority) return false;
  SetAction(nullptr);
  return true;
}

bool CTacticalCharacter::IsActionBusy() const {
  // Queued post-actions keep the character busy even after the action's own time has run out.
  return m_action && (m_action->GetElapsed() < m_action->GetDuration() || !m_action->GetPostActions().empty());
}

bool CTacticalCharacter::IsReadyForCommand() const {
  return !IsActionBusy() && m_state != kStateBusy && m_state != kStateLocked;
}

void CTacticalCharacter::SetAction(std::unique_ptr<CPlayerAction> action) {
  // Cancel runs while the old action is still owned here, and also for an action that ended by
  // itself, because RunAction clears it through this method. The new action is only stored;
  // RunAction runs it later.
  if (m_action) m_action->Cancel(&m_character->GetEventQueue());
  m_action = std::move(action);
}

// A held character, or one busy with anything but moving or guarding, gets 0. Otherwise standing
// with gait 0 gives 1.20 * 36 = 43.2 before the character's speed factor.
float CTacticalCharacter::GetMoveSpeed() const {
  if (IsHeld()) return 0.0f;
  if (m_action) {
    const int32_t leaf = m_action->GetActiveLeaf().GetTypeCode();
    if (leaf != ActionType::kMove && leaf != ActionType::kGuard) return 0.0f;
  }
  const float speed = kSpeedTable[std::clamp(m_stance, 0, 3)][std::clamp(m_gait, 0, 5)] * 36.0f;
  // Gait 2 ignores the speed factor, so its speed depends on the stance alone.
  if (m_gait == 2) return speed;
  return speed * m_character->GetDerivedAttribute(CWorldCharacter::kDerivedSpeedFactor, nullptr);
}

float CTacticalCharacter::GetMoveRate() const {
  // The immobile column of the speed table is 0, so this gait gets its own rate.
  if (m_gait == kGaitImmobile) return 100.0f;
  return kSpeedTable[std::clamp(m_stance, 0, 3)][std::clamp(m_gait, 0, 5)] * 100.0f;
}

bool CTacticalCharacter::GetDesiredVelocity(CMatVector3& out) const {
  if (!m_agent) return false;
  out = m_agent->GetDesiredVelocity();
  return true;
}

int32_t CTacticalCharacter::GetHeldWeaponKind() const {
  const CItemWeaponData* weapon = m_character->GetInventory().GetWeapon();
  // 4 stands for empty hands; RunAction tests m_armament against the same value.
  return weapon != nullptr ? weapon->weaponClass : 4;
}

void CTacticalCharacter::SetTargetHeading(float angle) { m_targetHeading = WrapAngle(angle); }

// The ground position keeps its old value until the next Update works it out again.
void CTacticalCharacter::SetPosition(const CMatVector3& point) {
  if (m_agent) m_agent->SetPosition(point);
  m_position = point;
}

void CTacticalCharacter::SetHeading(float angle) {
  m_heading = WrapAngle(angle);
  // Setting the target as well stops the next Update from turning the character back.
  // SetTargetHeading alone turns it gradually.
  m_targetHeading = m_heading;
}

// The same action may be entered twice, and RemoveHolder takes out one entry at a time, so each
// add needs its own remove. The character stays held until the list is empty.
void CTacticalCharacter::AddHolder(const CPlayerAction* action) { m_holders.push_back(action); }

void CTacticalCharacter::RemoveHolder(const CPlayerAction* action) {
  auto found = std::find(m_holders.begin(), m_holders.end(), action);
  if (found != m_holders.end()) m_holders.erase(found);
}

void CTacticalCharacter::RemoveHoldersOf(const CPlayer* holder) {
  // This calls into the stored actions, so it must run before they are destroyed.
  std::erase_if(m_holders, [holder](const CPlayerAction* action) { return action->GetPlayer() == holder; });
}

void CTacticalCharacter::SetState(int32_t state) {
  // Repeating the current state does nothing, so UpdateState can set it on each update without
  // restarting the idle animation.
  if (state == m_state) return;
  m_state = state;
  for (CPlayerListener* listener : m_listeners) listener->SetIdleAnimation(state);
}

void CTacticalCharacter::AddListener(CPlayerListener* listener) {
  if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) return;
  m_listeners.push_back(listener);
  // A listener that joins late is told the present armament, stance and place at once, since the
  // first two are not repeated by Update.
  listener->OnArmamentChanged(m_armament, -1, -1, true);
  listener->OnStanceChanged(m_stance, true);
  listener->OnPlaced(m_position, CMatVector3(), m_heading, m_targetHeading, m_gait);
}

void CTacticalCharacter::RecordImpact(const CMatVector3& vector, int32_t kind) {
  const auto lengthSquared = [](const CMatVector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; };
  // Comparing squared lengths is enough: (3, 0, 4) gives 25 and beats (0, 4, 0) with 16. On a tie
  // the earlier impact stays. Update clears the record, so only impacts since the last update
  // compete.
  if (lengthSquared(vector) > lengthSquared(m_impact)) {
    m_impact = vector;
    m_impactKind = kind;
  }
}

void CTacticalCharacter::AddAttacker(int32_t attackerId) {
  const auto id = static_cast<uint32_t>(attackerId);
  // Each id is kept once, so an attacker who hits several times still gets a single share in
  // OnKilled.
  if (std::find(m_attackers.begin(), m_attackers.end(), id) == m_attackers.end()) m_attackers.push_back(id);
}

void CTacticalCharacter::ApplyEffect(int32_t kind, int32_t attackerId, float amount) {
  if (kind == 0) {
    // Knock-outs do not add up: with 5 left, a new one of 3 leaves 5.
    m_knockoutTime = std::max(m_knockoutTime, amount);
  } else if (kind == 1) {
    m_character->EnterGas(amount);
  }
  AddAttacker(attackerId);
}

void CTacticalCharacter::TellHealth() {
  // The clamp comes before the cast, because a negative health would turn into a huge unsigned
  // number.
  const auto health = static_cast<uint32_t>(std::max(0, RoundHalfUp(m_character->GetHealth())));
  const auto maximum = static_cast<uint32_t>(std::max(0, m_character->GetPoolMaximum(0)));
  for (CPlayerListener* listener : m_listeners) listener->OnHealthChanged(health, maximum);
}

void CTacticalCharacter::PostDamageEvents(uint32_t flags) {
  const auto post = [this](int32_t kind) {
    auto event = std::make_unique<CCharacterEvent>();
    event->InitAt(kind, m_groundPosition, kEventDelay);
    m_character->GetEventQueue().Post(std::move(event));
  };
  // Kind 0 goes out for any report, and one more event follows for each flag set. Kind 4 is left
  // out here because OnKilled posts it.
  post(0);
  if ((flags & CWorldCharacter::kFlagWounded) != 0) post(1);
  if ((flags & CWorldCharacter::kFlagBleeding) != 0) post(2);
  if ((flags & CWorldCharacter::kFlagDowned) != 0) post(3);
  if ((flags & 32u) != 0) post(5);
}

void CTacticalCharacter::NotifyDamage(int32_t amount, uint32_t flags) {
  if (amount == 0 && flags == 0) return;
  for (CPlayerListener* listener : m_listeners) listener->OnDamaged(amount, flags);
  TellHealth();
  PostDamageEvents(flags);
}

void CTacticalCharacter::Heal(int32_t amount) {
  m_character->Heal(static_cast<uint32_t>(std::max(0, amount)));
  // Listeners hear nothing of an empty or negative heal.
  if (amount <= 0) return;
  for (CPlayerListener* listener : m_listeners) listener->OnHealed(amount, 0);
  TellHealth();
}

// Applies the hit to the campaign record, then staggers, records the attacker and reports. A hit
// that kills only leaves the dead flag set; OnKilled follows from the next Update, which still has
// the recorded impact to pass on.
void CTacticalCharacter::ApplyHit(CCombat& combat, uint32_t zone, uint32_t& damage, uint32_t& flags, float strength,
                                  int32_t attackerId, bool notify, int32_t source) {
  m_character->TakeDamage(zone, damage, flags, strength, source);
  if (m_action) {
    // A running action handles the stagger itself and is not replaced; only an idle character gets
    // a stagger action of its own.
    m_action->GetActiveLeaf().Stagger(&m_character->GetEventQueue());
  } else {
    m_action = std::make_unique<CPlayerActionStagger>(&combat, this);
  }
  // An id of -1 means no attacker, and a hit without damage earns no share of the experience.
  if (attackerId != -1 && damage > 0) AddAttacker(attackerId);
  if (notify) NotifyDamage(static_cast<int32_t>(damage), flags);
  const bool dead = (m_character->GetFlags() & CWorldCharacter::kFlagDead) != 0;
  if (!dead && source == 0) AddStimulus(kStimulusHurt, 1.0f);
  // The total sums up over the level and is saved, so the achievement can be reached across a
  // reload.
  m_damageTaken += damage;
  if (m_damageTaken >= kDamageAchievementTotal && !dead && m_character->GetSide() == 0 &&
      combat.GetStatistics() != nullptr) {
    combat.GetStatistics()->UnlockAchievement(kDamageAchievement);
  }
  if (const CCombatServices* services = GetCombatServices(&combat); services != nullptr && services->hits != nullptr) {
    services->hits->OnCharacterHit(*this, attackerId, damage, source);
  }
}

// Settles a death in order: the action is interrupted, experience is shared, items are dropped,
// and then the listeners are told and the agent is released.
void CTacticalCharacter::OnKilled(const CMatVector3& impact, int32_t kind, CCombat& combat) {
  combat.AddName(m_character->GetDefinition().name);
  TryInterruptAction(3);

  std::vector<CTacticalCharacter*> sharers;
  for (uint32_t id : m_attackers) {
    auto* attacker = dynamic_cast<CTacticalCharacter*>(combat.GetPlayerById(static_cast<int32_t>(id)));
    // Only attackers still in the level and on the player's side share the reward.
    if (attacker != nullptr && attacker->GetWorldCharacter().GetSide() == 0) sharers.push_back(attacker);
  }
  if (!sharers.empty()) {
    // The division drops the remainder: 100 points among three attackers give 33 each. The check
    // for an empty list also prevents a division by zero.
    const int32_t share = m_character->GetDefinition().xpForKilling / static_cast<int32_t>(sharers.size());
    for (CTacticalCharacter* attacker : sharers) {
      CWorldCharacter& rewarded = attacker->GetWorldCharacter();
      CTrackerExperienceSink sink(combat, rewarded);
      rewarded.GetExperience().AwardExperience(share, rewarded, sink);
    }
  }
  m_attackers.clear();

  auto death = std::make_unique<CCharacterEvent>();
  death->Init(kEventDeath, kEventDelay);
  combat.GetEventTracker().PostCharacterEvent(combat, *m_character, std::move(death));

  std::vector<CItemSlot> drops;
  const bool playerSide = m_character->GetSide() == 0;
  // The player's side drops its whole inventory, while the others drop loot by chance.
  if (playerSide) {
    m_character->GetInventory().DropAll(drops);
  } else {
    m_character->GetInventory().DropLoot(drops, combat.GetRandom(), kDropChance);
  }
  if (combat.GetRandom().NextFloat() > 0.5f) {
    CItemSlot money;
    money.itemIndex = kDropItem;
    // The amount is a multiple of 12, and this stack is added whichever way the other drops were
    // chosen.
    money.amount = static_cast<int16_t>(12 * combat.GetRandom().NextRange(1, 5));
    money.condition = 0;
    money.usesLeft = 0;
    drops.push_back(money);
  }
  if (!drops.empty()) combat.DropItems(playerSide, playerSide, m_groundPosition, drops);

  // Listeners are told while the agent still exists. Clearing the active flag afterwards makes
  // Update return early, so the death is not handled again.
  for (CPlayerListener* listener : m_listeners) listener->OnDeath(impact, kind);
  m_agent.reset();
  m_flags &= ~kStateActive;
}

void CTacticalCharacter::UpdateCondition(float dt) {
  const int32_t before = RoundHalfUp(m_character->GetHealth());
  const uint32_t flagsBefore = m_character->GetFlags();
  int32_t activity = ActionType::kActionNone;
  if (m_action) activity = m_action->GetActiveLeaf().GetTypeCode();
  // Uses the gait of the previous update, because UpdateGait runs later in the frame.
  m_character->TacticalUpdate(dt, activity, m_gait);
  m_knockoutTime = std::max(0.0f, m_knockoutTime - dt);
  const int32_t after = RoundHalfUp(m_character->GetHealth());
  // Only a change in rounded health is reported: 14.6 to 14.4 counts as 15 to 14, a loss of 1,
  // while 14.4 to 13.6 reports nothing. The mask passes on only the flags that are new in this
  // update.
  if (before != after) NotifyDamage(before - after, m_character->GetFlags() & ~flagsBefore);
}

// The first condition that holds wins: downed, knocked out, alert state 1, side 5 on high alert,
// then the default. State 0, 1 or 2 returns by itself once the stronger conditions end.
void CTacticalCharacter::UpdateState() {
  const uint32_t flags = m_character->GetFlags();
  // A character struck down while climbing falls off the ladder.
  const bool climbing = m_action && m_action->GetActiveLeaf().GetTypeCode() == ActionType::kClimb;
  if ((flags & CWorldCharacter::kFlagDowned) != 0) {
    // The fall has already been started; going on would interrupt it and begin it again.
    if (m_state == kStateLocked) return;
    // The climbing test had to come first, as a successful interrupt destroys the action it looks
    // at. If the action refuses, the state stays and the next update tries again.
    if (TryInterruptAction(2)) {
      if (climbing) {
        m_action = std::make_unique<CPlayerActionDyingFallLadder>(m_combat, this);
      } else {
        m_action = std::make_unique<CPlayerActionDyingFallForward>(m_combat, this);
      }
      SetState(kStateLocked);
    }
  } else if (m_knockoutTime > 0.0f) {
    // This repeats while the knock-out lasts, so an action of priority 1 or lower that was set
    // meanwhile is dropped too.
    if (TryInterruptAction(1)) {
      if (climbing) m_action = std::make_unique<CPlayerActionDyingFallLadder>(m_combat, this);
      SetState(kStateBusy);
    }
  } else if (m_alertState == 1) {
    SetState(1);
  } else if (m_character->GetSide() == 5 && m_alertState >= 5) {
    SetState(2);
  } else {
    SetState(0);
  }
}

// An active facing target goes before the direction of movement. If neither gives a heading, the
// old target heading stays.
void CTacticalCharacter::UpdateFacing() {
  bool faced = false;
  if (m_facingTarget != -1) {
    const auto* target = dynamic_cast<const CTacticalCharacter*>(m_combat->GetPlayerById(m_facingTarget));
    if (target != nullptr && target->IsActive()) {
      const float dx = target->m_groundPosition.x - m_groundPosition.x;
      const float dz = target->m_groundPosition.z - m_groundPosition.z;
      if (std::sqrt(dx * dx + dz * dz) > kTinyMagnitude) SetTargetHeading(std::atan2(dz, dx));
      // Set even when both stand on the same spot: there the direction is undefined and the
      // heading is kept, but movement must not take over.
      faced = true;
    }
  }
  if (!faced && m_agent) {
    const CMatVector3 velocity = m_agent->GetVelocity();
    // Below this speed the direction of the velocity is ignored, so slow drifting does not turn
    // the character.
    if (std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) > 5.0f) {
      SetTargetHeading(std::atan2(velocity.z, velocity.x));
    }
  }
}

// Derives the gait from the running move action, then lets stronger conditions override it in
// turn. A move that is still waiting to start counts as standing.
void CTacticalCharacter::UpdateGait() {
  int32_t gait = kGaitStanding;
  const CPlayerAction* leaf = m_action ? &m_action->GetActiveLeaf() : nullptr;
  if (leaf != nullptr && leaf->GetTypeCode() == ActionType::kMove && !leaf->IsPendingStart()) {
    // Wounds or a rounded health below 15 force gait 3, whatever variant the move asked for.
    if ((m_character->GetFlags() & CWorldCharacter::kFlagWounded) != 0 || RoundHalfUp(m_character->GetHealth()) < 15) {
      gait = 3;
    } else {
      gait = leaf->GetVariant();
      if (m_stance == kStanceAiming || m_stance == kStanceDucked) gait = 1;
    }
    if (m_character->GetEnergy() < kTinyMagnitude && gait != 1) {
      gait = 1;
      m_character->GetEventQueue().Post(kEventExhausted, -1, kEventDelay);
    }
  }
  // Tested last so that it overrides any gait chosen above.
  if ((leaf != nullptr && leaf->GetTypeCode() == ActionType::kAccessLadder) || m_knockoutTime > 0.0f ||
      (m_character->GetFlags() & CWorldCharacter::kFlagDowned) != 0 || IsHeld()) {
    gait = kGaitImmobile;
  }
  gait = std::clamp(gait, 0, 5);
  if (gait == m_gait) return;
  // GetMoveSpeed and GetMoveRate read m_gait, so it must be set before the agent is given new
  // values.
  m_gait = gait;
  if (m_agent) m_agent->SetMoveParameters(GetMoveSpeed(), GetMoveRate());
}

void CTacticalCharacter::RunAction(float dt) {
  if (m_action) {
    const int32_t result = m_action->Run(dt, &m_character->GetEventQueue(), m_listeners);
    // Done and failed are treated alike. The return below leaves the idle handling to the next
    // update at the earliest.
    if (result != ActionResult::kRunning) SetAction(nullptr);
    return;
  }
  const bool armed = m_character->GetInventory().GetWeapon() != nullptr;
  if (m_armament == 4 && (m_state == 0 || m_state == 1) && armed) {
    // Empty hands take up the weapon of the first body slot, in time.
    m_action = std::make_unique<CPlayerActionChangeArmament>(m_combat, this, GetHeldWeaponKind());
    m_commandKind = kCommandChangeArmament;
  }
  // 31 is the value the command kind starts with; while it stands and no action ran, the listeners
  // are asked for an idle animation.
  if (m_commandKind == 31) {
    for (CPlayerListener* listener : m_listeners) listener->PlayIdleAnimation();
  }
}

void CTacticalCharacter::UpdateCamouflage(const CCombat& combat) {
  // Night camouflage hides anywhere; the ground's own kind only where the
  // strategic map has ground under the character.
  if (m_character->GetSide() != 0) {
    SetConcealmentModifier(0.0f);
    SetBaseValue(0.0f);
    return;
  }
  const CWorldCharacterInventory& inventory = m_character->GetInventory();
  // Clothing values are percentages: 40 becomes 0.4.
  SetConcealmentModifier(static_cast<float>(inventory.GetCamouflage(0)) * 0.01f);
  const int32_t area = combat.GetMapAreaAt(m_groundPosition);
  // Areas from 7 up have no entry in the table and count as no matching ground, which gives a base
  // value of 0.
  const int32_t kind = area < 7 ? CWorldCharacterInventory::kAreaCamouflage[area] : -1;
  SetBaseValue(kind >= 0 ? static_cast<float>(inventory.GetCamouflage(kind)) * 0.01f : 0.0f);
}

// The order matters: position and body points come first, then condition and state, the check for
// death, and only for the living the turning, the action and the gait. Listeners are told last, so
// they get the finished values.
void CTacticalCharacter::Update(float dt, CCombat& combat) {
  m_combat = &combat;
  CEventRelay relay(m_listeners);
  CCharacterEventListener* relays[] = {&relay};
  if (m_lights != nullptr && m_character->GetSide() == 0) GetVisibility(*m_lights, *this);
  m_character->GetEventQueue().Update(dt, relays);
  if ((m_character->GetFlags() & (CWorldCharacter::kFlagDead | CWorldCharacter::kFlagDowned)) == 0) {
    m_sensor->Update(dt, MakePose(), combat);
  }
  CPerceptionAttractor::Update(dt);
  if (m_agent) {
    m_position = m_agent->GetPosition();
    // An agent outside its normal state keeps its own height, and no ground rays are cast.
    m_groundPosition = m_agent->GetState() != 0 ? m_position : GroundPointBelow(m_rays, m_position);
  } else {
    // Without an agent the body lies where its ragdoll is.
    if (m_bodyPoints.IsCaptured(2)) m_position = m_bodyPoints.GetPoint(2);
    m_groundPosition = m_position;
  }
  m_bodyPoints.SetStance(m_stance);
  m_bodyPoints.Update(MakeBodyTransform());
  // The body points above are updated even for a dead character, so they go on following its
  // ragdoll.
  if ((m_flags & kStateActive) == 0) return;

  UpdateCondition(dt);
  UpdateState();
  if (m_agent) {
    // A locked character's agent is taken off the mesh, and put back once the state is no longer
    // locked.
    if (m_state == kStateLocked && m_agent->GetMode() == 0) {
      m_agent->SetMode(2);
    } else if (m_state != kStateLocked && m_agent->GetMode() == 2) {
      m_agent->SetMode(0);
    }
  }
  // Tested after UpdateCondition, which can itself bring about the death, and before the impact is
  // cleared, because OnKilled passes it on.
  if ((m_character->GetFlags() & CWorldCharacter::kFlagDead) != 0) {
    OnKilled(m_impact, m_impactKind, combat);
    return;
  }
  m_impact = CMatVector3();
  m_impactKind = 1;
  UpdateFacing();
  // The table holds turns per second: standing still upright is 0.8, so 0.1 s allows 0.8 * 2 * pi
  // * 0.1, about 0.50 radians.
  const float step =
      kTurnTable[std::clamp(m_stance, 0, 3)][std::clamp(m_gait, 0, 5)] * 2.0f * std::numbers::pi_v<float> * dt;
  const float difference = WrapAngle(m_heading - m_targetHeading);
  // A remainder no larger than the step lands exactly on the target, so the heading cannot swing
  // back and forth around it.
  if (std::fabs(difference) <= step) {
    m_heading = m_targetHeading;
  } else {
    m_heading = WrapAngle(m_heading + (difference < 0.0f ? step : -step));
  }
  m_makeWay.Update(dt, *this, combat);
  UpdateCamouflage(combat);
  RunAction(dt);
  // Runs after the action, so that a move which has just started or ended already shows in the
  // gait.
  UpdateGait();
  const CMatVector3 velocity = m_agent ? m_agent->GetVelocity() : CMatVector3();
  for (CPlayerListener* listener : m_listeners) {
    listener->OnPlaced(m_groundPosition, velocity, m_heading, m_targetHeading, m_gait);
  }
}

// Reads everything into locals and sets the members only after all checks pass, so a bad record
// leaves the character as it was. The order of reads must match SaveBody.
bool CTacticalCharacter::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  uint32_t stance = 0;
  uint32_t alert = 0;
  uint32_t state = 0;
  uint32_t gait = 0;
  uint32_t damageTaken = 0;
  bool scope = false;
  uint32_t flags = 0;
  StreamReadU32(stream, stance);
  StreamReadU32(stream, alert);
  StreamReadU32(stream, state);
  // Read only to keep the stream in step. The value is not restored, since UpdateGait derives the
  // gait again.
  StreamReadU32(stream, gait);
  // Version 1 records have no damage total, so it stays 0.
  if (version >= 2) StreamReadU32(stream, damageTaken);
  StreamReadBool(stream, scope);
  StreamReadU32(stream, flags);
  if (stream.HasFailed()) return false;
  // Saved values outside their ranges would index the tables.
  if (stance > 3 || alert > 8 || state > 4) return false;

  const auto readIds = [&stream](std::vector<uint32_t>& ids) {
    uint32_t count = 0;
    // The count is checked before the resize, so a damaged record cannot ask for a huge
    // allocation.
    if (!BaseStreamDetail::ReadStoredCount(stream, 4, count) || count > kMaxSavedIds) return false;
    ids.resize(count);
    for (uint32_t& id : ids) StreamReadU32(stream, id);
    return !stream.HasFailed();
  };
  std::vector<uint32_t> attackers;
  std::vector<uint32_t> charges;
  if (!readIds(attackers) || !readIds(charges)) return false;
  std::vector<CPlayerMakeWay::ApproachEntry> approaches;
  // Older records hold no approaches and leave the list empty. Each entry takes 16 bytes: a
  // four-byte id and three four-byte floats.
  if (version >= 3) {
    uint32_t count = 0;
    if (!BaseStreamDetail::ReadStoredCount(stream, 16, count) || count > kMaxSavedIds) return false;
    approaches.resize(count);
    for (CPlayerMakeWay::ApproachEntry& entry : approaches) {
      StreamReadU32(stream, entry.characterId);
      StreamReadF32(stream, entry.direction.x);
      StreamReadF32(stream, entry.direction.y);
      StreamReadF32(stream, entry.direction.z);
    }
    if (stream.HasFailed()) return false;
  }
  m_stance = static_cast<int32_t>(stance);
  m_alertState = static_cast<int32_t>(alert);
  m_state = static_cast<int32_t>(state);
  m_damageTaken = damageTaken;
  m_scope = scope;
  m_flags = flags;
  m_attackers.swap(attackers);
  m_plantedCharges.swap(charges);
  // AddApproach adds to what is there, so the old entries have to go first.
  m_makeWay.ClearApproaches();
  for (const CPlayerMakeWay::ApproachEntry& entry : approaches)
    m_makeWay.AddApproach(entry.characterId, entry.direction);
  return true;
}

// Writes the newest layout, with the damage total and the approaches. Position, heading, armament,
// the running action and the knock-out time are not part of it; the constructor sets up the first
// three.
bool CTacticalCharacter::SaveBody(CBaseStreamOut& stream) {
  StreamWriteU32(stream, static_cast<uint32_t>(m_stance));
  StreamWriteU32(stream, static_cast<uint32_t>(m_alertState));
  StreamWriteU32(stream, static_cast<uint32_t>(m_state));
  StreamWriteU32(stream, static_cast<uint32_t>(m_gait));
  StreamWriteU32(stream, m_damageTaken);
  StreamWriteBool(stream, m_scope);
  StreamWriteU32(stream, m_flags);
  // Attackers come before charges, and LoadBody tells the two lists apart only by this order.
  for (const std::vector<uint32_t>* ids : {&m_attackers, &m_plantedCharges}) {
    StreamWriteU32(stream, static_cast<uint32_t>(ids->size()));
    for (uint32_t id : *ids) StreamWriteU32(stream, id);
  }
  const auto& approaches = m_makeWay.GetApproaches();
  StreamWriteU32(stream, static_cast<uint32_t>(approaches.size()));
  for (const CPlayerMakeWay::ApproachEntry& entry : approaches) {
    StreamWriteU32(stream, entry.characterId);
    StreamWriteF32(stream, entry.direction.x);
    StreamWriteF32(stream, entry.direction.y);
    StreamWriteF32(stream, entry.direction.z);
  }
  return true;
}

}  // namespace Logic::KS
