#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"

class CSndSound;
class CSndSoundTemplate;

namespace Game::KS {

// The positional sounds of events in a tactical level (doors, tools,
// weapons, characters), by row number 0 to 42. Each row has one or a few
// variants, found through the sound system's search paths as "<name>.wav"
// or "<name>_01.wav", "<name>_02.wav"...; missing files leave their variants
// out. An event farther from the listener than its row's reach is not
// played at all.
//
// Main thread only.
class CAudioEvents {
 public:
  static constexpr int32_t kRowCount = 43;

  CAudioEvents();
  virtual ~CAudioEvents();
  CAudioEvents(const CAudioEvents&) = delete;
  CAudioEvents& operator=(const CAudioEvents&) = delete;

  // True when a sound started: the listener is nearer than the row's reach
  // and the randomly chosen variant is not still playing (no other variant is
  // tried then).
  bool PlayAt(int32_t row, const CMatVector3& position);
  void SetListenerPosition(const CMatVector3& position) { m_listenerPosition = position; }
  void StopAll();

  // Variants of the row that loaded (0 for a row number out of range).
  size_t GetVariantCount(int32_t row) const;

 private:
  struct CRow {
    std::vector<CSndSoundTemplate*> templates;
    std::vector<CSndSound*> sounds;
  };

  CMatVector3 m_listenerPosition;
  std::array<CRow, kRowCount> m_rows;
};

}  // namespace Game::KS
