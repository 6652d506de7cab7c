/*
 * Moves squads over the campaign map along a route made of segments, each a list of points planned
 * on the navigation mesh. Update runs the states: an idle squad with a route starts to travel, a
 * travelling one follows its destination object and replans when that has moved, and an arrived
 * one sets out again if the destination gets away. Every step passes through SetPosition, which
 * keeps the squad on the mesh and ends its duty as a garrison. The destination belongs to the last
 * segment, so both are set and dropped together in most paths through the code. Saving covers the
 * route but not the destination.
 */
#include "rules/campaign/world_object_squad.h"

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "code_shared/base/stream_in.h"
#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/mesh.h"
#include "code_shared/navigation/path.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"

namespace Logic::KS {

namespace world_object_squad_detail {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
constexpr int32_t kTravelPreset = 6;
constexpr int32_t kPlainPreset = 7;
constexpr int32_t kAreaExtents = 0;
constexpr int32_t kSnapExtents = 1;
constexpr int32_t kUnfoundArea = 1;
constexpr float kNearArrival = 1.0f;
// The share of a step a squad must come nearer to its next route point by.
constexpr float kLeastProgress = 0.01f;
// A computer squad of the enemy is met at the encounter distance.
constexpr float kEnemyArrival = 81.0f;
// One stored route point: two floats of four bytes, as LoadBody and SaveBody handle them.
constexpr uint32_t kPointBytes = 4 + 4;

float Length(const CMatVector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The map's y is the mesh's z, with height zero; results are turned back by taking x and z.
CMatVector3 OnMesh(const CMatVector2& point) { return CMatVector3(point.x, 0.0f, point.y); }

}  // namespace world_object_squad_detail

CWorldObjectSquad::CWorldObjectSquad(int32_t type, int32_t id, CWorldEventLog* eventLog, CWorldMap& map)
    : CWorldObject(type, id, eventLog), m_map(map) {}

float CWorldObjectSquad::GetAreaCost(int32_t area) {
  // The costs of the travel filter; code 0 has none of its own and costs
  // as plain road, so that no speed is divided by zero.
  static constexpr float kCosts[7] = {1.0f, 2.5f, 1.0f, 3.0f, 1.5f, 2.0f, 4.0f};
  // FindArea's -1 and codes beyond the table take the road's cost of 2.5. Cost divides speed: a
  // speed of 10 covers 4 units a second there.
  return area >= 0 && area < 7 ? kCosts[area] : kCosts[world_object_squad_detail::kUnfoundArea];
}

int32_t CWorldObjectSquad::FindArea(const CMatVector2& point) const {
  using namespace world_object_squad_detail;
  CNavMesh* mesh = m_map.GetNavMesh();
  if (mesh == nullptr) return -1;
  CMatVector3 at = OnMesh(point);
  NavPolyRef ref = 0;
  // With no mesh, or no polygon near the point, the answer is -1, which callers must not use as an
  // index.
  if (!mesh->FindNearestPolyBySize(at, ref, kTravelPreset, kAreaExtents)) return -1;
  return mesh->GetPolyArea(ref);
}

void CWorldObjectSquad::SetPosition(const CMatVector2& point) {
  using namespace world_object_squad_detail;
  CNavMesh* mesh = m_map.GetNavMesh();
  CMatVector3 snapped = OnMesh(point);
  // A point that cannot be snapped is refused without notice: the squad stays where it is and a
  // garrison keeps its post. Callers that need to know must compare positions.
  if (mesh == nullptr || !mesh->SnapPointBySize(snapped, kTravelPreset, kSnapExtents)) return;
  // The location is found by the old position, so it is released before the move. Even a move to
  // the same spot ends the garrison.
  if (IsGarrison()) {
    if (CWorldObjectLocation* location = m_map.GetLocations().GetLocationAt(GetPosition())) {
      location->SetGarrison(nullptr);
    }
  }
  CWorldObject::SetPosition(CMatVector2(snapped.x, snapped.z));
}

float CWorldObjectSquad::GetArrivalThreshold() const {
  using namespace world_object_squad_detail;
  const bool enemy =
      m_destination != nullptr && m_destination->GetType() == kTypeComputerSquad && m_destination->GetSide() == 2;
  return enemy ? kEnemyArrival : kNearArrival;
}

void CWorldObjectSquad::Update(float seconds) {
  using namespace world_object_squad_detail;
  switch (m_state) {
    case kStateIdle:
      // The change of state takes up this whole update; movement begins with the next one.
      if (!m_route.empty()) m_state = kStateTravelling;
      return;
    case kStateArrived:
      if (m_destination != nullptr && m_destination->IsPresent()) {
        // The destination has moved out of reach, so the chase resumes; the travelling state
        // replans the route on its next update.
        if (GetSeparation(*m_destination) > GetArrivalThreshold()) m_state = kStateTravelling;
      } else {
        m_destination = nullptr;
        m_route.clear();
        m_state = kStateIdle;
      }
      return;
    case kStateTravelling: break;
    default: return;
  }
  if (m_route.empty()) {
    m_state = kStateIdle;
    return;
  }
  if (m_destination != nullptr) {
    if (!m_destination->IsPresent()) {
      // Drops the segment that led to the vanished object; earlier segments are still walked.
      CancelLastSegment();
    } else if (GetSeparation(*m_destination) < GetArrivalThreshold()) {
      m_state = kStateArrived;
      return;
    } else {
      const CMatVector2 end = GetRouteEnd();
      const CMatVector2 target = m_destination->GetPosition();
      // The end of the route no longer lies on the destination, so the last segment is planned
      // anew with the mode and append setting of the original order.
      if (Length(CMatVector2(target.x - end.x, target.y - end.y)) > kEpsilon) {
        // Kept aside because CancelLastSegment clears the member. If the new plan fails, the squad
        // is left without a destination.
        CWorldObject* destination = m_destination;
        CancelLastSegment();
        SetDestination(destination, m_mode, m_append);
      }
    }
  }
  // The ground under the starting point sets the cost of the whole step and the camouflage after
  // it, even if the step crosses into another area.
  const int32_t area = FindArea(GetPosition());
  MoveAlongRoute(m_speed / GetAreaCost(area) * seconds);
  // The table of camouflage kinds is indexed by area, so an unknown area is replaced by the road
  // first.
  const int32_t camouflageArea = area >= 0 && area < 7 ? area : kUnfoundArea;
  const int32_t camouflage = GetAverageCamouflage(CWorldCharacterInventory::kAreaCamouflage[camouflageArea]);
  // A camouflage of 25 leaves three quarters of the encounter distance, and 100 brings the
  // visibility to zero.
  SetVisibility(kEncounterDistance * (1.0f - static_cast<float>(camouflage) / 100.0f));
}

bool CWorldObjectSquad::SetDestination(CWorldObject* destination, int32_t mode, int32_t append) {
  if (destination != nullptr) {
    if (destination->GetType() == kTypeFight || destination->GetType() == kTypeMercenary) return false;
    // A failed plan changes nothing: the old destination and route stay in force.
    if (!PlanRoute(destination->GetPosition(), mode, append)) return false;
  } else if (append == 0) {
    m_destination = nullptr;
    m_route.clear();
  }
  m_destination = destination;
  m_mode = mode;
  m_append = append;
  return true;
}

bool CWorldObjectSquad::PlanPath(CSegment& segment, const CMatVector2& target, int32_t mode, bool append) const {
  using namespace world_object_squad_detail;
  segment.clear();
  CNavMesh* mesh = m_map.GetNavMesh();
  CMatVector3 snapped = OnMesh(target);
  if (mesh == nullptr || !mesh->SnapPointBySize(snapped, kTravelPreset, kSnapExtents)) return false;
  // A half-built segment is never handed back: on failure the caller gets an empty one.
  if (BuildPath(segment, CMatVector2(snapped.x, snapped.z), mode, append)) return true;
  segment.clear();
  return false;
}

bool CWorldObjectSquad::PlanRoute(const CMatVector2& target, int32_t mode, int32_t append) {
  CSegment segment;
  // Planned before the old route is cleared, so an unreachable target does not cost the squad its
  // present route.
  if (!PlanPath(segment, target, mode, append != 0)) return false;
  if (append == 0) {
    m_destination = nullptr;
    m_route.clear();
  }
  m_route.push_back(std::move(segment));
  return true;
}

bool CWorldObjectSquad::BuildPath(CSegment& segment, const CMatVector2& target, int32_t mode, bool fromRouteEnd) const {
  using namespace world_object_squad_detail;
  CNavMesh* mesh = m_map.GetNavMesh();
  if (mesh == nullptr) return false;
  // An appended path starts where the present route ends, not where the squad stands, so the
  // segments join up.
  const CMatVector2 start = fromRouteEnd ? GetRouteEnd() : GetPosition();
  CNavPath path(OnMesh(start), OnMesh(target));
  // Mode 1 searches with the travel filter and keeps the path's points as found; the other modes
  // use the plain filter and simplify the path.
  const int32_t preset = mode == 1 ? kTravelPreset : kPlainPreset;
  if (!mesh->FindPath(path, preset)) return false;
  if (mode != 1) path.Simplify(*mesh, kPlainPreset);
  path.ForEachPoint([&segment](float x, float z) { segment.emplace_back(x, z); });
  return true;
}

void CWorldObjectSquad::AppendSegment(const CSegment& segment, bool keep) {
  if (!keep) ClearDestination();
  m_route.push_back(segment);
}

void CWorldObjectSquad::ClearDestination() {
  m_destination = nullptr;
  m_route.clear();
}

void CWorldObjectSquad::CancelLastSegment() {
  // With no route left, the destination is kept as well.
  if (m_route.empty()) return;
  m_destination = nullptr;
  m_route.pop_back();
}

CMatVector2 CWorldObjectSquad::GetRouteEnd() const {
  // Walks back over empty segments to the last real point; a route without points ends at the
  // squad itself.
  for (auto segment = m_route.rbegin(); segment != m_route.rend(); ++segment) {
    if (!segment->empty()) return segment->back();
  }
  return GetPosition();
}

void CWorldObjectSquad::ForEachRoutePoint(std::vector<CMatVector2>& points) const {
  for (const CSegment& segment : m_route) points.insert(points.end(), segment.begin(), segment.end());
}

float CWorldObjectSquad::SegmentTravelSeconds(const CMatVector2& from, const CMatVector2& to) const {
  using namespace world_object_squad_detail;
  const CMatVector2 v(to.x - from.x, to.y - from.y);
  const float length = Length(v);
  // Written as negated comparisons so that a NaN length or speed also ends here, before the
  // divisions below.
  if (!(length > 0.0f) || !(m_speed > 0.0f)) return 0.0f;
  // One sample per whole map unit; very long legs are bounded by what a
  // 32-bit count holds.
  const auto steps = static_cast<int64_t>(std::fmin(length, 1.0e9f));
  float seconds = 0.0f;
  // Samples start at the leg's beginning and the last part unit is not counted: a length of 10.7
  // takes 10 samples. On road at speed 5 each costs 2.5 / 5 seconds, 5 seconds in all. A leg
  // shorter than one unit counts as no time.
  for (int64_t i = 0; i < steps; ++i) {
    const float t = static_cast<float>(i);
    const int32_t area = FindArea(CMatVector2(from.x + v.x / length * t, from.y + v.y / length * t));
    seconds += GetAreaCost(area < 0 ? kUnfoundArea : area) / m_speed;
  }
  return seconds;
}

int32_t CWorldObjectSquad::EstimateTravelHours(const std::vector<CMatVector2>& points) const {
  float seconds = 0.0f;
  // Time runs between neighbouring points, so the list has to begin with the starting position;
  // fewer than two points give zero.
  for (size_t i = 1; i < points.size(); ++i) seconds += SegmentTravelSeconds(points[i - 1], points[i]);
  // Part hours are dropped, so 5400 seconds give 1. The cap is applied before the cast, as a float
  // too large for the integer has no defined result.
  return static_cast<int32_t>(std::fmin(seconds / 3600.0f, 2.0e9f));
}

void CWorldObjectSquad::MoveAlongRoute(float distance) {
  using namespace world_object_squad_detail;
  if (!(distance > kEpsilon)) return;
  const CMatVector2 start = GetPosition();
  float remaining = distance;
  while (!m_route.empty()) {
    CSegment& segment = m_route.front();
    if (segment.empty()) {
      m_route.pop_front();
      continue;
    }
    const CMatVector2 p = segment.front();
    const CMatVector2 d(p.x - start.x, p.y - start.y);
    const float length = Length(d);
    if (length >= remaining) {
      // The step as a share of the way: 10 units toward a point 40 away give 0.25.
      const float scale = length > kEpsilon ? distance / length : distance;
      const float before = Length(CMatVector2(p.x - GetPosition().x, p.y - GetPosition().y));
      SetPosition(CMatVector2(start.x + d.x * scale, start.y + d.y * scale));
      // Toward a point across a hole in the mesh the step is snapped back
      // to where the squad stands, and every later step would be too: a
      // point the mesh cannot bring it nearer to is passed over.
      const float after = Length(CMatVector2(p.x - GetPosition().x, p.y - GetPosition().y));
      // A step of 10 must bring the squad at least 0.1 nearer, or the code falls through and drops
      // the point. This is what lets a route run out instead of holding the squad forever.
      if (after < before - distance * kLeastProgress) return;
    } else {
      SetPosition(p);
      remaining -= length;
    }
    segment.pop_front();
    if (segment.empty()) m_route.pop_front();
    // The last point is gone, so the journey ends here, and side 0 is told through the event log.
    if (m_route.empty()) {
      m_state = kStateIdle;
      if (GetSide() == 0 && GetEventLog() != nullptr) GetEventLog()->Post(kEventRouteFinished, GetId());
    }
    if (remaining <= kEpsilon) return;
  }
}

void CWorldObjectSquad::LeaveArea(int32_t sectorNumber) {
  if (const CWorldMap::CSector* sector = m_map.FindSector(sectorNumber)) {
    const auto inside = [this, sector]() {
      const CMatVector2& p = GetPosition();
      // The lower edges belong to the sector and the upper ones do not, so a squad exactly on an
      // upper edge is already outside.
      return sector->area[0] <= p.x && p.x < sector->area[2] && sector->area[1] <= p.y && p.y < sector->area[3];
    };
    // Every step takes the squad nearer to its next point or passes that
    // point over, so the route runs out if the sector is never left.
    while (inside() && !m_route.empty()) MoveAlongRoute(1.0f);
  }
  // Looks idle but is not: setting the same position snaps it to the mesh and releases the
  // location if the squad is its garrison. It also runs when the sector is unknown.
  SetPosition(GetPosition());
}

// Update does nothing in the held state, and the route is kept. Release goes through idle, from
// which the next update resumes travel if a route remains. A squad that is not present cannot be
// held.
void CWorldObjectSquad::SetHeld(bool held) { m_state = held && IsPresent() ? kStateHeld : kStateIdle; }

void CWorldObjectSquad::ResetEmpty() {
  m_destination = nullptr;
  m_route.clear();
  m_state = kStateIdle;
  // Calls the base class directly, so the origin is neither snapped to the mesh nor checked for a
  // garrison; whoever empties a garrison has to release its location beforehand.
  CWorldObject::SetPosition(CMatVector2(0.0f, 0.0f));
  SetVisibility(0.0f);
}

bool CWorldObjectSquad::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  using namespace world_object_squad_detail;
  CBaseBody body;
  if (!ReadBaseBody(stream, version, body)) return false;
  uint32_t segmentCount = 0;
  // Each segment takes at least the four bytes of its own point count, which is the item size
  // given here.
  if (!BaseStreamDetail::ReadStoredCount(stream, 4, segmentCount)) return false;
  std::deque<CSegment> route;
  for (uint32_t i = 0; i < segmentCount; ++i) {
    uint32_t pointCount = 0;
    if (!BaseStreamDetail::ReadStoredCount(stream, kPointBytes, pointCount)) return false;
    CSegment segment;
    for (uint32_t j = 0; j < pointCount; ++j) {
      CMatVector2 point;
      StreamReadF32(stream, point.x);
      StreamReadF32(stream, point.y);
      // Checked at every point, so a stream that ends early stops the loop instead of filling the
      // segment to the stored count.
      if (stream.HasFailed()) return false;
      segment.push_back(point);
    }
    route.push_back(std::move(segment));
  }
  int32_t state = 0;
  StreamReadI32(stream, state);
  if (stream.HasFailed()) return false;
  CWorldPerception perception;
  if (!perception.Load(stream)) return false;
  // The squad is changed from here on, after everything has been read, so a failed load leaves it
  // untouched. The destination is not in the record: a loaded squad walks its stored points
  // without following an object.
  ApplyBaseBody(body);
  for (CSegment& segment : route) m_route.push_back(std::move(segment));
  m_state = state;
  m_perception = std::move(perception);
  return true;
}

bool CWorldObjectSquad::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.Nested(CWorldObject::SaveBody(stream));
  out.U32(static_cast<uint32_t>(m_route.size()));
  for (const CSegment& segment : m_route) {
    out.U32(static_cast<uint32_t>(segment.size()));
    for (const CMatVector2& point : segment) {
      // The floats are written as their raw 32 bits, so positions come back exactly.
      out.U32(std::bit_cast<uint32_t>(point.x)).U32(std::bit_cast<uint32_t>(point.y));
    }
  }
  out.I32(m_state).Nested(m_perception.Save(stream));
  return out.Ok();
}

}  // namespace Logic::KS
