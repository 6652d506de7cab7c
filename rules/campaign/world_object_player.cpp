/*
 * Runs a mercenary's duty minute by minute and keeps the stationed counts of locations in step
 * with it. MinuteUpdate refreshes the character and the service days, then acts on the state: a
 * doctor gathers an hour and treats patients, a patient waits until it is no longer wounded, a new
 * hire waits for noon and joins a squad. A mercenary counts as stationed where it stands unless it
 * is in a squad, so changes of position and state have to go through the methods that adjust the
 * count. One timer serves several states: hiring time while arriving, time worked for a doctor,
 * time waited for a patient.
 */
#include "rules/campaign/world_object_player.h"

#include <array>
#include <limits>

#include "code_shared/base/stream_in.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace Logic::KS {

namespace world_object_player_detail {

constexpr int32_t kStatServiceDays = 36;
constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kNoon = 43200;
constexpr uint32_t kArrivalWait = 12 * 3600;
constexpr float kJoinDistance = 10.0f;
constexpr uint32_t kDoctorHour = 3600;
// In seconds: 43200, or twelve hours of waiting.
constexpr uint32_t kTreatmentDue = 720 * 60;
constexpr int32_t kHandSlot = 1;
constexpr int32_t kMedicalKit = 0;
constexpr int32_t kFieldKitType = 3;
constexpr int32_t kActionHealing = 0;
constexpr float kHealingValue = 50.0f;

bool IsFieldKit(const CItemUsesData* item) {
  return item != nullptr && item->itemKind == kMedicalKit && item->subType == kFieldKitType;
}

}  // namespace world_object_player_detail

CWorldObjectPlayer::CWorldObjectPlayer(int32_t id, CWorldCharacter& character, CWorldEventLog* eventLog, CWorldMap& map,
                                       CGameTime time)
    : CWorldObject(kTypeMercenary, id, eventLog), m_character(character), m_map(map), m_serviceStart(time),
      m_timer(time) {
  SetSide(character.GetSide());
}

// Works on the location under the current position, so callers that also move the mercenary must
// mind the order. Outside any location nothing is counted.
void CWorldObjectPlayer::ChangeStationedCount(int32_t delta) const {
  if (CWorldObjectLocation* location = m_map.GetLocations().GetLocationAt(GetPosition())) {
    location->AddStationed(delta);
  }
}

void CWorldObjectPlayer::SetPosition(const CMatVector2& point) {
  if (m_state != kStateInSquad) {
    // The old location is looked up from the position still held, so this must run before the base
    // class stores the new point.
    ChangeStationedCount(-1);
    if (CWorldObjectLocation* location = m_map.GetLocations().GetLocationAt(point)) location->AddStationed(1);
  }
  CWorldObject::SetPosition(point);
}

void CWorldObjectPlayer::StopActivity() {
  // A squad member was not counted at its location, so it is added now; in the other states it is
  // counted already and adding it would count it twice.
  if (m_state == kStateInSquad) ChangeStationedCount(1);
  m_state = kStateStaying;
  m_squadId = -1;
  m_timer = CGameTime(0);
}

void CWorldObjectPlayer::JoinSquad(int32_t squadId) {
  // Brings the mercenary to the counted state first, so that the subtraction below is right from
  // every state. Coming from another squad, the count goes up by one and down by one and ends
  // unchanged.
  StopActivity();
  ChangeStationedCount(-1);
  m_state = kStateInSquad;
  m_squadId = squadId;
}

void CWorldObjectPlayer::MinuteUpdate(CGameTime now, CWorldTroopManager& troops) {
  using namespace world_object_player_detail;
  const CWorldObjectPlayerSquad* squad = m_state == kStateInSquad ? troops.GetPlayerSquad(m_squadId) : nullptr;
  const bool travelling = squad != nullptr && squad->GetState() == CWorldObjectSquad::kStateTravelling;
  m_character.MinuteUpdate(travelling);
  const uint32_t a = now.GetSeconds();
  const uint32_t b = m_serviceStart.GetSeconds();
  // The larger time is the minuend because the unsigned difference would wrap if the clock stood
  // before the service start. Part days are dropped: 36 hours give 1 day.
  const auto serviceDays = static_cast<int32_t>((a > b ? a - b : b - a) / kSecondsPerDay);
  m_character.GetStatistics().SetCounter(kStatServiceDays, serviceDays);
  // Nothing in this class clears the flag again, even when contract days are added later.
  if (serviceDays >= m_contractDays) m_contractEnded = 1;
  switch (m_state) {
    case kStateDoctor: {
      const CItemUsesData* kit = m_character.GetInventory().GetHandItem();
      // The kit is checked every minute, so a doctor who loses it or no longer meets its
      // requirement stops at once and the minutes gathered are discarded.
      if (!IsFieldKit(kit) || !m_character.MeetsRequirement(*kit)) {
        StopActivity();
        break;
      }
      m_timer = CGameTime(m_timer.GetSeconds() + 60);
      // Sixty minute steps of 60 seconds reach 3600 and start one round of treatment.
      if (m_timer.GetSeconds() >= kDoctorHour) {
        TreatPatients(troops);
        m_timer = CGameTime(0);
      }
      break;
    }
    case kStatePatient:
      if (!m_character.HasFlags(CWorldCharacter::kFlagWounded)) StopActivity();
      break;
    case kStateTraining: {
      const std::array<uint8_t, 10> doubling{};
      m_character.GetExperience().Train(m_character, 1.0f, doubling);
      break;
    }
    case kStateArriving: Arrive(now, troops); break;
    default: break;
  }
}

void CWorldObjectPlayer::Arrive(CGameTime now, CWorldTroopManager& troops) {
  using namespace world_object_player_detail;
  // Moved forward every minute while waiting, so service days count from the arrival and not from
  // the hiring.
  m_serviceStart = now;
  const uint32_t seconds = now.GetSeconds();
  // Passes at noon exactly: 43200 is a multiple of half a day but not of a whole one, while
  // midnight is both. The update has to be called on that very second.
  if (seconds % kNoon != 0 || seconds % kSecondsPerDay == 0) return;
  // The first test keeps the unsigned subtraction from wrapping. Hired at midnight, the mercenary
  // arrives at noon the same day; hired at 01:00, it has waited just 11 hours by then and comes at
  // the next noon.
  if (seconds < m_timer.GetSeconds() || seconds - m_timer.GetSeconds() < kArrivalWait) return;
  CWorldObjectLocation* base = nullptr;
  for (const auto& [number, location] : m_map.GetLocations().GetLocations()) {
    if (location->GetFunction() == CWorldObjectLocation::kFunctionPlayerBase && location->GetSide() == 0) {
      base = location.get();
      break;
    }
  }
  // Without a base on side 0 the mercenary stays in the arriving state and tries again at the next
  // noon.
  if (base == nullptr) return;
  // Still outside a squad, the mercenary is counted as stationed at the base for a moment;
  // JoinSquad, called by AddMember, takes it off again.
  SetPosition(base->GetPosition());
  if (GetEventLog() != nullptr) GetEventLog()->Post(kEventArrived, base->GetId());
  CWorldObjectPlayerSquad* chosen = nullptr;
  float nearest = std::numeric_limits<float>::max();
  for (int32_t i = 0; i < troops.GetPlayerSquadCount(); ++i) {
    CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(i);
    const int32_t members = squad->GetMemberCount();
    // Empty squads have no place of their own to compare, and full ones would refuse the newcomer.
    if (members == 0 || members >= CWorldObjectPlayerSquad::kMaxMembers) continue;
    const float distance = GetSeparation(*squad);
    if (distance < nearest) {
      nearest = distance;
      chosen = squad;
    }
  }
  if (chosen == nullptr || nearest >= kJoinDistance) chosen = &troops.GetFreePlayerSquad();
  chosen->AddMember(*this);
  troops.IntroduceToAll(*this);
}

void CWorldObjectPlayer::TreatPatients(CWorldTroopManager& troops) {
  using namespace world_object_player_detail;
  const CWorldObjectLocation* here = m_map.GetLocations().GetLocationAt(GetPosition());
  if (here == nullptr) return;
  for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
    CWorldObjectPlayer* patient = troops.GetPlayer(i);
    if (patient->m_state != kStatePatient) continue;
    if (m_map.GetLocations().GetLocationAt(patient->GetPosition()) != here) continue;
    patient->m_timer = CGameTime(patient->m_timer.GetSeconds() + kDoctorHour);
    // Each round adds an hour, and exactly twelve hours is not yet enough: with one doctor the
    // thirteenth round, at 46800 seconds, is the first to treat. Two doctors at one location
    // advance the same timer twice an hour.
    if (patient->m_timer.GetSeconds() <= kTreatmentDue) continue;
    CWorldCharacterInventory& inventory = m_character.GetInventory();
    // An earlier patient of this round may have used up the last kit. The patient keeps the time
    // waited, so the next doctor can treat it in the first round.
    if (inventory.GetHandItem() == nullptr) {
      StopActivity();
      return;
    }
    // Reset before the roll, so a failed treatment costs the patient the whole wait again, though
    // it uses up nothing of the kit.
    patient->m_timer = CGameTime(0);
    if (m_character.RollActionSkill(kActionHealing, &kHealingValue) <= 0) continue;
    patient->m_character.HealWounds();
    inventory.ConsumeUse(kHandSlot, 0);
    if (inventory.GetHandItem() != nullptr) continue;
    // The used kit left the hand empty; the first field kit in the bags takes its place so the
    // round can go on.
    for (int32_t bag = 0; bag < CWorldCharacterInventory::kBagSlotCount; ++bag) {
      const CItemRecord* record = inventory.GetItemRecord(CWorldCharacterInventory::kSlotBag, bag);
      if (record != nullptr && IsFieldKit(record->GetItemData())) {
        inventory.EquipFromBag(kHandSlot, bag);
        break;
      }
    }
  }
}

bool CWorldObjectPlayer::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  CBaseBody body;
  if (!ReadBaseBody(stream, version, body)) return false;
  uint32_t serviceStart = 0;
  int32_t contractDays = 0;
  int32_t state = 0;
  int32_t squadId = 0;
  uint32_t timer = 0;
  StreamReadU32(stream, serviceStart);
  StreamReadI32(stream, contractDays);
  StreamReadI32(stream, state);
  StreamReadI32(stream, squadId);
  StreamReadU32(stream, timer);
  // All fields are read into locals and checked once, so a failed stream leaves the object as it
  // was. The contract flag is not in the record; the next MinuteUpdate works it out again.
  if (stream.HasFailed()) return false;
  ApplyBaseBody(body);
  m_serviceStart = CGameTime(serviceStart);
  m_contractDays = contractDays;
  m_state = state;
  m_squadId = squadId;
  m_timer = CGameTime(timer);
  return true;
}

bool CWorldObjectPlayer::SaveBody(CBaseStreamOut& stream) {
  if (!CWorldObject::SaveBody(stream)) return false;
  CRecordOut out(stream);
  // The order and widths must match those LoadBody reads.
  out.U32(m_serviceStart.GetSeconds()).I32(m_contractDays).I32(m_state).I32(m_squadId).U32(m_timer.GetSeconds());
  return out.Ok();
}

}  // namespace Logic::KS
