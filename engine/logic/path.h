#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

class CBaseStreamIn;

namespace Logic {

// A named path of a tactical level: ordered points and named values.
class CPath {
 public:
  // Second names are stored from this level version on.
  static constexpr uint32_t kSecondNameVersion = 4;

  CPath() = default;
  // An empty path, then Read.
  CPath(CBaseStreamIn& stream, uint32_t levelVersion);
  virtual ~CPath() = default;

  // Reads one path record. False, with the stream marked failed, when the
  // record is cut short or its counts exceed what the stream holds; the path
  // may then be partly filled.
  bool Read(CBaseStreamIn& stream, uint32_t levelVersion);
  // One point: three floats. Virtual so that a derived path can read another
  // point form.
  virtual CMatVector3 ReadPoint(CBaseStreamIn& stream);

  uint32_t value1 = 0;
  uint32_t value2 = 0;
  std::string name;
  std::string secondName;
  std::vector<CMatVector3> points;
  // A repeated name keeps the later value.
  std::map<std::string, uint32_t> namedValues;
};

}  // namespace Logic
