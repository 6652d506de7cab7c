#pragma once

// Both stream directions with their typed operators, for units that read and
// write. Prefer the narrower headers where one direction is enough.
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
