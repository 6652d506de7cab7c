/*
 * Runs one computer-controlled character: sightings flow into its knowledge, the brain turns
 * knowledge into a current behaviour, and the queue base class carries out commands. Reveal orders
 * and making way are handled on every active frame, while the brain thinks only when the timer
 * fires, straight after the knowledge has absorbed the latest records. The remaining methods are
 * the brain's view of the character, the combat, the army and the level services, with a fallback
 * answer where the army or the services are null.
 */
#include "rules/ai/player_control_ai.h"

#include <utility>

#include "code_shared/base/random.h"
#include "rules/ai/ai_army.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/ai_level_services.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/tactical/player_make_way.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

constexpr int32_t kPresenceStimulus = 3;
constexpr int32_t kDoorActionType = 20;
constexpr int32_t kHostile = 2;
constexpr int32_t kCivilianTypeNumber = 4;
constexpr float kFullMagazine = 0.999f;
constexpr int32_t kBurstFireMode = 1;
constexpr float kEventDelay = 0.2f;

// The knowledge of a character for which the level made none: it knows
// nothing, so its brain stays unalerted.
class CEmptyKnowledge : public CAIKnowledgeView {
 public:
  int32_t GetKindAgeCount() const override { return 0; }
  // A very large age makes each kind read as something that happened long ago, not just now.
  float GetKindAge(int32_t) const override { return 1.0e6f; }
  int32_t GetKnownPlayerCount() const override { return 0; }
  // The count is 0, so a loop over the known players never gets here; the member only gives the
  // reference something that lives as long as the view.
  const CAIKnownPlayer& GetKnownPlayer(int32_t) const override { return m_none; }
  int32_t GetKnownItemCount() const override { return 0; }
  const CAIKnownItem& GetKnownItem(int32_t) const override { return m_noItem; }
  int32_t GetItemKindAlertLevel(int32_t) const override { return 1; }
  const CAIKnownPlayer* GetBestByRecency() const override { return nullptr; }
  void Update(float, CCombat&) override {}
  void Absorb(CCombat&) override {}

 private:
  CAIKnownPlayer m_none;
  CAIKnownItem m_noItem;
};

}  // namespace

// With slowness 2 and a draw of 0.5 the next interval is 2 * 0.5 + 0.3 = 1.3 s. Time overshot in
// the last frame is dropped, not taken off the new interval.
bool CThinkTimer::Advance(float dt, float slowness, CBaseRandom& random) {
  // Caps a long draw or a value set through GetThinkTimer, so that no more than 10 s remain from
  // here.
  if (Remaining > kMaxRemaining) Remaining = kMaxRemaining;
  Remaining -= dt;
  if (Remaining > 0.0f) return false;
  // Must be saved before the new draw overwrites Interval, since the brain is told the length of
  // the interval that has just ended.
  LastInterval = Interval;
  Interval = Remaining = slowness * random.NextFloat() + kMinInterval;
  return true;
}

CPlayerControlAI::CPlayerControlAI(CTacticalCharacter* character, CCombat* combat, CAIArmy* army,
                                   CAILevelServices* services)
    : CPlayerControlQueue(character, combat, true), m_character(character), m_army(army), m_services(services) {
  if (m_services != nullptr) m_knowledge = m_services->CreateKnowledge(*character, *combat);
  // From here on m_knowledge is never null, which Update, ChooseBestTarget and GetKnowledge rely
  // on when they dereference it unchecked.
  if (!m_knowledge) m_knowledge = std::make_unique<CEmptyKnowledge>();
  // The first wait is drawn without the 0.3 s minimum, which spreads the first thoughts of
  // characters created together over different frames.
  m_timer.Interval = m_timer.Remaining = GetSlowness() * combat->GetRandom().NextFloat();
  m_timer.LastInterval = 0.0f;
}

CPlayerControlAI::~CPlayerControlAI() = default;

float CPlayerControlAI::GetSlowness() const {
  return m_character->GetWorldCharacter().GetDerivedAttribute(CWorldCharacter::kDerivedSlowness, nullptr);
}

void CPlayerControlAI::SetBrain(std::unique_ptr<CBrain> brain) {
  // A null brain leaves an already installed one in place.
  if (!brain) return;
  m_brain = std::move(brain);
  CWorldCharacter& character = m_character->GetWorldCharacter();
  // A computer character fires its rifle in bursts (fire mode 1).
  character.SetFireMode(kBurstFireMode);
  CWorldCharacterInventory& inventory = character.GetInventory();
  if (character.GetDefinition().side == kCivilianTypeNumber) {
    if (m_brain->GetInfo().Orders.Role == Role::kCivilian) {
      inventory.MoveToBag(0, -1);
    } else {
      inventory.EquipFirstWeapon();
    }
    SetCurrentBehaviour(BehaviourId::kChangeArmament, {CPlayerCommand::MakeChangeArmament()});
  } else if (inventory.GetWeapon() != nullptr && inventory.IsMagazineBelow(kFullMagazine)) {
    const float wait = GetCombat().GetRandom().NextFloat();
    SetCurrentBehaviour(BehaviourId::kReload, {CPlayerCommand::MakeWait(wait), CPlayerCommand::MakeReload()});
  }
}

// Replaces the current behaviour outright. Priority 5 lies above the limit of 4 that MakeWay
// tests, so a character is not made to step aside while this behaviour is current.
void CPlayerControlAI::SetCurrentBehaviour(int32_t id, std::initializer_list<CPlayerCommand> commands) {
  if (!m_brain) return;
  CBehaviour behaviour = m_brain->GetInfo().MakeBehaviour(id);
  behaviour.Commands.assign(commands.begin(), commands.end());
  behaviour.Priority = 5;
  m_brain->GetInfo().Current = std::move(behaviour);
}

void CPlayerControlAI::Update(float dt, CCombat& combat) {
  // An inactive character is frozen as a whole: its reveal orders do not run down, its timer
  // stands still and its queue is not worked.
  if (!m_character->IsActive()) return;
  m_character->AddStimulus(kPresenceStimulus, 1.0f);
  // A control whose role gives no brain (named characters) only runs its
  // queue: every brain step needs a brain.
  if (m_brain) WorkRevealOrders(dt, combat);
  m_knowledge->Update(dt, combat);
  if (m_brain) {
    // Runs every frame and not at the think rate, so a blocked character need not wait for the
    // timer, and before the brain, which then already finds the evasion as its current behaviour.
    MakeWay(combat);
    if (m_timer.Advance(dt, GetSlowness(), combat.GetRandom())) {
      // Absorb has to come before the brain's update, or the brain would decide on the knowledge
      // of its previous thought.
      m_knowledge->Absorb(combat);
      m_brain->Update(m_timer.LastInterval);
    }
  }
  CPlayerControlQueue::Update(dt, combat);
}

// Each entry maps a group id to the time its members stay revealed. The remaining time is tested
// before dt comes off, so an entry with less than dt left still reveals its group for this frame
// and is erased on the next call.
void CPlayerControlAI::WorkRevealOrders(float dt, CCombat& combat) {
  auto& reveal = m_brain->GetInfo().Orders.Reveal;
  for (auto entry = reveal.begin(); entry != reveal.end();) {
    if (entry->second <= kAIEpsilon) {
      // erase returns the following entry, so the loop must continue without advancing again.
      entry = reveal.erase(entry);
      continue;
    }
    std::vector<CPlayer*> members;
    combat.GetActiveGroupMembers(entry->first, members);
    // As if sensed, a sighting of nobody in particular: the knowledge takes
    // it in with the senses' other records at the next think.
    for (CPlayer* member : members) m_character->GetPerceptionSensor().NoticeCharacter(0, *member);
    entry->second -= dt;
    ++entry;
  }
}

// Looks at the last listed approach, decides which of the two characters gives way and, if it is
// this one, swaps the current behaviour for a short sidestep. Later calls skip that part while the
// sidestep is current, and clear the approaches once it has run out of commands.
void CPlayerControlAI::MakeWay(CCombat& combat) {
  CPlayerMakeWay& makeWay = m_character->GetMakeWay();
  CBrainInfo& info = m_brain->GetInfo();
  if (!makeWay.GetApproaches().empty() && info.Current.BehaviourId != BehaviourId::kEvadeOtherPlayer &&
      info.Current.Priority < 4) {
    // Taken by value, so it stays usable whatever the calls below do to the list.
    const CPlayerMakeWay::ApproachEntry entry = makeWay.GetApproaches().back();
    auto* requester = dynamic_cast<CTacticalPlayer*>(combat.GetPlayerById(static_cast<int32_t>(entry.characterId)));
    if (requester == nullptr) return;
    const int32_t ownSide = GetSide();
    const int32_t requesterSide = requester->GetWorldCharacter().GetSide();
    bool yield = true;
    // Nobody steps aside for an enemy. Between sides that are not hostile the lower side number
    // holds its ground: side 1 does not yield to side 3, but side 3 yields to side 1.
    if (GetSideRelation(ownSide, requesterSide) == kHostile) yield = false;
    if (ownSide < requesterSide) yield = false;
    CPlayerControlAI* other =
        m_army != nullptr ? m_army->GetAIControl(requester->GetWorldCharacter().GetId()) : nullptr;
    // Priorities are compared only between two brains of the same side. A requester without a
    // brain skips this block, so a character of its side gives way to it whatever it is doing.
    if (ownSide == requesterSide && other != nullptr && other->GetBrain() != nullptr) {
      const int32_t otherPriority = other->GetBrain()->GetInfo().Current.Priority;
      if (otherPriority < info.Current.Priority) {
        yield = false;
      } else if (otherPriority == info.Current.Priority) {
        // At equal priority a character busy with the door action stays put, unless the requester
        // is busy with it as well.
        if (m_character->GetActionTypeCode() == kDoorActionType && requester->GetActionTypeCode() != kDoorActionType) {
          yield = false;
        }
        // Of two characters walking into each other, the lower id yields.
        if (requester->GetMakeWay().HasApproachFrom(static_cast<uint32_t>(GetCharacterId())) &&
            requester->GetWorldCharacter().GetId() < GetCharacterId()) {
          // With ids 4 and 9 at equal priority, 9 leaves here while 4 fails this test and goes on
          // to yield, so the two do not both sidestep.
          return;
        }
      }
    }
    CMatVector3 place;
    // When no place is found nothing is changed and the approach stays unmarked, so a later frame
    // can try again.
    if (yield && FindStepAsidePosition(combat, m_character->GetPosition(), entry, place)) {
      makeWay.MarkApproachHandled(entry.characterId);
      info.ResetBehaviour();
      CBehaviour evade = info.MakeBehaviour(BehaviourId::kEvadeOtherPlayer);
      evade.Commands.push_back(CPlayerCommand::MakeGoto(place, 1, 1.5f));
      // Priority 4 fails the "below 4" test above, so a sidestep is not interrupted by the next
      // approach.
      evade.Priority = 4;
      info.Current = std::move(evade);
    }
    return;
  }
  // ClearIfEmpty is asked last because it can change the current behaviour; it must not touch one
  // that is no evasion or is still being carried out.
  if (m_character->IsReadyForCommand() && info.Current.BehaviourId == BehaviourId::kEvadeOtherPlayer &&
      info.Current.ClearIfEmpty()) {
    makeWay.ClearApproaches();
  }
}

CTacticalPlayer& CPlayerControlAI::GetPlayer() { return *m_character; }

int32_t CPlayerControlAI::GetCharacterId() const { return m_character->GetWorldCharacter().GetId(); }

CMatVector3 CPlayerControlAI::GetGroundPosition() const { return m_character->GetGroundPosition(); }

CBaseRandom& CPlayerControlAI::GetRandom() { return GetCombat().GetRandom(); }

int32_t CPlayerControlAI::GetSide() const { return m_character->GetWorldCharacter().GetSide(); }

int32_t CPlayerControlAI::GetSideRelation(int32_t first, int32_t second) const {
  // The qualified name picks the namespace function; unqualified, the call would find this method
  // and recurse without end.
  return Logic::KS::GetSideRelation(first, second);
}

int32_t CPlayerControlAI::GetAlertState() const { return m_character->GetAlertState(); }

void CPlayerControlAI::SetAlertState(int32_t state) { m_character->SetAlertState(state); }

void CPlayerControlAI::PostCharacterEvent(int32_t event) {
  m_character->GetWorldCharacter().GetEventQueue().Post(event, -1, kEventDelay);
}

// The result points at m_weapon, which the next call refills, so a caller must copy what it wants
// to keep across a weapon change. Null means no weapon.
const CBrainWeapon* CPlayerControlAI::GetWeapon() const {
  const CItemWeaponData* data = m_character->GetWorldCharacter().GetInventory().GetWeapon();
  if (data == nullptr) return nullptr;
  m_weapon.Class = data->weaponClass;
  m_weapon.BestRange = data->bestRange;
  for (int32_t stance = 0; stance < 4; ++stance) m_weapon.StanceValues[stance] = data->stanceFactor[stance];
  return &m_weapon;
}

float CPlayerControlAI::GetSightRange() const { return m_character->GetSightCone(false).range; }

bool CPlayerControlAI::ReadyGrenade() {
  CWorldCharacterInventory& inventory = m_character->GetWorldCharacter().GetInventory();
  // The order is a preference: kind 1 is tried first, and a higher kind is readied only when the
  // lower ones could not be.
  for (int32_t kind = 1; kind <= 4; ++kind) {
    if (inventory.ReadyItemOfKind(1, kind)) return true;
  }
  return false;
}

bool CPlayerControlAI::ReadyMedikit() { return m_character->GetWorldCharacter().GetInventory().ReadyItemOfKind(0, -1); }

// Without services the result is false and both outputs stay unset, so check the result before
// reading them.
bool CPlayerControlAI::GetBuildingState(const CBuildingTarget& building, int32_t& side, bool& hostilePresent) const {
  return m_services != nullptr && m_services->GetBuildingState(building, side, hostilePresent);
}

float CPlayerControlAI::TestLineOfSight(int32_t characterId) {
  return m_services != nullptr ? m_services->TestLineOfSight(*m_character, characterId) : 0.0f;
}

CAITargetChoice CPlayerControlAI::ChooseBestTarget(const CPlayerPose& pose, float distance, bool indirect) {
  if (m_services == nullptr) return CAITargetChoice();
  return m_services->ChooseBestTarget(*m_character, *m_knowledge, pose, distance, indirect);
}

// Appends to out without clearing it. The character itself and the downed or dead are left out,
// and so is a friend at exactly the radius.
void CPlayerControlAI::QueryFriendPositions(float radius, std::vector<CMatVector3>& out) {
  std::vector<CPlayer*> friends;
  GetCombat().GetPlayersByRelation(friends, GetSide(), 0);
  const CMatVector3 own = m_character->GetPosition();
  for (const CPlayer* other : friends) {
    if (other == m_character) continue;
    const uint32_t down = CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead;
    if ((other->GetWorldCharacter().GetFlags() & down) != 0) continue;
    if ((other->GetPosition() - own).Length() < radius) out.push_back(other->GetPosition());
  }
}

bool CPlayerControlAI::IsPositionFree(const CMatVector3& point, float radius) const {
  // Without an army there is nobody to ask about claimed places, so every position counts as free.
  return m_army == nullptr || m_army->IsPositionFree(GetCharacterId(), point, radius);
}

CGrid* CPlayerControlAI::GetGrid() { return m_services != nullptr ? m_services->GetGrid() : nullptr; }

CNavMesh* CPlayerControlAI::GetNavMesh() { return GetCombat().GetNavMesh(); }

int32_t CPlayerControlAI::GetMoveEntityType() const {
  const CWorldCharacter& character = m_character->GetWorldCharacter();
  return CTacticalCharacter::GetAgentSizeClass(character, character.GetDefinition().gender);
}

bool CPlayerControlAI::CanReach(const CMatVector3& point) const {
  return m_character->GetAgent() != nullptr && m_character->GetAgent()->CanReach(point);
}

}  // namespace Logic::KS
