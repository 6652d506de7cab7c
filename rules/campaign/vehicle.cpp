/*
 * Keeps the hit points, attackers and state of a tactical level's vehicle, and pays out experience
 * when it is destroyed. ApplyDamage lowers the hit points, lists who did it and sets the state;
 * the next Update compares that state with the one it saw last and rewards the listed attackers on
 * the change to destroyed. LoadBody and SaveBody carry both states and the list, so a wreck that
 * was already paid for is not paid for again after loading.
 */
#include "rules/campaign/vehicle.h"

#include <algorithm>
#include <limits>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/tracker_experience_sink.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

CVehicle::CVehicle(int32_t id, int32_t vehicleType, int32_t side, const CMatVector3& position, float heading,
                   int32_t hitPoints, int32_t armour, uint32_t experienceValue)
    : CFileObject(FileTag::kVehicle, FileVersion::kVehicle), m_id(id), m_vehicleType(vehicleType), m_position(position),
      m_heading(heading), m_maxHitPoints(hitPoints), m_maxArmour(armour), m_experienceValue(experienceValue),
      m_side(side), m_hitPoints(hitPoints), m_armour(armour) {}

void CVehicle::ApplyDamage(int32_t amount, int32_t attackerId, bool noDamage) {
  // Widened to 64 bits so that the subtraction cannot overflow. With armour 10, an amount of 30
  // does 20 damage, while 8 gives -2, which neither heals nor lists the attacker.
  const int64_t damage = noDamage ? 0 : static_cast<int64_t>(amount) - m_armour;
  if (attackerId != -1 && damage > 0) {
    // Kept within range: a wreck can go on taking hits.
    m_hitPoints = static_cast<int32_t>(
        std::max<int64_t>(static_cast<int64_t>(m_hitPoints) - damage, std::numeric_limits<int32_t>::min()));
    // Each id is listed once, however often it hits, because Update divides the reward by the
    // length of the list it builds from these.
    if (std::find(m_attackers.begin(), m_attackers.end(), attackerId) == m_attackers.end()) {
      m_attackers.push_back(attackerId);
    }
  }
  // The order matters: a vehicle at 0 or below passes both tests and must end as destroyed.
  if (m_hitPoints < m_maxHitPoints) m_vehicleState = kStateDamaged;
  if (m_hitPoints <= 0) m_vehicleState = kStateDestroyed;
}

void CVehicle::Update(float /*frameTime*/, CCombat& combat) {
  if (m_previousState != kStateDestroyed && m_vehicleState == kStateDestroyed) {
    std::vector<CPlayer*> rewarded;
    for (int32_t id : m_attackers) {
      CPlayer* attacker = combat.GetPlayerById(id);
      // Attackers who have left the combat or belong to another side get nothing and do not shrink
      // the others' shares.
      if (attacker != nullptr && attacker->GetWorldCharacter().GetSide() == 0) rewarded.push_back(attacker);
    }
    if (!rewarded.empty()) {
      // Whole division drops the remainder: 100 points among three attackers give 33 each.
      const uint32_t share = m_experienceValue / static_cast<uint32_t>(rewarded.size());
      for (CPlayer* attacker : rewarded) {
        CWorldCharacter& character = attacker->GetWorldCharacter();
        CTrackerExperienceSink sink(combat, character);
        character.GetExperience().AwardExperience(static_cast<int32_t>(share), character, sink);
      }
    }
    m_attackers.clear();
  }
  // Remembering the state makes the reward a one-time event; later hits on the wreck find both
  // states destroyed.
  m_previousState = m_vehicleState;
}

bool CVehicle::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  // Read into locals so that a short or corrupt body changes nothing.
  uint32_t side = 0;
  uint32_t hitPoints = 0;
  uint32_t armour = 0;
  uint32_t state = 0;
  uint32_t previous = 0;
  StreamReadU32(stream, side);
  StreamReadU32(stream, hitPoints);
  StreamReadU32(stream, armour);
  StreamReadU32(stream, state);
  StreamReadU32(stream, previous);
  uint32_t count = 0;
  if (stream.HasFailed() || !BaseStreamDetail::ReadStoredCount(stream, 4, count) || count > kMaxSavedAttackers) {
    return false;
  }
  std::vector<uint32_t> ids(count);
  for (uint32_t& id : ids) StreamReadU32(stream, id);
  if (stream.HasFailed()) return false;
  // The comparison is unsigned, so stored values that would turn negative as int32_t are refused
  // too.
  if (state > kStateDestroyed || previous > kStateDestroyed) return false;
  m_side = static_cast<int32_t>(side);
  m_hitPoints = static_cast<int32_t>(hitPoints);
  m_armour = static_cast<int32_t>(armour);
  m_vehicleState = static_cast<int32_t>(state);
  m_previousState = static_cast<int32_t>(previous);
  for (uint32_t id : ids) m_attackers.push_back(static_cast<int32_t>(id));
  return true;
}

bool CVehicle::SaveBody(CBaseStreamOut& stream) {
  // The order must match the reads in LoadBody. Negative hit points of a wreck survive the trip
  // through uint32_t.
  for (int32_t value : {m_side, m_hitPoints, m_armour, m_vehicleState, m_previousState}) {
    StreamWriteU32(stream, static_cast<uint32_t>(value));
  }
  StreamWriteU32(stream, static_cast<uint32_t>(m_attackers.size()));
  for (int32_t id : m_attackers) StreamWriteU32(stream, static_cast<uint32_t>(id));
  return true;
}

CVehicleTargetDummy::CVehicleTargetDummy(int32_t id, int32_t side, const CMatVector3& position, float heading)
    : CVehicle(id, kTypeTargetDummy, side, position, heading, std::numeric_limits<int32_t>::max(), 0, 0) {}

}  // namespace Logic::KS
