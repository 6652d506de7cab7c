/*
 * Creates a display on the recording device, fills vertex and index arrays and has them write
 * their own blocks, so the seeds match the layout the mesh reader expects. Seed puts the class
 * byte and the two counts in front. The display has to exist while the arrays do and is torn down
 * at the end.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/vertices.h"
#include "platform/d3d9/recorder/recorder.h"

namespace {

// A seed: class byte, vertex count, index count, then the block written by
// the arrays themselves (without the mask, which the mesh reads).
std::vector<uint8_t> Seed(uint8_t kind, uint32_t vertices, uint32_t indices, CDspVertices& array,
                          CDspIndices* indexArray) {
  CBaseMemoryStreamOut out;
  array.WriteToStream(out);
  std::vector<uint8_t> seed{kind};
  const uint32_t counts[2] = {vertices, indices};
  // Copies the counts as eight raw bytes in host order, the way the target reads them back with
  // memcpy.
  seed.insert(seed.end(), reinterpret_cast<const uint8_t*>(counts), reinterpret_cast<const uint8_t*>(counts) + 8);
  // Starting at 4 drops the leading mask, so the stream must hold at least those four bytes.
  seed.insert(seed.end(), out.GetBuffer() + 4, out.GetBuffer() + out.GetPosition());
  if (indexArray != nullptr) {
    void* data = nullptr;
    if (indexArray->Lock(data)) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      // Length is count times index size: six 32-bit indices add 24 bytes.
      seed.insert(seed.end(), bytes, bytes + indexArray->GetCount() * indexArray->GetIndexSize());
      indexArray->Unlock();
    }
  }
  return seed;
}

}  // namespace

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // The factory must be in place before the device is created, or the recorder wouldn't be the one
  // used.
  SetDirect3DFactory(RecorderDirect3DCreate9);
  CDspMainDX9::ShowMessageBox = nullptr;
  if (!CreateDspMain(0, nullptr, nullptr, false)) return seeds;
  CDspDisplaySettings settings;
  settings.width = 16;
  settings.height = 16;
  if (CDspMain::Instance->CreateDevice(settings)) {
    // Offsets 0, 12 and 16 split the 24-byte vertex into parts of 12, 4 and 8 bytes.
    const CDspVertexElement elements[3] = {{0, 0, 0, 2, 0, 0}, {0, 12, 0, 4, 4, 0}, {0, 16, 0, 1, 5, 0}};
    CDspCustomVertices custom(4, 24, 3, elements, 0, 0);
    seeds.push_back(Seed(0, 4, 0, custom, nullptr));
    CDspStdVertices standard(3, 0);
    seeds.push_back(Seed(1, 3, 0, standard, nullptr));
    CDspCompressed16ByteVertices compressed(3, 0);
    CDspBigIndices indices(6, 0);
    void* data = nullptr;
    if (indices.LockAll(data)) {
      const uint32_t order[6] = {0, 1, 2, 2, 1, 0};
      std::memcpy(data, order, sizeof order);
      indices.Unlock();
    }
    seeds.push_back(Seed(3, 3, 6, compressed, &indices));
  }
  // The arrays went out of scope with the block above, so they are gone before the display is.
  DestroyDspMain();
  SetDirect3DFactory(nullptr);
  return seeds;
}
