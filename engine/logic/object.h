#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/vector3.h"

class CBaseStreamIn;

namespace Logic {

// A logic object of a tactical level: a named box or sphere with a type and
// six lists of numbers (trigger volumes, spawn and item places, markers).
// Read once from the level stream and never changed afterwards. Objects come
// from the pooled small-object allocator.
class CObject : public CBaseSmallObject<> {
 public:
  static constexpr int32_t kShapeBox = 0;
  static constexpr int32_t kShapeSphere = 1;
  static constexpr int kListCount = 6;
  // List 0 holds the ids of static visual entities to disable for the level.
  static constexpr int kListDisabledEntities = 0;
  // Records below this version are a single byte.
  static constexpr uint8_t kFullRecordVersion = 7;

  // An empty object: no names or lists, zero position and extents, identity
  // orientation, id, layer, type, subtype and shape 0.
  CObject();
  // Reads one object record. A record cut short or holding a list longer
  // than the stream marks the stream failed; the caller checks the mark.
  explicit CObject(CBaseStreamIn& stream);
  ~CObject() override = default;

  // A 16-bit count, then that many 32-bit values appended to the list.
  static void ReadValueList(CBaseStreamIn& stream, std::vector<uint32_t>& list);

  // Heading about Y in radians, from the orientation's rows.
  float GetHeading() const;
  // Sphere: distance strictly below the radius (extents.x). Box: the point in
  // the object's space lies in [0, 2 x extents], faces included. Other shapes
  // contain nothing.
  bool Contains(const CMatVector3& point) const;

  uint32_t id = 0;
  int16_t layer = 0;
  int16_t type = 0;
  int16_t subtype = 0;
  int32_t shape = kShapeBox;
  CMatVector3 position;
  CMatMatrix33 orientation;  // rows: the object's X, Y, Z axes
  CMatVector3 extents;       // box: half sizes; sphere: x is the radius
  std::string group;
  std::string name;
  std::array<std::vector<uint32_t>, kListCount> lists;
};

}  // namespace Logic
