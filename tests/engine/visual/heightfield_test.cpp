/*
 * Writes heightfield sections to memory, reads them back through CHeightfield and checks the
 * fields, the refusal of damaged input and the interpolated heights. The constructor does all the
 * parsing, so each test asks IsValid afterwards and finds the reason in GetError. A refused field
 * keeps no heights.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/math/vector3.h"
#include "engine/visual/heightfield.h"
#include "tools/visual_sections/visual_section_writer.h"

namespace {

using Kit::LevelStream::CByteWriter;
using Kit::VisualSections::Heightfield;
using Kit::VisualSections::WriteHeightfield;

// The trailer follows the section directly, so reading it back shows that the field consumed
// exactly its own bytes.
std::vector<uint8_t> Bytes(const Heightfield& section, uint32_t trailer) {
  CByteWriter out;
  WriteHeightfield(out, section);
  out.U32(trailer);
  return out.TakeBytes();
}

TEST(HeightfieldTest, ReadsItsSectionExactlyAndComputesSamplesPerUnit) {
  const std::vector<float> heights = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<uint8_t> bytes = Bytes({4, 2, {-10.0f, 5.0f}, {8.0f, 2.0f}, heights}, 0xC0FFEEu);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  const Visual::CHeightfield field(stream);
  ASSERT_TRUE(field.IsValid()) << field.GetError();
  EXPECT_EQ(field.m_columns, 4u);
  EXPECT_EQ(field.m_rows, 2u);
  EXPECT_EQ(field.m_origin[0], -10.0f);
  EXPECT_EQ(field.m_origin[1], 5.0f);
  // Samples divided by extent: 4 columns over 8 units give 0.5, and 2 rows over 2 units give 1.
  EXPECT_EQ(field.m_samplesPerUnit[0], 0.5f);
  EXPECT_EQ(field.m_samplesPerUnit[1], 1.0f);
  EXPECT_EQ(field.m_heights, heights);
  uint32_t trailer = 0;
  StreamReadU32(stream, trailer);
  EXPECT_EQ(trailer, 0xC0FFEEu);

  // No samples: the header and an empty list, whatever the extent.
  const std::vector<uint8_t> empty = Bytes({0, 3, {0, 0}, {0, 0}, {}}, 7u);
  CBaseMemoryStreamIn emptyStream(empty.data(), static_cast<uint32_t>(empty.size()), false, false);
  const Visual::CHeightfield none(emptyStream);
  EXPECT_TRUE(none.IsValid()) << none.GetError();
  EXPECT_TRUE(none.m_heights.empty());
  EXPECT_EQ(none.m_samplesPerUnit[0], 0.0f);
  StreamReadU32(emptyStream, trailer);
  EXPECT_EQ(trailer, 7u);
}

TEST(HeightfieldTest, DamagedSectionsAreRefusedNamingTheSection) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"more heights than samples", Bytes({2, 2, {0, 0}, {1, 1}, {1, 2, 3, 4, 5}}, 0)},
      {"fewer heights than samples", Bytes({2, 2, {0, 0}, {1, 1}, {1, 2, 3}}, 0)},
      {"zero extent", Bytes({2, 1, {0, 0}, {0, 1}, {1, 2}}, 0)},
      {"NaN extent", Bytes({2, 1, {0, 0}, {1, nan}, {1, 2}}, 0)},
      {"header cut short", std::vector<uint8_t>(10, 0)},
  };
  // A count larger than the stream holds, caught before allocating.
  CByteWriter huge;
  WriteHeightfield(huge, {65536, 65535, {0, 0}, {1, 1}, {}});
  std::vector<uint8_t> hugeBytes = huge.TakeBytes();
  // Equal to columns times rows and still within 32 bits, so it agrees with the header, and just
  // the comparison with the bytes left in the stream can reject it.
  const uint32_t count = 65536u * 65535u;
  // The count follows two 4-byte dimensions and four floats, hence offset 24.
  std::memcpy(hugeBytes.data() + 24, &count, 4);
  cases.push_back({"count beyond the stream", hugeBytes});
  std::vector<uint8_t> cut = Bytes({2, 2, {0, 0}, {1, 1}, {1, 2, 3, 4}}, 0);
  // Eight bytes are the trailer and the last height, so the count promises one height more than is
  // there.
  cut.resize(cut.size() - 8);
  cases.push_back({"heights cut short", cut});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBaseMemoryStreamIn stream(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), false, false);
    const Visual::CHeightfield field(stream);
    EXPECT_FALSE(field.IsValid());
    // rfind from position 0 matches a prefix, so the message must begin with the section's name.
    EXPECT_EQ(field.GetError().rfind("Heightfield: ", 0), 0u) << field.GetError();
    EXPECT_TRUE(field.m_heights.empty());
  }
}

TEST(HeightfieldTest, HeightIsBilinearBetweenTheFourSamplesAroundThePointAndClampedAtTheEdges) {
  // 3 x 2 samples, one per unit from (10, 20): row 0 = 0 1 2, row 1 = 10 11 12.
  const std::vector<uint8_t> bytes = Bytes({3, 2, {10.0f, 20.0f}, {3.0f, 2.0f}, {0, 1, 2, 10, 11, 12}}, 0u);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  const Visual::CHeightfield field(stream);
  ASSERT_TRUE(field.IsValid()) << field.GetError();
  const struct {
    float x, z, height;
  } cases[] = {
      {10.0f, 20.0f, 0.0f},   // a sample
      {11.5f, 20.0f, 1.5f},   // between two of a row
      {10.0f, 20.25f, 2.5f},  // between the rows
      {11.5f, 20.5f, 6.5f},   // inside a cell
      {9.0f, 19.0f, 0.0f},    // before the grid: the first sample
      {40.0f, 80.0f, 12.0f},  // past it: the last
      {12.5f, 20.0f, 2.0f},   // past the last column: clamped
      {1e30f, -1e30f, 2.0f},  // far away
  };
  // For (11.5, 20.5) row 0 gives 1.5 and row 1 gives 11.5, and halfway between them is 6.5. The
  // 1e30 case lies far outside integer range and must still clamp to the last column of row 0.
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(field.GetHeight(CMatVector3(c.x, 0.0f, c.z)), c.height) << c.x << ", " << c.z;
  }
  // Indices are clamped one by one: column -4 becomes 0 and row 7 becomes 1, where the sample is
  // 10.
  EXPECT_EQ(field.GetSample(-4, 7), 10.0f);

  const std::vector<uint8_t> empty = Bytes({0, 0, {0, 0}, {0, 0}, {}}, 0u);
  CBaseMemoryStreamIn emptyStream(empty.data(), static_cast<uint32_t>(empty.size()), false, false);
  const Visual::CHeightfield none(emptyStream);
  // With no samples there is nothing to clamp to, so the height is zero.
  EXPECT_EQ(none.GetHeight(CMatVector3(1.0f, 2.0f, 3.0f)), 0.0f);
}

}  // namespace
