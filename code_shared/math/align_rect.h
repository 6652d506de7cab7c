#pragma once

#include <cstdint>

// A rectangle in interface pixels.
struct CMatRect16 {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
};

// How an element is placed in its parent. Modes per axis: 0 at the left/top
// edge plus the offset, 1 centred plus the offset, 2 at the right/bottom edge
// with the offset measured inwards; any other mode puts the element at 0.
struct CMatRectPlacement {
  int32_t horizontalMode = 0;
  int32_t verticalMode = 0;
  int16_t offsetX = 0;
  int16_t offsetY = 0;
  int16_t width = 0;
  int16_t height = 0;
};

CMatRect16 AlignRect(const CMatRectPlacement& placement, const CMatRect16& parent);
