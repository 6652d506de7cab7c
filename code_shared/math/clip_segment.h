#pragma once

#include <cstdint>

#include "code_shared/math/rect_float.h"
#include "code_shared/math/vector2.h"

// Cohen-Sutherland clipping of the segment p0-p1 to the rectangle (y growing
// downwards). Answers 1 when part of the segment lies in it (the points are
// moved onto the border where they were outside), 2 when none does.
int32_t ClipSegmentToRect(const CMatRectFloat& rect, CMatVector2& p0, CMatVector2& p1);
