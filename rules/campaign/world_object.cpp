/*
 * Holds the common state of the objects on the strategic map and lets one object look for another.
 * Perceive asks the observer for its separation from the other object, compares it with sight
 * radius plus visibility, then adds or refreshes a sighting and stamps the other object through
 * MarkSeen. Both bodies are read into locals first, so a record that breaks off leaves the members
 * as they were. Derived objects call ReadBaseBody, read their own part, and only then call
 * ApplyBaseBody.
 */
#include "rules/campaign/world_object.h"

#include <bit>
#include <cmath>

#include "code_shared/base/stream_in.h"
#include "rules/campaign/finances_stream.h"

namespace Logic::KS {

namespace world_object_detail {

// type, id, separation, first and last time.
constexpr uint32_t kSightingBytes = 4 + 4 + 4 + 4 + 4;

}  // namespace world_object_detail

CWorldObject::CWorldObject(int32_t type, int32_t id, CWorldEventLog* eventLog)
    : CFileObject(FileTag::kWorldObject, FileVersion::kWorldObject), m_type(type), m_id(id), m_eventLog(eventLog) {}

float CWorldObject::GetDistance(const CMatVector2& point) const {
  const float dx = point.x - m_position.x;
  const float dy = point.y - m_position.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Leaves m_known alone: until SetKnown(true) is called, a new sighting moves the first time along
// with the last.
void CWorldObject::MarkSeen(CGameTime time) {
  if (m_known == 0) m_firstSeen = time;
  m_lastSeen = time;
}

// The qualified call measures plainly between the two positions; the other two are virtual, so a
// location answers from its nearest area. With positions 100 apart and a location whose edge is 70
// from the other object, the result is 70 + 100 - 100 = 70. Large areas can bring it below zero.
float CWorldObject::GetSeparation(const CWorldObject& other) const {
  const float d = CWorldObject::GetDistance(other.m_position);
  const float ds = GetDistance(other.m_position);
  const float dt = other.GetDistance(m_position);
  return ds + dt - d;
}

bool CWorldObject::ReadBaseBody(CBaseStreamIn& stream, uint16_t version, CBaseBody& body) {
  if (version != 1) return false;
  StreamReadI32(stream, body.side);
  StreamReadF32(stream, body.position.x);
  StreamReadF32(stream, body.position.y);
  StreamReadF32(stream, body.visibility);
  StreamReadU8(stream, body.known);
  StreamReadU32(stream, body.firstSeen);
  StreamReadU32(stream, body.lastSeen);
  return !stream.HasFailed();
}

void CWorldObject::ApplyBaseBody(const CBaseBody& body) {
  m_side = body.side;
  m_position = body.position;
  m_visibility = body.visibility;
  m_known = body.known;
  m_firstSeen = CGameTime(body.firstSeen);
  m_lastSeen = CGameTime(body.lastSeen);
}

bool CWorldObject::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  CBaseBody body;
  if (!ReadBaseBody(stream, version, body)) return false;
  ApplyBaseBody(body);
  return true;
}

// Writes the fields in the order ReadBaseBody takes them, floats as their bit patterns. Type and
// id are not written, so the object must be constructed with the right ones before it is loaded.
bool CWorldObject::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.I32(m_side);
  out.U32(std::bit_cast<uint32_t>(m_position.x)).U32(std::bit_cast<uint32_t>(m_position.y));
  out.U32(std::bit_cast<uint32_t>(m_visibility));
  out.U8(m_known).U32(m_firstSeen.GetSeconds()).U32(m_lastSeen.GetSeconds());
  return out.Ok();
}

CWorldPerception::CWorldPerception() : CFileObject(FileTag::kWorldPerception, FileVersion::kWorldPerception) {}

void CWorldPerception::Perceive(const CWorldObject& observer, CWorldObject& other, CGameTime time) {
  const float separation = observer.GetSeparation(other);
  const float reach = m_sightRadius + other.GetVisibility();
  // The limit itself is out of sight: radius 80 and visibility 20 cover a separation of 99 but not
  // 100.
  if (!(reach > separation)) return;
  CSighting* found = nullptr;
  for (CSighting& sighting : m_sightings) {
    // Ids are compared together with the type, so equal ids of different types stay separate
    // entries.
    if (sighting.type == other.GetType() && sighting.id == other.GetId()) {
      found = &sighting;
      break;
    }
  }
  if (found == nullptr) {
    m_sightings.push_back(CSighting{other.GetType(), other.GetId(), separation, time, time});
  } else {
    // A repeated sighting keeps its firstTime and its place in the list.
    found->separation = separation;
    found->lastTime = time;
  }
  other.MarkSeen(time);
}

bool CWorldPerception::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  float radius = 0.0f;
  StreamReadF32(stream, radius);
  uint32_t count = 0;
  // kSightingBytes has to match the five fields read per entry below, 20 bytes in all; change it
  // together with SaveBody.
  if (stream.HasFailed() || !BaseStreamDetail::ReadStoredCount(stream, world_object_detail::kSightingBytes, count)) {
    return false;
  }
  std::vector<CSighting> read;
  read.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CSighting sighting;
    uint32_t first = 0;
    uint32_t last = 0;
    StreamReadI32(stream, sighting.type);
    StreamReadI32(stream, sighting.id);
    StreamReadF32(stream, sighting.separation);
    StreamReadU32(stream, first);
    StreamReadU32(stream, last);
    if (stream.HasFailed()) return false;
    sighting.firstTime = CGameTime(first);
    sighting.lastTime = CGameTime(last);
    read.push_back(sighting);
  }
  m_sightRadius = radius;
  m_sightings.insert(m_sightings.end(), read.begin(), read.end());
  return true;
}

bool CWorldPerception::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.U32(std::bit_cast<uint32_t>(m_sightRadius)).U32(static_cast<uint32_t>(m_sightings.size()));
  for (const CSighting& sighting : m_sightings) {
    out.I32(sighting.type).I32(sighting.id).U32(std::bit_cast<uint32_t>(sighting.separation));
    out.U32(sighting.firstTime.GetSeconds()).U32(sighting.lastTime.GetSeconds());
  }
  return out.Ok();
}

}  // namespace Logic::KS
