#pragma once

#include <cstdint>

#include "presentation/cursor.h"

class CGameApplication;

namespace Client {

// The application's cursor: turns the game's shape indices into cursor
// resource ids, which the application loads when TakeChanged reports a
// change, and passes frozen and hidden to the input system's system cursor.
class CCursor : public Game::KS::CCursor {
 public:
  static constexpr int32_t kShapeCount = 31;
  // Cursor resource id by shape index.
  static const int32_t kShapeIds[kShapeCount];

  explicit CCursor(CGameApplication* owner) : m_owner(owner) {}

  // An index outside the table changes nothing.
  void ApplyShape(int32_t shape) override;
  void ApplyFrozen(bool frozen) override;
  void ApplyHidden(bool hidden) override;

  // The changed mark, cleared by reading it.
  bool TakeChanged();
  int32_t GetCursorId() const { return m_cursorId; }
  CGameApplication* GetOwner() const { return m_owner; }

 private:
  CGameApplication* m_owner;
  int32_t m_cursorId = 104;
  bool m_changed = false;
};

}  // namespace Client
