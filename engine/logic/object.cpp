/*
 * Fills logic objects from level records and tells their heading and whether a point lies inside
 * them. The stream constructor reads fields in stored order and cannot return an error, so a
 * failed stream leaves a partly filled object that the caller must drop.
 */
#include "engine/logic/object.h"

#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/matrix33_stream.h"
#include "code_shared/math/transform.h"

namespace Logic {

namespace {

void ObjectReadVector(CBaseStreamIn& stream, CMatVector3& v) {
  StreamReadF32(stream, v.x);
  StreamReadF32(stream, v.y);
  StreamReadF32(stream, v.z);
}

}  // namespace

CObject::CObject() { orientation.SetIdentity(); }

CObject::CObject(CBaseStreamIn& stream) : CObject() {
  uint8_t version = 0;
  StreamReadU8(stream, version);
  // An old record ends after its version byte: the object keeps its defaults and the stream is not
  // marked failed.
  if (stream.HasFailed() || version < kFullRecordVersion) return;

  StreamReadU32(stream, id);
  StreamReadString(stream, name);
  uint8_t shapeByte = 0;
  StreamReadU8(stream, shapeByte);
  shape = shapeByte;
  ObjectReadVector(stream, position);
  StreamReadMatrix33(stream, orientation);
  ObjectReadVector(stream, extents);
  StreamReadString(stream, group);
  StreamReadI16(stream, layer);
  StreamReadI16(stream, type);
  StreamReadI16(stream, subtype);
  for (auto& list : lists) {
    if (stream.HasFailed()) return;
    ReadValueList(stream, list);
  }
}

void CObject::ReadValueList(CBaseStreamIn& stream, std::vector<uint32_t>& list) {
  uint16_t count = 0;
  StreamReadU16(stream, count);
  if (stream.HasFailed()) return;
  const uint64_t remaining = stream.Remaining();
  // Tested before reserving, so a corrupt count allocates nothing: 10 values need 40 bytes left.
  if (remaining != CBaseStreamIn::kUnknownRemaining && uint64_t{count} * 4 > remaining) {
    stream.SetFailed();
    return;
  }
  list.reserve(list.size() + count);
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    StreamReadU32(stream, value);
    if (stream.HasFailed()) return;
    list.push_back(value);
  }
}

float CObject::GetHeading() const {
  // With the Y axis almost along world X the usual pair degenerates.
  if (std::fabs(orientation.m10) > 0.999f) return std::atan2(orientation.m02, orientation.m22);
  return std::atan2(-orientation.m20, orientation.m00);
}

bool CObject::Contains(const CMatVector3& point) const {
  if (shape == kShapeSphere) return std::sqrt((point - position).LengthSquared()) < extents.x;
  if (shape != kShapeBox) return false;
  CMatTransform transform;
  transform.SetRotation(orientation);
  transform.position = position;
  // Moving the point into the object's space lets an upright box do the test. The position is the
  // box's corner: an x extent of 2 accepts local x from 0 to 4.
  const CMatVector3 local = transform.InverseTransformPoint(point);
  return CMatBoundingBox(CMatVector3(0.0f, 0.0f, 0.0f), extents * 2.0f).Contains(local);
}

}  // namespace Logic
