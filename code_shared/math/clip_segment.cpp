#include "code_shared/math/clip_segment.h"

namespace clip_segment_cpp {

constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 2;
constexpr int32_t kBelow = 4;  // y > bottom
constexpr int32_t kAbove = 8;  // y < top

int32_t OutCode(const CMatRectFloat& rect, const CMatVector2& p) {
  int32_t code = 0;
  if (p.y < rect.top) code |= kAbove;
  if (p.y > rect.bottom) code |= kBelow;
  if (p.x < rect.left) code |= kLeft;
  if (p.x > rect.right) code |= kRight;
  return code;
}

}  // namespace clip_segment_cpp

int32_t ClipSegmentToRect(const CMatRectFloat& rect, CMatVector2& p0, CMatVector2& p1) {
  using namespace clip_segment_cpp;
  int32_t c0 = OutCode(rect, p0);
  int32_t c1 = OutCode(rect, p1);
  while ((c0 & c1) == 0) {
    if (c0 == 0 && c1 == 0) return 1;
    const bool first = c0 != 0;
    const int32_t c = first ? c0 : c1;
    // The divisions are safe: a point outside a border has the other point
    // on the inner side of it, so the segment is not parallel to that border.
    CMatVector2 border;
    if (c & (kBelow | kAbove)) {
      border.y = (c & kBelow) ? rect.bottom : rect.top;
      border.x = (border.y - p0.y) * (p1.x - p0.x) / (p1.y - p0.y) + p0.x;
    } else {
      border.x = (c & kLeft) ? rect.left : rect.right;
      border.y = (border.x - p0.x) * (p1.y - p0.y) / (p1.x - p0.x) + p0.y;
    }
    if (first) {
      p0 = border;
      c0 = OutCode(rect, p0);
    } else {
      p1 = border;
      c1 = OutCode(rect, p1);
    }
  }
  return 2;
}
