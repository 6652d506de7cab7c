/*
 * Fills the vertex data for drawing and baking one terrain patch. The constructor sizes the height
 * buffer to the patch's samples and fills it at once, while bake vertices go into a buffer the
 * caller supplies and take border heights from neighbouring patches through the world.
 */
#include <cstring>

#include "engine/terrain/buffer.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"

namespace PatchGround {

CPatchInstance::CPatchInstance(CPatch* owner, const CWorld* ownerWorld) : patch(owner), world(ownerWorld) {
  const uint32_t samples = (uint32_t{patch->GetColumns()} + 1) * (uint32_t{patch->GetRows()} + 1);
  heights = std::make_unique<CHeightVertices>(samples);
  FillHeights();
}

CPatchInstance::~CPatchInstance() = default;

void CPatchInstance::FillHeights() {
  const std::vector<int16_t>& samples = patch->GetHeights();
  void* data = nullptr;
  if (samples.empty() || heights->GetCount() < samples.size() || !heights->LockAll(data)) return;
  auto* out = static_cast<int16_t*>(data);
  // A sample of 30000 over a base of 10000 gives 40000, which is stored as -25536.
  for (size_t i = 0; i < samples.size(); ++i) {
    // The sum wraps like the 16-bit stream it is stored in.
    out[2 * i] = static_cast<int16_t>(static_cast<uint16_t>(samples[i]) + patch->GetHeightBase());
    out[2 * i + 1] = 0;
  }
  heights->Unlock();
}

// Returns the number of vertex rows, or 0 when there is no world, the buffer is too small or the
// lock fails.
uint32_t CPatchInstance::FillBakeVertices(CBakeVertices& out, float cellSize, float heightRange) const {
  const int32_t m = patch->GetColumns(), n = patch->GetRows();
  if (world == nullptr || static_cast<uint32_t>((m + 1) * (n + 1)) > out.GetCount()) return 0;
  void* data = nullptr;
  if (!out.LockAll(data)) return 0;
  auto* v = static_cast<float*>(data);
  const float f = heightRange / 32767.0f * 0.5f;
  for (int32_t r = 0; r <= n; ++r) {
    for (int32_t c = 0; c <= m; ++c) {
      const auto H = [&](int32_t column, int32_t row) {
        return static_cast<float>(patch->GetHeight(column, row, *world));
      };
      // f includes a half because the two samples lie two cells apart. With a range of 327.67 it
      // is 0.005, so 300 on the left and 100 on the right give g = 1, the drop over one cell.
      const float g = (H(c - 1, r) - H(c + 1, r)) * f;
      const float h = (H(c, r + 1) - H(c, r - 1)) * f;
      const float frame[9] = {g, cellSize, h, cellSize, g, 0.0f, 0.0f, h, cellSize};
      std::memcpy(v, frame, sizeof frame);
      v += 9;
    }
  }
  out.Unlock();
  return static_cast<uint32_t>(n + 1);
}

}  // namespace PatchGround
