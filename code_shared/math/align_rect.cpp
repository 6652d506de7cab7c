/*
 * Places an element in its parent by finding the start on each axis separately and adding the
 * size; nothing is clipped, so the result may reach outside the parent.
 */
#include "code_shared/math/align_rect.h"

namespace align_rect_cpp {

// Start of an element of the given size along one axis of [low, high].
int32_t PlaceOnAxis(int32_t mode, int32_t offset, int32_t size, int32_t low, int32_t high) {
  switch (mode) {
    case 0: return low + offset;
    // Both halves are truncated separately: size 25 in 0 to 101 with no offset starts at 50 - 12 =
    // 38.
    case 1: return (low + high) / 2 - size / 2 + offset;
    case 2: return high - size - offset;
    default: return 0;
  }
}

}  // namespace align_rect_cpp

CMatRect16 AlignRect(const CMatRectPlacement& placement, const CMatRect16& parent) {
  const int32_t x = align_rect_cpp::PlaceOnAxis(placement.horizontalMode, placement.offsetX, placement.width,
                                                parent.left, parent.right);
  const int32_t y = align_rect_cpp::PlaceOnAxis(placement.verticalMode, placement.offsetY, placement.height, parent.top,
                                                parent.bottom);
  CMatRect16 result;
  result.left = static_cast<int16_t>(x);
  result.top = static_cast<int16_t>(y);
  result.right = static_cast<int16_t>(x + placement.width);
  result.bottom = static_cast<int16_t>(y + placement.height);
  return result;
}
