// Stored vertex blocks and index data as a mesh reader meets them: the first
// byte picks the class, then the block follows; the vertex and index counts
// come from the next 8 bytes, as the owning mesh would supply them.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/vertices.h"
#include "fuzz/code_shared/display/fuzz_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (OpenFuzzDisplay() == nullptr || size < 9 || size > (1u << 20)) return 0;
  uint32_t counts[2];
  std::memcpy(counts, data + 1, 8);
  // Keep the buffers the counts ask for small; the reader must refuse the
  // rest against the data it has.
  const uint32_t vertexCount = counts[0] % 4096;
  const uint32_t indexCount = counts[1] % 8192;
  CBaseMemoryStreamIn stream(data + 9, static_cast<uint32_t>(size - 9), false, false);
  switch (data[0] % 4) {
    case 0: {
      CDspCustomVertices vertices(stream, vertexCount, 0);
      int32_t handle = -1;
      if (!stream.HasFailed()) vertices.GetDeclaration(nullptr, nullptr, 0, handle);
      break;
    }
    case 1: CDspStdVertices(stream, vertexCount, 0); break;
    case 2: CDsp3rdUVVertices(stream, vertexCount, 8); break;
    default: {
      CDspCompressed16ByteVertices vertices(stream, vertexCount, 0);
      if (!stream.HasFailed()) CDspBigIndices(stream, indexCount, 0);
      break;
    }
  }
  return 0;
}
