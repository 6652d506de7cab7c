/*
 * Uses dynamic_cast to find out whether the stream can seek, so callers may pass either kind.
 */
#include "engine/visual/stream_offset.h"

#include "code_shared/base/stream_in.h"

namespace Visual {

std::string StreamOffsetText(CBaseStreamIn& stream) {
  if (auto* seekable = dynamic_cast<CBaseStreamInSeekable*>(&stream)) {
    return " at offset " + std::to_string(seekable->Tell());
  }
  return std::string();
}

}  // namespace Visual
