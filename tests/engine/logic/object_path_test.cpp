/*
 * Checks the readers of single records, CObject and CPath, against bytes from the kit's writer,
 * without a level around them. The tests pin where a record ends, what older versions leave out
 * and how counts larger than the stream are refused. The object tests then set fields by hand to
 * check Contains and GetHeading. An object record carries its own version byte, while a path is
 * read by the version its caller passes in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/math/matrix33.h"
#include "engine/logic/object.h"
#include "engine/logic/path.h"
#include "tools/level_stream/level_stream_writer.h"

namespace {

using Kit::LevelStream::CByteWriter;
using Kit::LevelStream::ObjectRecord;
using Kit::LevelStream::PathRecord;

CBaseMemoryStreamIn StreamOver(const std::vector<uint8_t>& bytes, bool swap = false) {
  return CBaseMemoryStreamIn(bytes.data(), static_cast<uint32_t>(bytes.size()), false, swap);
}

// Lists the matrix row by row, the order in which ObjectRecord stores its orientation.
std::array<float, 9> RowsOf(const CMatMatrix33& m) {
  return {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22};
}

TEST(LogicObject, full_record_reads_every_field_in_either_byte_order) {
  ObjectRecord record;
  // Four different bytes, so a value read in the wrong order would come out as 0xD4C3B2A1.
  record.id = 0xA1B2C3D4;
  record.name = "spawn_01";
  record.shape = 1;
  record.position = {1.5f, -2.0f, 3.25f};
  // The matrix is not symmetric, so mixing up rows and columns would show.
  record.orientation = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  record.extents = {4, 5, 6};
  record.group = "Spawns";
  record.layer = 3;
  record.type = -2;
  record.subtype = 7;
  record.lists[0] = {10, 11};
  // The largest 32-bit value must pass through as plain data. With the first and last lists filled
  // and the four between them empty, a list read into the wrong slot shows.
  record.lists[5] = {0xFFFFFFFF};
  for (bool bigEndian : {false, true}) {
    CByteWriter out(bigEndian);
    WriteObjectRecord(out, record);
    out.U8(0x5A);  // the next record's first byte
    auto stream = StreamOver(out.GetBytes(), bigEndian);
    Logic::CObject object(stream);
    ASSERT_FALSE(stream.HasFailed());
    EXPECT_EQ(object.id, 0xA1B2C3D4u);
    EXPECT_EQ(object.name, "spawn_01");
    EXPECT_EQ(object.shape, 1);
    EXPECT_EQ(object.position, CMatVector3(1.5f, -2.0f, 3.25f));
    EXPECT_EQ(RowsOf(object.orientation), record.orientation);
    EXPECT_EQ(object.extents, CMatVector3(4, 5, 6));
    EXPECT_EQ(object.group, "Spawns");
    EXPECT_EQ(object.layer, 3);
    EXPECT_EQ(object.type, -2);
    EXPECT_EQ(object.subtype, 7);
    EXPECT_EQ(object.lists[0], (std::vector<uint32_t>{10, 11}));
    for (int list = 1; list < 5; ++list) EXPECT_TRUE(object.lists[static_cast<size_t>(list)].empty());
    EXPECT_EQ(object.lists[5], (std::vector<uint32_t>{0xFFFFFFFF}));
    uint8_t next = 0;
    // A single byte has no byte order, so the same marker value is expected in both runs.
    StreamReadU8(stream, next);
    EXPECT_EQ(next, 0x5A) << "the record must end exactly after list 5";
  }
}

TEST(LogicObject, record_below_version_7_is_one_byte_and_leaves_an_empty_object) {
  ObjectRecord record;
  record.version = 6;
  record.name = "never written";
  CByteWriter out;
  WriteObjectRecord(out, record);
  out.U8(0x77);
  // The version byte plus the marker. The name set above is not written.
  ASSERT_EQ(out.GetBytes().size(), 2u);
  auto stream = StreamOver(out.GetBytes());
  Logic::CObject object(stream);
  EXPECT_FALSE(stream.HasFailed());
  // The reader stops right after the version byte and leaves the marker to whatever reads next.
  EXPECT_EQ(stream.Tell(), 1);
  EXPECT_TRUE(object.name.empty());
  EXPECT_EQ(object.layer, 0);
  EXPECT_EQ(object.shape, 0);
  EXPECT_EQ(object.extents, CMatVector3());
  // The object keeps its defaults, and the default orientation is the identity, not a matrix of
  // zeros.
  EXPECT_EQ(RowsOf(object.orientation), (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(LogicObject, list_count_beyond_the_stream_fails_the_read_without_reserving) {
  ObjectRecord record;
  CByteWriter out;
  WriteObjectRecord(out, record);
  std::vector<uint8_t> bytes = out.TakeBytes();
  // List 5 is the last two bytes (count 0); claim 65535 values.
  bytes[bytes.size() - 2] = 0xFF;
  // Both bytes are 0xFF, so the count is 65535 in either byte order.
  bytes[bytes.size() - 1] = 0xFF;
  auto stream = StreamOver(bytes);
  Logic::CObject object(stream);
  EXPECT_TRUE(stream.HasFailed());
  EXPECT_TRUE(object.lists[5].empty());
}

TEST(LogicObject, box_spans_from_its_origin_to_twice_its_extents_with_faces_inside) {
  // A new object is a box at the origin with no rotation, so local and world coordinates agree in
  // the first checks.
  Logic::CObject box;
  box.extents = CMatVector3(1, 2, 3);
  EXPECT_TRUE(box.Contains(CMatVector3(0, 0, 0)));
  // The far corner is twice the extents, and a point exactly on a face counts as inside.
  EXPECT_TRUE(box.Contains(CMatVector3(2, 4, 6)));
  EXPECT_TRUE(box.Contains(CMatVector3(1, 2, 3)));  // the centre
  EXPECT_FALSE(box.Contains(CMatVector3(-0.1f, 1, 1)));
  EXPECT_FALSE(box.Contains(CMatVector3(1, 1, 6.1f)));

  // Turned a quarter about Y and moved: local z now runs along world -x.
  Logic::CObject turned = box;
  // The rows are the box's own axes in world space. A point is moved by the position and then
  // measured along each row.
  turned.orientation.SetRow(0, CMatVector3(0, 0, 1));
  turned.orientation.SetRow(1, CMatVector3(0, 1, 0));
  turned.orientation.SetRow(2, CMatVector3(-1, 0, 0));
  turned.position = CMatVector3(10, 0, 0);
  // Relative to the position this is (-5.9, 1, 1.9), which gives 1.9, 1 and 5.9 along the rows,
  // within the limits 2, 4 and 6. The next point gives -0.5 along the third row and falls outside.
  EXPECT_TRUE(turned.Contains(CMatVector3(10 - 5.9f, 1, 1.9f)));
  EXPECT_FALSE(turned.Contains(CMatVector3(10 + 0.5f, 1, 1)));
}

TEST(LogicObject, sphere_contains_strictly_inside_its_radius_and_other_shapes_nothing) {
  Logic::CObject sphere;
  sphere.shape = Logic::CObject::kShapeSphere;
  sphere.position = CMatVector3(5, 5, 5);
  // The radius is the x extent, here 2. The other two are zero to show that they play no part.
  sphere.extents = CMatVector3(2, 0, 0);
  EXPECT_TRUE(sphere.Contains(CMatVector3(5 + 1.999f, 5, 5)));
  // Exactly at the radius and therefore outside, unlike a point on a box face.
  EXPECT_FALSE(sphere.Contains(CMatVector3(7, 5, 5)));

  Logic::CObject odd = sphere;
  odd.shape = 2;
  // Even the centre is not contained when the shape is neither box nor sphere.
  EXPECT_FALSE(odd.Contains(sphere.position));
}

TEST(LogicObject, heading_follows_the_y_rotation_and_falls_back_when_lying_on_its_side) {
  Logic::CObject object;
  object.orientation.RotationCardinal(1, 0.5f);
  EXPECT_NEAR(object.GetHeading(), 0.5f, 1e-6f);

  // Y axis along world X: the usual pair (m20, m00) is (0, 0) here, so only
  // the fallback pair (m02, m22) gives an answer other than 0.
  Logic::CObject lying;
  lying.orientation.SetRow(0, CMatVector3(0, 0, 0.6f));
  lying.orientation.SetRow(1, CMatVector3(1, 0, 0));
  lying.orientation.SetRow(2, CMatVector3(0, -1, 0.8f));
  // The result is about 0.6435 radians, clearly different from the 0 that atan2 gives for the pair
  // (0, 0).
  EXPECT_FLOAT_EQ(lying.GetHeading(), std::atan2(0.6f, 0.8f));
}

TEST(LogicPath, second_name_is_read_only_from_level_version_4) {
  PathRecord record;
  record.value1 = 7;
  record.value2 = 9;
  record.name = "patrol";
  record.secondName = "alt";
  record.points = {{1, 2, 3}, {4, 5, 6}};
  record.namedValues = {{"speed", 3}, {"wait", 10}, {"speed", 4}};
  // A path record has no version of its own, so writer and reader must be given the same one.
  for (uint32_t version : {3u, 4u}) {
    CByteWriter out;
    WritePathRecord(out, record, version);
    auto stream = StreamOver(out.GetBytes());
    Logic::CPath path;
    ASSERT_TRUE(path.Read(stream, version)) << version;
    // A version 3 reader that looked for a second name would take the point count for a string
    // length and not end here.
    EXPECT_TRUE(stream.IsEnd());
    EXPECT_EQ(path.value1, 7u);
    EXPECT_EQ(path.value2, 9u);
    EXPECT_EQ(path.name, "patrol");
    EXPECT_EQ(path.secondName, version >= 4 ? "alt" : "");
    EXPECT_EQ(path.points, (std::vector<CMatVector3>{{1, 2, 3}, {4, 5, 6}}));
    // A repeated name keeps the later value.
    EXPECT_EQ(path.namedValues, (std::map<std::string, uint32_t>{{"speed", 4}, {"wait", 10}}));
  }
}

TEST(LogicPath, empty_record_is_sixteen_bytes_plus_its_strings) {
  PathRecord record;
  record.name = "ab";
  CByteWriter v3;
  WritePathRecord(v3, record, 3);
  // The sixteen bytes are two values and two counts of four bytes each. The name adds a four-byte
  // length and its two letters.
  EXPECT_EQ(v3.GetBytes().size(), 16u + 4u + 2u);
  auto stream = StreamOver(v3.GetBytes());
  Logic::CPath path;
  EXPECT_TRUE(path.Read(stream, 3));
  EXPECT_TRUE(stream.IsEnd());
}

TEST(LogicPath, counts_beyond_the_stream_are_refused) {
  PathRecord record;
  record.points = {{1, 2, 3}};
  CByteWriter out;
  WritePathRecord(out, record, 4);
  std::vector<uint8_t> bytes = out.TakeBytes();
  // The point count sits after two values and two empty strings.
  bytes[16] = 0xFF;
  // Two values and two string lengths take 4 x 4 = 16 bytes, so the count fills bytes 16 to 19 and
  // becomes 0x7FFFFFFF. At twelve bytes a point, a size check in 32 bits would overflow.
  bytes[17] = 0xFF;
  bytes[18] = 0xFF;
  bytes[19] = 0x7F;
  auto stream = StreamOver(bytes);
  Logic::CPath path;
  EXPECT_FALSE(path.Read(stream, 4));
  EXPECT_TRUE(stream.HasFailed());
  // The refusal comes before any point is stored, even though the stream does hold one.
  EXPECT_TRUE(path.points.empty());
}

}  // namespace
