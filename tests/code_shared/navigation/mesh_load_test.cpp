/*
 * Checks that a stored navigation mesh loads, and that damaged data is refused without harming
 * what the mesh already holds. The block has a leading word, a size word at byte 4 and the tile
 * from byte 8. The tests copy the good fixture block, overwrite fields at known offsets and feed
 * the bytes to Load through a memory stream. Because the helpers find later sections from counts
 * inside the block, they have to run before those counts are changed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/navigation/filter_preset.h"
#include "tests/code_shared/navigation/nav_fixture.h"

namespace {

// Offsets inside the stored tile (after the 8 bytes of the block).
constexpr size_t kTileAt = 8;
// Byte positions of 4-byte header fields. They mirror the stored layout by hand, so a change to
// the header moves them without any compile error.
constexpr size_t kVersionAt = kTileAt + 4;
constexpr size_t kPolyCountAt = kTileAt + 20;
constexpr size_t kVertCountAt = kTileAt + 24;
constexpr size_t kMaxLinkCountAt = kTileAt + 28;
constexpr size_t kBvNodeCountAt = kTileAt + 44;
constexpr size_t kOffMeshBaseAt = kTileAt + 52;
constexpr size_t kBmaxXAt = kTileAt + 80;

// Copies bytes in host order, which works at any alignment. There is no range check: at + 4 must
// not pass the end of the block.
int32_t ReadI32(const std::vector<uint8_t>& b, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void WriteI32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A 96-byte header and 12 bytes per vertex come before the polygons. With 10 vertices they start
// at 8 + 96 + 120 = 224; rounding up to 4 changes nothing while a vertex takes 12 bytes.
size_t PolysAt(const std::vector<uint8_t>& b) {
  return kTileAt + 96 + ((size_t(ReadI32(b, kVertCountAt)) * 12 + 3) & ~size_t(3));
}

// The first detail mesh record: after the polygons and the links.
size_t DetailAt(const std::vector<uint8_t>& b) {
  return PolysAt(b) + size_t(ReadI32(b, kPolyCountAt)) * 32 + size_t(ReadI32(b, kTileAt + 28)) * 12;
}

}  // namespace

TEST(NavMeshLoad, AMeshBuiltByTheWriterLoadsAndKeepsItsBounds) {
  ASSERT_FALSE(NavFixtureBlock().empty());
  auto mesh = LoadNavFixture();
  ASSERT_NE(mesh, nullptr);
  CMatVector3 min;
  CMatVector3 max;
  mesh->GetBounds(min, max);
  EXPECT_NEAR(min.x, 0.0f, 1.0f);
  EXPECT_NEAR(max.x, 140.0f, 1.0f);
  EXPECT_NEAR(max.z, 130.0f, 1.0f);
  float x = -1.0f;
  float z = -1.0f;
  mesh->GetMaxXZ(x, z);
  // Exact equality is intended, as both calls must report the same stored bounds.
  EXPECT_EQ(x, max.x);
  EXPECT_EQ(z, max.z);
  EXPECT_TRUE(mesh->GetLoadError().empty());
}

TEST(NavMeshLoad, TheProgressStepIsOpenedAndClosedOnSuccessAndFailure) {
  CBaseProgress progress;
  CNavMeshRECAST mesh("m");
  CBaseMemoryStreamIn good(NavFixtureBlock().data(), uint32_t(NavFixtureBlock().size()), false, false);
  EXPECT_TRUE(mesh.Load(good, &progress));
  EXPECT_EQ(progress.GetStepDepth(), 0u);
  std::vector<uint8_t> bad = NavFixtureBlock();
  WriteI32(bad, kVersionAt, 7);
  CBaseMemoryStreamIn badStream(bad.data(), uint32_t(bad.size()), false, false);
  // The refusal comes after the step has been opened, so the failure path has to close it too or
  // the depth would stay above 0.
  EXPECT_FALSE(mesh.Load(badStream, &progress));
  EXPECT_EQ(progress.GetStepDepth(), 0u);
}

TEST(NavMeshLoad, TheSizeWordFollowsTheStreamsSwapFlag) {
  std::vector<uint8_t> block = NavFixtureBlock();
  // Reverses the four bytes of the size word and nothing else. The tile stays in host order and
  // still loads, so the swap flag must not be applied to it.
  std::swap(block[4], block[7]);
  std::swap(block[5], block[6]);
  CNavMeshRECAST mesh("m");
  CBaseMemoryStreamIn stream(block.data(), uint32_t(block.size()), false, true);
  EXPECT_TRUE(mesh.Load(stream, nullptr));
}

TEST(NavMeshLoad, CorruptTruncatedAndHostileDataAreRefusedWithAReason) {
  struct Case {
    const char* name;
    void (*mutate)(std::vector<uint8_t>&);
  };
  // Each entry spoils one thing in a fresh copy, and where a length changes the size word may be
  // adjusted, so that the intended check is reached and not an earlier one.
  const Case cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"only the leading word", [](std::vector<uint8_t>& b) { b.resize(4); }},
      {"truncated tile", [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }},
      {"truncated header",
       [](std::vector<uint8_t>& b) {
         // The size word says 32, exactly what remains after the first 8 bytes, so the size check
         // passes and the 96-byte header is what falls short.
         b.resize(40);
         WriteI32(b, 4, 32);
       }},
      {"size beyond the stream", [](std::vector<uint8_t>& b) { WriteI32(b, 4, 0x7FFFFFF0); }},
      {"size below the tile", [](std::vector<uint8_t>& b) { WriteI32(b, 4, ReadI32(b, 4) - 4); }},
      {"wrong magic", [](std::vector<uint8_t>& b) { b[kTileAt] ^= 0xFF; }},
      {"version 7", [](std::vector<uint8_t>& b) { WriteI32(b, kVersionAt, 7); }},
      {"negative polygon count", [](std::vector<uint8_t>& b) { WriteI32(b, kPolyCountAt, -1); }},
      {"huge polygon count", [](std::vector<uint8_t>& b) { WriteI32(b, kPolyCountAt, 0x10000000); }},
      {"polygon count disagrees",
       [](std::vector<uint8_t>& b) { WriteI32(b, kPolyCountAt, ReadI32(b, kPolyCountAt) + 1); }},
      {"off-mesh base out of place", [](std::vector<uint8_t>& b) { WriteI32(b, kOffMeshBaseAt, 0); }},
      {"zero-width bounds",
       [](std::vector<uint8_t>& b) { std::memcpy(b.data() + kBmaxXAt, b.data() + kTileAt + 68, 4); }},
      {"polygon vertex out of range",
       [](std::vector<uint8_t>& b) {
         const uint16_t bad = 0xFFF0;
         std::memcpy(b.data() + PolysAt(b) + 4, &bad, 2);
       }},
      {"polygon neighbour out of range",
       [](std::vector<uint8_t>& b) {
         // Detour marks links across a tile border with the top bit 0x8000. This value lacks it,
         // so it counts as an ordinary neighbour index, far beyond the polygon count.
         const uint16_t bad = 0x7FF0;
         std::memcpy(b.data() + PolysAt(b) + 16, &bad, 2);
       }},
      {"polygon without detail triangles", [](std::vector<uint8_t>& b) { b[DetailAt(b) + 9] = 0; }},
      {"vertex beyond any level", [](std::vector<uint8_t>& b) { WriteI32(b, PolysAt(b) - 12, 0x7E000000); }},
      {"polygon with seven vertices", [](std::vector<uint8_t>& b) { b[PolysAt(b) + 30] = 7; }},
      {"bounding tree without nodes but with counts",
       [](std::vector<uint8_t>& b) { WriteI32(b, kBvNodeCountAt, ReadI32(b, kBvNodeCountAt) + 1); }},
      // Detour threads its link free list through the link slots; without
      // any slot it would write before the section and then past the tile.
      {"no link slots",
       [](std::vector<uint8_t>& b) {
         // Position and length are taken before the count is zeroed, or nothing would be erased.
         // The size word shrinks by the same amount, leaving the missing slots as the only fault.
         const size_t linksAt = PolysAt(b) + size_t(ReadI32(b, kPolyCountAt)) * 32;
         const size_t linkBytes = size_t(ReadI32(b, kMaxLinkCountAt)) * 12;
         b.erase(b.begin() + std::ptrdiff_t(linksAt), b.begin() + std::ptrdiff_t(linksAt + linkBytes));
         WriteI32(b, kMaxLinkCountAt, 0);
         WriteI32(b, 4, ReadI32(b, 4) - int32_t(linkBytes));
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block = NavFixtureBlock();
    c.mutate(block);
    // A new mesh per case, so that HasData and the query below cannot be answered from an earlier
    // load.
    CNavMeshRECAST mesh("m");
    CBaseMemoryStreamIn stream(block.data(), uint32_t(block.size()), false, false);
    EXPECT_FALSE(mesh.Load(stream, nullptr)) << c.name;
    EXPECT_FALSE(mesh.GetLoadError().empty()) << c.name;
    EXPECT_FALSE(mesh.HasData()) << c.name;
    CMatVector3 point(10, 0, 10);
    NavPolyRef ref = 0;
    EXPECT_FALSE(mesh.FindNearestPoint(point, ref, 0, NavExtentsOfClass(5))) << c.name;
  }
}

TEST(NavMeshLoad, AFailedLoadKeepsTheMeshLoadedBefore) {
  auto mesh = LoadNavFixture();
  ASSERT_NE(mesh, nullptr);
  std::vector<uint8_t> bad = NavFixtureBlock();
  bad[kTileAt] = 0;
  CBaseMemoryStreamIn stream(bad.data(), uint32_t(bad.size()), false, false);
  // New data may replace the old only after it has passed the checks, so the query below is still
  // answered by the first mesh.
  EXPECT_FALSE(mesh->Load(stream, nullptr));
  EXPECT_TRUE(mesh->IsReachable(CMatVector3(10, 0, 10), CMatVector3(90, 0, 90), 7));
}
