// Opens arbitrary bytes as a video clip through the players' decoder and
// decodes a few frames, rewinding once, so the I/O callbacks, size checks
// and frame conversion meet hostile clips.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/video/video_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  size_t position = 0;
  CVideoDecoder::Io io;
  io.size = static_cast<int64_t>(size);
  io.read = [&](uint8_t* buffer, int32_t want) -> int32_t {
    const size_t n = std::min(static_cast<size_t>(std::max(want, 0)), size - position);
    std::memcpy(buffer, data + position, n);
    position += n;
    return static_cast<int32_t>(n);
  };
  io.seek = [&](int64_t to) {
    if (to < 0 || static_cast<uint64_t>(to) > size) return false;
    position = static_cast<size_t>(to);
    return true;
  };
  CVideoDecoder decoder;
  if (!decoder.Open(io)) return 0;
  if (decoder.GetWidth() == 0 || decoder.GetWidth() > 4096 || decoder.GetHeight() > 4096) std::abort();
  std::vector<uint8_t> frame;
  int64_t time = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 8 && decoder.NextFrame(frame, time); ++i)
      if (frame.size() != static_cast<size_t>(decoder.GetWidth()) * decoder.GetHeight() * 4) std::abort();
    decoder.Rewind();
  }
  return 0;
}
