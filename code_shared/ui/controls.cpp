/*
 * Turns the input system's value table into one frame of pointer or grid input and carries a drag
 * from start to drop. Update saves the last buttons, reads the new ones, then finishes a drag
 * whose accept button is up, and clears the drop target at its end. SetDropTarget therefore has to
 * be called again between two Updates for a drop to land.
 */
#include "code_shared/ui/controls.h"

#include <cstdlib>

#include "code_shared/input/main.h"
#include "code_shared/ui/drag_drop.h"

namespace ui_controls {

constexpr int32_t kPadBlock = 24;
constexpr int32_t kStickThreshold = 7900;
constexpr int32_t kStickRepeatFrames = 20;

}  // namespace ui_controls

CUIControls::CUIControls() = default;
CUIControls::~CUIControls() = default;
CUIControls::CUIControls(CUIControls&&) noexcept = default;
CUIControls& CUIControls::operator=(CUIControls&&) noexcept = default;

// Without a table, or for a code outside it, the answer is 0, so Update can add any pad offset
// without a range check of its own.
int32_t CUIControls::KeyState(int32_t key) const {
  if (values == nullptr || key < 0 || key >= CCntrlMain::kValueCount) return 0;
  return values[key];
}

int32_t CUIControls::PadButtonState(int32_t button) const {
  if (button < 0 || button >= ui_controls::kPadBlock || padIndex < 0 || padIndex > 3) return 0;
  // Button 12 of pad 1 is 121 + 24 + 12 = 157, the same code as kPadA + 24.
  return KeyState(kStickX + ui_controls::kPadBlock * padIndex + button);
}

void CUIControls::Update() {
  if (input != nullptr) values = input->GetValues();
  consumed = 0;
  originX = 0;  // the interface has no global offset
  originY = 0;
  // Saved before the new state is read; otherwise a change between two frames could not be told.
  previousButtons = buttons;
  previousRight = rightDown;
  if (mode == 0) {
    x = static_cast<int16_t>(KeyState(CCntrlMain::kCursorX) + pointerOffsetX);
    y = static_cast<int16_t>(KeyState(CCntrlMain::kCursorY) + pointerOffsetY);
    buttons = KeyState(kMouseLeft) > 0 ? 1 : 0;
    rightDown = KeyState(kMouseRight) > 0 ? 1 : 0;
  } else {
    const int32_t pad = ui_controls::kPadBlock * padIndex;
    uint8_t directions = 0;
    if (KeyState(kPadLeft + pad) < 0) directions |= 8;
    if (KeyState(kPadRight + pad) < 0) directions |= 2;
    if (KeyState(kPadUp + pad) < 0) directions |= 1;
    if (KeyState(kPadDown + pad) < 0) directions |= 4;
    // The stick steps once and is then ignored: set to 20 and lowered at the end of the same
    // frame, the countdown lets it through again 20 frames later. Both axes are read under one
    // test, so a diagonal push moves both ways.
    if (repeatCountdown <= 0) {
      const int32_t stickX = KeyState(kStickX + pad);
      const int32_t stickY = KeyState(kStickY + pad);
      if (std::abs(stickX) > ui_controls::kStickThreshold) {
        repeatCountdown = ui_controls::kStickRepeatFrames;
        directions |= stickX < 0 ? 8 : 2;
      }
      if (std::abs(stickY) > ui_controls::kStickThreshold) {
        repeatCountdown = ui_controls::kStickRepeatFrames;
        directions |= stickY > 0 ? 1 : 4;
      }
    }
    // The caller sets allowedDirections before Update; a blocked direction neither moves the cell
    // nor shows in pressedDirections.
    directions &= allowedDirections;
    if (directions & 2) ++x;
    if (directions & 8) --x;
    if (directions & 1) --y;
    if (directions & 4) ++y;
    pressedDirections = directions;
    const bool swap = input != nullptr && input->GetExtraPrimaryButtonFlag() != 0;
    const int32_t accept = (swap ? kPadB : kPadA) + pad;
    const int32_t cancel = (swap ? kPadA : kPadB) + pad;
    buttons = static_cast<uint8_t>((KeyState(accept) > 0 ? 1 : 0) | (KeyState(cancel) > 0 ? 2 : 0) |
                                   (KeyState(kPadX + pad) > 0 ? 4 : 0));
    rightDown = 0;
    --repeatCountdown;
  }

  if (dragSource != nullptr && draggedItem != nullptr && (buttons & 1) == 0) {
    CUIDragDropContainer* target = dropTarget;
    if (target != nullptr && target->CanDropOnto != 0 && target->Kind == draggedItem->Kind &&
        target->CanAccept(*draggedItem)) {
      target->Drop(*draggedItem, *dragSource);
      dragSource->NotifyDropped();
    }
    dragSource->EndDrag();
    // The item itself stays allocated until the next BeginDrag; clearing dragSource is what makes
    // Dragging() false.
    draggedItem->Value = 0;
    dragSource = nullptr;
  }
  if (draggedItem != nullptr) {
    draggedItem->X = x;
    draggedItem->Y = y;
    draggedItem->Accepted = 0;
  }
  dropTarget = nullptr;
}

bool CUIControls::BeginDrag(CUIDragDropContainer* container) {
  draggedItem.reset();
  dragSource = nullptr;
  if (container == nullptr) return false;
  draggedItem.reset(container->CreateDragItem());
  dropTarget = nullptr;
  // A refused start leaves dragSource null, so no drag counts as running even though an item was
  // made.
  if (draggedItem == nullptr || !container->TryStartDrag(*draggedItem)) return false;
  dragSource = container;
  draggedItem->X = x;
  draggedItem->Y = y;
  draggedItem->Accepted = 1;
  return true;
}

bool CUIControls::SetDropTarget(CUIDragDropContainer* container) {
  // Cleared first, so a container that refuses the item also takes away the target set before it.
  dropTarget = nullptr;
  if (draggedItem == nullptr) return false;
  draggedItem->Accepted = 0;
  if (container == nullptr || draggedItem->Kind != container->Kind || !container->CanAccept(*draggedItem)) return false;
  dropTarget = container;
  draggedItem->Accepted = 1;
  return true;
}
