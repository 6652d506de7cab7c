// Bilinear ground heights: four GetHeight look-ups per point on two linked
// 32 x 32 patches (half the points reach into the neighbour), against the
// same interpolation over a plain array of the samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"
#include "tools/terrain_sections/terrain_section_writer.h"

namespace terrain_bench {

namespace TS = Kit::TerrainSections;

// Builds two patches side by side from one height formula, writes them out as a terrain section
// and loads that into a world, then lays the same heights in a flat array. Both benchmarks walk
// the same 4096 points and sum the interpolated heights, so only the way a sample is fetched
// differs. The fixture is made on first use, ahead of the timed loops.
constexpr int kCells = 32;

// Here c counts columns across both patches, 0 to 64. The largest terms add up to 1000 + 448 + 416
// + 16 = 1880, well within int16_t.
int16_t Sample(int c, int r) { return static_cast<int16_t>(1000 + 7 * c + 13 * r + (c * r) % 17); }

// The world is given a pointer to library, which is declared first and so would be destroyed after
// it.
struct Ground {
  PatchGround::CMaterialLibrary library;
  std::unique_ptr<PatchGround::CWorld> world;
  std::vector<float> plain;  // (2 kCells + 1) x (kCells + 1)
  std::vector<std::pair<float, float>> points;
};

Ground& Fixture() {
  // The object is never deleted, so no destructor of the world runs at program exit.
  static Ground& g = *[] {
    auto* made = new Ground;
    Ground& ground = *made;
    TS::Terrain t;
    TS::Patch a = TS::FlatPatch(1, kCells, kCells, 0, 5.0f, 819.175f, {0, 0, 0});
    // Shifted by 5 * 32 = 160 along the first axis, so column 0 of b lies on column 32 of a; both
    // get Sample(32, r).
    TS::Patch b = TS::FlatPatch(2, kCells, kCells, 0, 5.0f, 819.175f, {5.0f * kCells, 0, 0});
    for (int r = 0; r <= kCells; ++r) {
      for (int c = 0; c <= kCells; ++c) {
        a.heights[static_cast<size_t>(r * (kCells + 1) + c)] = Sample(c, r);
        b.heights[static_cast<size_t>(r * (kCells + 1) + c)] = Sample(c + kCells, r);
      }
    }
    a.neighbours = {2};
    for (int r = 0; r <= kCells; ++r) {
      // Finds the right-hand border entry of row r, with the border numbered row by row: all of
      // row 0, a left and right pair for each inner row, then all of the last row. With 32 cells,
      // row 0 gives 32, row 1 gives 34, row 31 gives 94 and row 32 gives 127.
      const int entry = r == 0 ? kCells : (r == kCells ? 3 * kCells - 1 + kCells : kCells + 2 * r);
      a.border[static_cast<size_t>(entry)] = {0, static_cast<uint8_t>(r), 255, 0};
    }
    t.patches = {a, b};
    Kit::LevelStream::CByteWriter out;
    TS::WriteTerrain(out, t);
    const std::vector<uint8_t> bytes = out.TakeBytes();
    ground.world = std::make_unique<PatchGround::CWorld>(5.0f, 819.175f, nullptr, &ground.library);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ground.world->Load(stream, "c", "n", "m", nullptr, 0);
    const int width = 2 * kCells + 1;
    ground.plain.resize(static_cast<size_t>(width * (kCells + 1)));
    for (int r = 0; r <= kCells; ++r)
      for (int c = 0; c < width; ++c) ground.plain[static_cast<size_t>(r * width + c)] = Sample(c, r);
    uint32_t x = 99;
    for (int i = 0; i < 4096; ++i) {
      x = x * 1664525u + 1013904223u;
      // The top 24 bits over 2^24 give a fraction below 1, so u stays under 63 and v under 31. The
      // look-ups at c + 1 and r + 1 therefore stay within the samples.
      const float u = static_cast<float>(x >> 8) / 16777216.0f * (2.0f * kCells - 1.0f);
      x = x * 1664525u + 1013904223u;
      const float v = static_cast<float>(x >> 8) / 16777216.0f * (kCells - 1.0f);
      ground.points.emplace_back(u, v);
    }
    return made;
  }();
  return g;
}

// Blends along the columns first, then between the two rows; fu = 0.5 and fv = 0 give the mean of
// h00 and h10.
float Lerp2(float h00, float h10, float h01, float h11, float fu, float fv) {
  return (h00 * (1 - fu) + h10 * fu) * (1 - fv) + (h01 * (1 - fu) + h11 * fu) * fv;
}

void OursGetHeight(benchmark::State& state) {
  Ground& g = Fixture();
  const PatchGround::CWorld& world = *g.world;
  // All points are asked of the first patch, even those with columns past 32; the world is passed
  // along for reaching the neighbour.
  const PatchGround::CPatch& patch = *world.GetPatches()[0];
  for (auto _ : state) {
    float sum = 0.0f;
    for (const auto& [u, v] : g.points) {
      const int c = static_cast<int>(u), r = static_cast<int>(v);
      sum +=
          Lerp2(static_cast<float>(patch.GetHeight(c, r, world)), static_cast<float>(patch.GetHeight(c + 1, r, world)),
                static_cast<float>(patch.GetHeight(c, r + 1, world)),
                static_cast<float>(patch.GetHeight(c + 1, r + 1, world)), u - static_cast<float>(c),
                v - static_cast<float>(r));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g.points.size()));
}

void BasePlainArray(benchmark::State& state) {
  Ground& g = Fixture();
  const int width = 2 * kCells + 1;
  const float* h = g.plain.data();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const auto& [u, v] : g.points) {
      const int c = static_cast<int>(u), r = static_cast<int>(v);
      // With a width of 65, the point (40.25, 3.5) starts at 3 * 65 + 40 = 235, and the row below
      // it at 300.
      const float* row = h + r * width + c;
      sum += Lerp2(row[0], row[1], row[width], row[width + 1], u - static_cast<float>(c), v - static_cast<float>(r));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g.points.size()));
}

BENCHMARK(OursGetHeight)->Name("ours/terrain_height/bilinear");
BENCHMARK(BasePlainArray)->Name("base/terrain_height/bilinear");

}  // namespace terrain_bench
