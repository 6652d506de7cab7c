// Reads hostile ".ngrid" files into a grid that already holds a cell; a
// refused file must leave that cell as it was.
#include <cstdint>
#include <cstdlib>

#include "code_shared/base/memory_stream_in.h"
#include "rules/ai/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Logic::KS::CGrid grid(nullptr);
  grid.AddPoint(1, CMatVector3(1.0f, 2.0f, 3.0f));  // no rays: an empty cell
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  if (!grid.Load(stream)) {
    const Logic::KS::CGridCell* kept = grid.FindCell(1);
    if (kept == nullptr || !kept->Points.empty() || grid.GetCells().size() != 1) std::abort();
    return 0;
  }
  for (const auto& [polygon, cell] : grid.GetCells()) {
    if (cell->Polygon != polygon) std::abort();
    for (const auto& point : cell->Points) {
      for (int32_t stance = 0; stance < Logic::KS::CGridPoint::kStanceCount; ++stance) {
        if (point->GetSectors(stance).size() > 255) std::abort();
      }
    }
  }
  return 0;
}
