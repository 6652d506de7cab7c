#pragma once
// The frame's input as the desktop hands it to the window tree: the pointer
// (or, in grid navigation, the current cell), buttons, pad directions and
// the drag in progress.

#include <cstdint>
#include <memory>

class CCntrlMain;
class CUIDragDropContainer;
class CUIDragDropItem;
class CUIWindow;

inline constexpr int32_t KEY_NONE = 217;
inline constexpr int32_t PAD_NONE = 24;

struct CUIControls {
  // Input codes of pad 0; pad n adds 24 n.
  static constexpr int32_t kStickX = 121;
  static constexpr int32_t kStickY = 122;
  static constexpr int32_t kPadLeft = 129;
  static constexpr int32_t kPadRight = 130;
  static constexpr int32_t kPadUp = 131;
  static constexpr int32_t kPadDown = 132;
  static constexpr int32_t kPadA = 133;
  static constexpr int32_t kPadB = 134;
  static constexpr int32_t kPadX = 135;
  static constexpr int32_t kMouseLeft = 102;
  static constexpr int32_t kMouseRight = 103;

  CUIControls();
  ~CUIControls();
  CUIControls(CUIControls&&) noexcept;
  CUIControls& operator=(CUIControls&&) noexcept;

  // Reads the frame from the input system (values and cursor); see the
  // desktop's frame order.
  void Update();
  // Starts a drag from the container; false leaves no drag in progress.
  bool BeginDrag(CUIDragDropContainer* container);
  // Makes the container the drop target when it takes the dragged item.
  bool SetDropTarget(CUIDragDropContainer* container);

  int32_t KeyState(int32_t key) const;
  int32_t PadButtonState(int32_t button) const;
  bool Dragging() const { return dragSource != nullptr && draggedItem != nullptr; }

  CCntrlMain* input = nullptr;
  // The input system's values by input code; set from `input` by Update
  // (tests may point it at an array of their own).
  const int32_t* values = nullptr;
  int16_t pointerOffsetX = 0;
  int16_t pointerOffsetY = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t originX = 0;
  int16_t originY = 0;
  uint8_t consumed = 0;
  uint8_t buttons = 0;  // bit 0 accept/left, bit 1 cancel, bit 2 third pad button
  uint8_t previousButtons = 0;
  uint8_t rightDown = 0;
  uint8_t previousRight = 0;
  int32_t mode = 0;               // 0 pointer, 1 grid navigation
  uint8_t allowedDirections = 0;  // 1 up, 2 right, 4 down, 8 left
  uint8_t pressedDirections = 0;
  int32_t repeatCountdown = 0;
  int32_t padIndex = 0;
  std::unique_ptr<CUIDragDropItem> draggedItem;
  CUIDragDropContainer* dragSource = nullptr;
  CUIDragDropContainer* dropTarget = nullptr;
};
