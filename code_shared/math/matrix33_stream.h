#pragma once

#include "code_shared/base/stream_in.h"
#include "code_shared/math/matrix33.h"

// Nine 32-bit floats in row order, each swapped when the stream says so. When
// the stream cannot deliver all nine the matrix keeps its value and the stream
// is marked failed.
CBaseStreamIn& StreamReadMatrix33(CBaseStreamIn& stream, CMatMatrix33& matrix);
