#pragma once
// One vertex buffer that effects fill anew every frame: each element takes
// a run of it for its quads, and the whole buffer is locked with discard at
// the frame start and unlocked after the world was drawn.

#include <cstdint>
#include <memory>

#include "code_shared/display/vertices.h"

class CEftDynamicVertexStack {
 public:
  // byteCount bytes per half; the second half exists only when double-buffered.
  CEftDynamicVertexStack(uint32_t byteCount, bool doubleBuffered);
  CEftDynamicVertexStack(const CEftDynamicVertexStack&) = delete;
  CEftDynamicVertexStack& operator=(const CEftDynamicVertexStack&) = delete;

  // Frame start: unless already locked, used = 0 and the current half is
  // locked whole with discard.
  void Begin();
  // After the frame: unlocks, and switches halves when double-buffered.
  void Flip();

  uint32_t GetSize() const { return m_size; }
  bool IsLocked() const { return m_locked; }
  uint32_t GetUsed() const { return m_used; }
  int32_t GetCurrentHandle() const;
  // Where the next allocation writes; null while unlocked.
  const uint8_t* GetWritePointer() const { return m_write; }

 private:
  friend class CDspVertexStackVertices;

  uint32_t m_size;
  bool m_doubleBuffered;
  uint32_t m_current = 0;
  bool m_locked = false;
  std::unique_ptr<CDspDynamicVertices> m_halves[2];
  uint32_t m_used = 0;
  uint8_t* m_write = nullptr;
};

// A vertex array without a buffer of its own: each frame it points at the
// run of the stack its vertices were written to.
class CDspVertexStackVertices final : public CDspVertices {
 public:
  CDspVertexStackVertices(CEftDynamicVertexStack& stack, uint32_t stride, uint32_t format);
  // Takes no buffer down with it: the stack's halves belong to the stack.
  ~CDspVertexStackVertices() override;

  uint32_t GetFormat() const override { return m_format; }
  // count vertices of the stride for this frame; false (nothing taken) when
  // they would reach the end of the stack, or the stack is not locked.
  bool Allocate(uint32_t count, void*& write);

 private:
  CEftDynamicVertexStack& m_stack;
  uint32_t m_format;
};
