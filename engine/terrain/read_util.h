#pragma once

#include <cstdint>

#include "code_shared/base/stream_in.h"

namespace PatchGround {

// A stored count of records, each at least `minBytes` long, that the stream
// can still hold; a count past the stream's end fails the stream instead of
// reserving room for records that are not there.
inline bool CountFits(CBaseStreamIn& stream, uint64_t count, uint32_t minBytes) {
  const uint64_t remaining = stream.Remaining();
  if (remaining == CBaseStreamIn::kUnknownRemaining) return !stream.HasFailed();
  if (count * minBytes > remaining) {
    stream.SetFailed();
    return false;
  }
  return !stream.HasFailed();
}

inline bool ReadCount16(CBaseStreamIn& stream, uint32_t minBytes, uint16_t& count) {
  StreamReadU16(stream, count);
  return CountFits(stream, count, minBytes);
}

inline bool ReadCount32(CBaseStreamIn& stream, uint32_t minBytes, uint32_t& count) {
  StreamReadU32(stream, count);
  return CountFits(stream, count, minBytes);
}

}  // namespace PatchGround
