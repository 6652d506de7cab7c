/*
 * Holds the player's mercenaries as one travelling group and keeps their positions, squad ids and
 * mutual relations in line with the membership. The squad moves by the shared squad code, and its
 * members are then placed where it stands. Sight and speed are derived from the members and the
 * player's locations by a separate call, so they stay as they were after a change of members until
 * that call is made. An emptied squad is reset and takes its place from the next mercenary to
 * join.
 */
#include "rules/campaign/world_object_player_squad.h"

#include <algorithm>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player.h"

namespace Logic::KS {

namespace world_object_player_squad_detail {

constexpr int32_t kRelationSquadMates = 2;
constexpr int32_t kRelationParted = 1;
constexpr int32_t kTraitFarSighted = 34;
constexpr int32_t kTraitFastWalker = 35;
constexpr int32_t kFunctionGasStation = 17;
constexpr float kSightScale = 0.01f * 120.0f;
constexpr float kEventDuration = 0.2f;

void SetBothWays(CWorldCharacter& a, CWorldCharacter& b, int32_t state) {
  a.SetRelationState(b, state);
  b.SetRelationState(a, state);
}

}  // namespace world_object_player_squad_detail

CWorldObjectPlayerSquad::CWorldObjectPlayerSquad(int32_t id, CWorldEventLog* eventLog, CWorldMap& map)
    : CWorldObjectSquad(kTypePlayerSquad, id, eventLog, map) {}

bool CWorldObjectPlayerSquad::AddMember(CWorldObjectPlayer& mercenary) {
  using namespace world_object_player_squad_detail;
  if (GetMemberCount() >= kMaxMembers) return false;
  if (!m_members.empty()) {
    // The move comes before JoinSquad, while a stationed mercenary still carries its count along;
    // JoinSquad then removes it at the squad's position. The mercenary must already be out of its
    // former squad's list, as MergeFrom arranges.
    mercenary.SetPosition(GetPosition());
  } else {
    SetPosition(mercenary.GetPosition());
    SetVisibility(1.0f);
  }
  mercenary.JoinSquad(GetId());
  m_members.push_back(&mercenary);
  for (CWorldObjectPlayer* member : m_members) {
    SetBothWays(member->GetCharacter(), mercenary.GetCharacter(), kRelationSquadMates);
  }
  return true;
}

bool CWorldObjectPlayerSquad::RemoveMember(CWorldObjectPlayer& mercenary) {
  using namespace world_object_player_squad_detail;
  const auto found = std::find(m_members.begin(), m_members.end(), &mercenary);
  if (found == m_members.end()) return false;
  // Relations to a dead member stay as they were.
  if (!mercenary.GetCharacter().HasFlags(CWorldCharacter::kFlagDead)) {
    for (CWorldObjectPlayer* member : m_members) {
      SetBothWays(member->GetCharacter(), mercenary.GetCharacter(), kRelationParted);
    }
  }
  m_members.erase(found);
  // The mercenary itself still holds the in-squad state and the squad id here; the caller has to
  // follow with JoinSquad or StopActivity.
  if (m_members.empty()) ResetEmpty();
  return true;
}

void CWorldObjectPlayerSquad::MergeFrom(CWorldObjectPlayerSquad& other) {
  // All or none: squads of 4 and 3 would make 7, so neither changes.
  if (&other == this || GetMemberCount() + other.GetMemberCount() > kMaxMembers) return;
  // A copy, because RemoveMember erases from the list that would otherwise be walked.
  const std::vector<CWorldObjectPlayer*> moving = other.m_members;
  for (CWorldObjectPlayer* member : moving) {
    other.RemoveMember(*member);
    AddMember(*member);
  }
}

bool CWorldObjectPlayerSquad::HasMemberNamed(const std::string& name) const {
  return std::any_of(m_members.begin(), m_members.end(),
                     [&name](const CWorldObjectPlayer* member) { return member->GetCharacter().GetName() == name; });
}

int32_t CWorldObjectPlayerSquad::GetAverageCamouflage(int32_t index) const {
  if (m_members.empty()) return 0;
  int64_t total = 0;
  for (const CWorldObjectPlayer* member : m_members) {
    total += member->GetCharacter().GetInventory().GetCamouflage(index);
  }
  // The fraction is dropped: 10 and 15 average to 12.
  return static_cast<int32_t>(total / static_cast<int64_t>(m_members.size()));
}

void CWorldObjectPlayerSquad::UpdateSpeedAndSight() {
  using namespace world_object_player_squad_detail;
  float sight = 0.0f;
  bool fastWalker = false;
  for (const CWorldObjectPlayer* member : m_members) {
    const CWorldCharacter& character = member->GetCharacter();
    // A wound penalty greater than the attribute counts as zero perception, not as a negative
    // sight.
    const int32_t perception = std::max(0, character.GetAttribute(CWorldCharacter::kPerception) -
                                               character.GetWoundPenalty(CWorldCharacter::kPerception));
    float memberSight = static_cast<float>(perception) * kSightScale;
    if (character.HasTrait(kTraitFarSighted)) memberSight *= 1.2f;
    // The best eyes in the squad decide; an empty squad ends with no sight.
    sight = std::max(sight, memberSight);
    fastWalker = fastWalker || character.HasTrait(kTraitFastWalker);
  }
  GetPerception()->SetSightRadius(sight);
  // Starts from the base speed each time, so repeated calls do not pile up bonuses. Both bonuses
  // are shares of that base: together they give 1.35 times the start speed. One fast walker is
  // enough, and further gas stations add nothing.
  float speed = kStartSpeed;
  if (GetMap().GetLocations().CountLocations(0, kFunctionGasStation) > 0) speed += kStartSpeed * 0.25f;
  if (fastWalker) speed += kStartSpeed * 0.1f;
  SetSpeed(speed);
}

void CWorldObjectPlayerSquad::Update(float seconds) {
  using namespace world_object_player_squad_detail;
  m_updated = 1;
  CWorldObjectSquad::Update(seconds);
  // Members are in the squad state, so this copies the position without touching stationed counts.
  for (CWorldObjectPlayer* member : m_members) member->SetPosition(GetPosition());
  // Compares with the state at the end of the last update, so the event is posted once per
  // finished journey. Reaching a destination object gives the arrived state instead and posts
  // nothing here.
  if (m_previousState == kStateTravelling && GetState() == kStateIdle && !m_members.empty()) {
    m_members.front()->GetCharacter().GetEventQueue().Post(kEventRouteDone, 0, kEventDuration);
  }
  m_previousState = GetState();
}

}  // namespace Logic::KS
