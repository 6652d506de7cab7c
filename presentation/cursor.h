#pragma once

#include <cstdint>

namespace Game::KS {

// The cursor as the game side drives it: a shape index and two states. The
// setters call the matching Apply operation only when the value changes.
class CCursor {
 public:
  virtual void ApplyShape(int32_t shape) = 0;
  virtual void ApplyFrozen(bool frozen) = 0;
  virtual void ApplyHidden(bool hidden) = 0;
  virtual ~CCursor() = default;

  void SetShape(int32_t shape) {
    if (shape == m_shape) return;
    m_shape = shape;
    ApplyShape(shape);
  }
  void SetFrozen(bool frozen) {
    if (frozen == (m_frozen != 0)) return;
    m_frozen = frozen ? 1 : 0;
    ApplyFrozen(frozen);
  }
  void SetHidden(bool hidden) {
    if (hidden == (m_hidden != 0)) return;
    m_hidden = hidden ? 1 : 0;
    ApplyHidden(hidden);
  }
  int32_t GetShape() const { return m_shape; }
  bool IsFrozen() const { return m_frozen != 0; }
  bool IsHidden() const { return m_hidden != 0; }

 private:
  int32_t m_shape = 0;
  uint8_t m_frozen = 0;
  uint8_t m_hidden = 0;
};

}  // namespace Game::KS
