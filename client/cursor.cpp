/*
 * Remembers which cursor resource the game last asked for and marks the change until TakeChanged
 * hands it over once, while freezing and hiding go straight to the input system's cursor and are
 * dropped when there is none.
 */
#include "client/cursor.h"

#include "code_shared/input/main.h"
#include "code_shared/input/system_cursor.h"

namespace Client {

const int32_t CCursor::kShapeIds[kShapeCount] = {
    104, 109, 110, 102, 107, 105, 108, 103,  // 0-7
    106, 115, 123, 116, 117, 125, 124, 118,  // 8-15
    119, 126, 120, 121, 122, 120, 120, 127,  // 16-23
    112, 113, 111, 114, 130, 129, 128,       // 24-30
};

void CCursor::ApplyShape(int32_t shape) {
  if (shape < 0 || shape >= kShapeCount) return;
  const int32_t id = kShapeIds[shape];
  // Ids are compared, not shapes: 18, 21 and 22 all give 120, so moving between them marks no
  // change.
  if (id == m_cursorId) return;
  m_cursorId = id;
  m_changed = true;
}

void CCursor::ApplyFrozen(bool frozen) {
  CCntrlMain* input = CCntrlMain::GetInstance();
  if (input != nullptr && input->GetSystemCursor() != nullptr) input->GetSystemCursor()->FreezeSystemCursor(frozen);
}

void CCursor::ApplyHidden(bool hidden) {
  CCntrlMain* input = CCntrlMain::GetInstance();
  if (input != nullptr && input->GetSystemCursor() != nullptr) input->GetSystemCursor()->ShowSystemCursor(!hidden);
}

bool CCursor::TakeChanged() {
  const bool changed = m_changed;
  m_changed = false;
  return changed;
}

}  // namespace Client
