#pragma once

#include <string>

class CBaseStreamIn;

namespace Visual {

// " at offset N" for a stream that can tell its position, else empty: the
// tail of every load error of the visual part.
std::string StreamOffsetText(CBaseStreamIn& stream);

}  // namespace Visual
