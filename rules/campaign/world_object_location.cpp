/*
 * Models a location on the strategic map: its areas, loyalty, income, garrison and owner. Loyalty
 * ties these together: it scales the daily income and the militia places, drifts with the owner in
 * HourlyUpdate, and jumps here and at nearby locations when ChangeOwner runs. The garrison is a
 * linked squad that SetGarrison moves to the location and trims to its slots. Only the base body,
 * loyalty and history are saved; areas, function, slots and income come from the constructor, so
 * the location must be built before it is loaded.
 */
#include "rules/campaign/world_object_location.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "code_shared/base/stream_in.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/network.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"

namespace Logic::KS {

namespace world_object_location_detail {

// Stored size of a history entry, kind and seconds; it has to follow what LoadBody and SaveBody do
// per entry.
constexpr uint32_t kHistoryEntryBytes = 4 + 4;
constexpr float kCitySight = 160.0f;
constexpr float kOtherSight = 80.0f;
// This and kSamSight are added to the base sight instead of replacing it: a location that is no
// city gets 80 + 320 = 400 with kFunctionSam.
constexpr float kHideOutSight = 40.0f;
constexpr float kSamSight = 320.0f;
constexpr float kFarmRadius = 600.0f;
constexpr float kFarmBonus = 0.1f;
constexpr int32_t kPlayerTakesLoyalty = 30;
constexpr int32_t kEnemyTakesLoyalty = 40;
constexpr int32_t kNeighbourBonus = 10;
// A loyalty change of this size already clamps any loyalty to its bounds.
constexpr float kLargestUsefulChange = 100.0f;

// Takes 64 bits so that callers can add a change to any stored loyalty without overflow before it
// is cut to 0..100.
int32_t ClampLoyalty(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 100)); }

}  // namespace world_object_location_detail

CWorldObjectLocation::CWorldObjectLocation(int32_t number, int32_t sectorNumber, std::vector<CArea> areas,
                                           std::string name, bool city, int32_t function, uint32_t income,
                                           uint32_t militiaSlots, uint32_t defenderSlots,
                                           const std::array<uint32_t, 5>& defenders, int32_t conquestAchievement,
                                           CWorldEventLog* eventLog, CNetwork* achievements)
    : CWorldObject(kTypeLocation, number, eventLog), m_achievements(achievements), m_sectorNumber(sectorNumber),
      m_areas(std::move(areas)), m_name(std::move(name)), m_function(function), m_city(city ? 1 : 0), m_income(income),
      m_militiaSlots(militiaSlots), m_defenderSlots(defenderSlots), m_conquestAchievement(conquestAchievement),
      m_defenders(defenders) {
  using namespace world_object_location_detail;
  SetSide(2);
  // The position is the plain mean of the area centres, whatever their size: centres at x = 5 and
  // x = 40 give 22.5. Without areas the division by zero is avoided and the position keeps its
  // default.
  if (!m_areas.empty()) {
    float x = 0.0f;
    float y = 0.0f;
    for (const CArea& area : m_areas) {
      x += (area[0] + area[2]) / 2.0f;
      y += (area[1] + area[3]) / 2.0f;
    }
    const auto count = static_cast<float>(m_areas.size());
    SetPosition(CMatVector2(x / count, y / count));
  }
  float sight = city ? kCitySight : kOtherSight;
  if (function == kFunctionHideOut) sight += kHideOutSight;
  if (function == kFunctionSam) sight += kSamSight;
  m_perception.SetSightRadius(sight);
  if (city) SetKnown(true);
}

void CWorldObjectLocation::SetPictureInfo(int16_t description, int16_t picture, const std::array<int16_t, 4>& cell) {
  m_description = description;
  m_picture = picture;
  m_pictureCell = cell;
}

// Zero inside an area, else the distance to the nearest edge or corner: for an area from (0, 0) to
// (10, 10), the point (13, 14) is 3 and 4 away, so 5. Starting from the distance to the position
// gives an answer for a location without areas too.
float CWorldObjectLocation::GetDistance(const CMatVector2& point) const {
  float best = CWorldObject::GetDistance(point);
  for (const CArea& area : m_areas) {
    const float dx = point.x < area[0] ? area[0] - point.x : point.x > area[2] ? point.x - area[2] : 0.0f;
    const float dy = point.y < area[1] ? area[1] - point.y : point.y > area[3] ? point.y - area[3] : 0.0f;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < best) best = d;
  }
  return best;
}

// Lower edges belong to an area and upper edges do not, so a point on the border shared by two
// adjoining areas falls into just one of them.
bool CWorldObjectLocation::ContainsPoint(const CMatVector2& point) const {
  return std::any_of(m_areas.begin(), m_areas.end(), [&point](const CArea& area) {
    return area[0] <= point.x && point.x < area[2] && area[1] <= point.y && point.y < area[3];
  });
}

// Loyalty acts as a percentage of the income. In a city, each farm of the same side within the
// radius adds a tenth of that base, without compounding: loyalty 50 and income 1000 give 500, and
// two farms make it 600. Halves are rounded up.
int32_t CWorldObjectLocation::GetDailyIncome(const CWorldLocations& locations) const {
  using namespace world_object_location_detail;
  const uint32_t product = static_cast<uint32_t>(m_loyalty) * m_income;
  double value = static_cast<double>(product) / 100.0;
  if (m_city != 0) {
    double bonus = 0.0;
    for (const CWorldObjectLocation* other : locations.GetLocationsInRadius(GetPosition(), kFarmRadius)) {
      if (other->GetSide() == GetSide() && other->m_function == kFunctionFarm) bonus += kFarmBonus;
    }
    value += bonus * value;
  }
  return static_cast<int32_t>(std::floor(value + 0.5));
}

int32_t CWorldObjectLocation::GetFreeMilitiaPlaces() const {
  if (GetSide() != 0) return 0;
  // Rounded down: loyalty 55 with 10 slots gives 5 places, and a garrison of 3 leaves 2. When
  // loyalty has dropped below what the garrison needs, the difference is negative and the clamp
  // makes it 0.
  int64_t places = static_cast<int64_t>(m_loyalty) * m_militiaSlots / 100;
  if (m_garrison != nullptr) places -= m_garrison->GetMemberCount();
  return static_cast<int32_t>(std::clamp<int64_t>(places, 0, INT32_MAX));
}

void CWorldObjectLocation::HourlyUpdate(CWorld* world) {
  // Adds 1/24 per call, so the loop body runs about once in 24 calls. The remainder is carried
  // over, and a sum of exactly 1 still waits for the next call.
  m_hourAccumulator += 0.041666668f;
  while (m_hourAccumulator > 1.0f) {
    m_hourAccumulator -= 1.0f;
    if (GetSide() == 0) m_loyalty = std::min(m_loyalty + 1, 100);
    if (GetSide() == 2) m_loyalty = std::max(m_loyalty - 1, 0);
    if (m_garrison != nullptr) m_garrison->RunGarrisonStep(world);
  }
}

// Null just dismisses the present garrison. The new squad is moved and trimmed before the link is
// set, so during its SetPosition this location has no garrison.
void CWorldObjectLocation::SetGarrison(CLocationGarrison* squad) {
  // The link goes first: a squad that moves asks whether it still guards
  // this location.
  CLocationGarrison* previous = m_garrison;
  m_garrison = nullptr;
  if (previous != nullptr) previous->GetWorldObject().SetPosition(GetPosition());
  if (squad != nullptr) {
    squad->GetWorldObject().SetPosition(GetPosition());
    const auto members = static_cast<uint32_t>(std::max(squad->GetMemberCount(), 0));
    // With 5 members and 4 slots, one member is removed.
    if (members > m_defenderSlots) squad->RemoveFirstMembers(members - m_defenderSlots);
  }
  m_garrison = squad;
}

// Makes no squad when all five counts are zero. The array starts at rank 1, so the count for rank
// 3 is at index 2.
void CWorldObjectLocation::CreateGarrison(CGarrisonSource& troops) {
  if (std::all_of(m_defenders.begin(), m_defenders.end(), [](uint32_t count) { return count == 0; })) return;
  CLocationGarrison& squad = troops.CreateComputerSquad();
  for (int32_t rank = 1; rank <= 5; ++rank) {
    for (uint32_t i = 0; i < m_defenders[static_cast<size_t>(rank - 1)]; ++i) {
      std::string name = troops.DrawTemplateName(GetSide(), rank);
      // An empty name adds nobody, so the garrison can end up smaller than the counts ask for.
      if (!name.empty()) squad.AddMember(name);
    }
  }
  // For a location of side 0 the squad gets side 1; other sides are passed on unchanged. Linking
  // comes last, because SetGarrison trims by the member count it finds.
  squad.GetWorldObject().SetSide(GetSide() == 0 ? 1 : GetSide());
  SetGarrison(&squad);
}

// The fight enters the history whoever owns the location; the event is posted only while side 0
// does.
void CWorldObjectLocation::RecordFight(CGameTime time) {
  m_history.push_back(CHistoryEntry{kHistoryFight, time});
  if (GetSide() == 0 && GetEventLog() != nullptr) GetEventLog()->Post(kEventFight, GetId());
}

// Sides 0 and 2 shift loyalty up or down; another side only changes the owner, the history and the
// accumulator. The former side is not compared, so call this once per capture: a repeat shifts the
// loyalties again.
void CWorldObjectLocation::ChangeOwner(int32_t side, CGameTime time, const CWorldLocations& locations) {
  using namespace world_object_location_detail;
  SetSide(side);
  int32_t direction = 0;
  if (side == 0) {
    SetKnown(true);
    direction = 1;
  } else if (side == 2) {
    direction = -1;
  }
  if (direction != 0) {
    const CWorldObjectLocation* nearestCity =
        m_function == kFunctionLaboratory ? locations.FindNearestLocation(GetPosition(), true) : nullptr;
    for (const auto& [number, location] : locations.GetLocations()) {
      CWorldObjectLocation& other = *location;
      if (&other == this) {
        const int32_t change = side == 0 ? kPlayerTakesLoyalty : kEnemyTakesLoyalty;
        // Clamping absorbs the excess: loyalty 80 plus 30 ends at 100, and 30 minus 40 ends at 0.
        m_loyalty = ClampLoyalty(static_cast<int64_t>(m_loyalty) + direction * change);
        continue;
      }
      const float dx = other.GetPosition().x - GetPosition().x;
      const float dy = other.GetPosition().y - GetPosition().y;
      const float distance = std::sqrt(dx * dx + dy * dy);
      // Two locations on one spot would divide by zero: the change is then
      // as large as any change can be.
      const float raw = 10.0f / (distance / 100.0f);
      int64_t change =
          raw < kLargestUsefulChange ? static_cast<int64_t>(raw) : static_cast<int64_t>(kLargestUsefulChange);
      // The bonus doesn't depend on distance, so a hospital reaches even cities whose own change
      // was cut to 0, while a laboratory reaches just the nearest city.
      if (m_function == kFunctionHospital && other.IsCity()) change += kNeighbourBonus;
      if (m_function == kFunctionLaboratory && &other == nearestCity) change += kNeighbourBonus;
      if (change != 0) other.m_loyalty = ClampLoyalty(static_cast<int64_t>(other.m_loyalty) + direction * change);
    }
  }
  m_history.push_back(CHistoryEntry{kHistoryOwnerChanged, time});
  if (side == 0) {
    if (GetEventLog() != nullptr) {
      GetEventLog()->Post(CWorldEventLog::kKindLocationTakenByPlayer, GetId());
      if (m_function == kFunctionPlayerBase) {
        GetEventLog()->GetMessages().PostMessage(kMessagePlayerBaseTaken, time, u"", 0);
      }
    }
    // Kept outside the event log check, so the achievement is unlocked without a log as well.
    if (m_conquestAchievement != kNoAchievement && m_achievements != nullptr) {
      m_achievements->UnlockAchievement(m_conquestAchievement);
    }
  } else if (side == 2 && GetEventLog() != nullptr) {
    GetEventLog()->Post(CWorldEventLog::kKindLocationTakenByEnemy, GetId());
  }
  // Starts a fresh interval, so the new owner waits the full time for the first loyalty step.
  m_hourAccumulator = 0.0f;
}

// ReadBaseBody also rejects versions other than 1 for the whole record. Base fields, loyalty and
// history are applied together after the last entry, so a failure can't leave a new owner with an
// old history.
bool CWorldObjectLocation::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  CBaseBody body;
  if (!ReadBaseBody(stream, version, body)) return false;
  int32_t loyalty = 0;
  StreamReadI32(stream, loyalty);
  uint32_t count = 0;
  if (stream.HasFailed() ||
      !BaseStreamDetail::ReadStoredCount(stream, world_object_location_detail::kHistoryEntryBytes, count)) {
    return false;
  }
  std::vector<CHistoryEntry> history;
  history.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t kind = 0;
    uint32_t seconds = 0;
    StreamReadI32(stream, kind);
    StreamReadU32(stream, seconds);
    if (stream.HasFailed()) return false;
    history.push_back(CHistoryEntry{kind, CGameTime(seconds)});
  }
  ApplyBaseBody(body);
  m_loyalty = loyalty;
  m_history = std::move(history);
  return true;
}

// The base body must come first, since LoadBody reads it before loyalty and history.
bool CWorldObjectLocation::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.Nested(CWorldObject::SaveBody(stream));
  out.I32(m_loyalty).U32(static_cast<uint32_t>(m_history.size()));
  for (const CHistoryEntry& entry : m_history) out.I32(entry.kind).U32(entry.time.GetSeconds());
  return out.Ok();
}

}  // namespace Logic::KS
