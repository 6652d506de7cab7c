/*
 * Checks the saved form of records, a six-byte header of tag and version followed by a body that
 * the derived class reads and writes. Two small record classes stand for the real ones, one nested
 * in the other, and are passed through memory streams. The tests compare exact bytes, read older
 * and damaged records, and make sure that a failed load leaves the target as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"

namespace {

using Logic::KS::CFileObject;
using Logic::KS::CGameTime;

std::vector<uint8_t> RecordBytesOf(const CBaseMemoryStreamOut& out) {
  // Copies only up to the write position, and the copy does not depend on the stream living on.
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// A record in the shape the campaign's records take: values, a string, a
// stored game time and a counted list of nested records. It reads versions 1
// and 2 (2 added the note) and commits only a complete body.
class CRecordTestEntry : public CFileObject {
 public:
  CRecordTestEntry() : CFileObject(Logic::KS::FileTag::kWorldObject, 1) {}
  int32_t value = 0;
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override {
    if (version != 1) return false;
    // Read into a local first, so that a cut stream leaves the old value in place.
    int32_t read = 0;
    StreamReadI32(stream, read);
    if (stream.HasFailed()) return false;
    value = read;
    return true;
  }
  bool SaveBody(CBaseStreamOut& stream) override { return StreamWriteI32(stream, value), true; }
};

class CRecordTestWorld : public CFileObject {
 public:
  CRecordTestWorld() : CFileObject(Logic::KS::FileTag::kWorld, 2) {}

  CGameTime time;
  std::string note;
  std::vector<CRecordTestEntry> entries;
  // Counts each call of the body reader, refused versions included. It lets the tests tell a
  // record rejected at its header from one rejected in its body.
  int bodiesLoaded = 0;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override {
    ++bodiesLoaded;
    if (version < 1 || version > 2) return false;
    uint32_t seconds = 0;
    std::string readNote;
    uint32_t count = 0;
    StreamReadU32(stream, seconds);
    // For version 1 the local note stays empty and is still committed below, so loading an old
    // record clears an earlier note.
    if (version >= 2) StreamReadString(stream, readNote);
    StreamReadU32(stream, count);
    // Each entry record is at least its six-byte header.
    if (stream.HasFailed() || count > stream.Remaining() / 6) return false;
    // Allocated only after the count was checked against the data left. With 20 bytes remaining at
    // most 3 entries pass, so a damaged count cannot ask for a huge vector.
    std::vector<CRecordTestEntry> readEntries(count);
    for (CRecordTestEntry& entry : readEntries) {
      if (!entry.Load(stream)) return false;
    }
    // Nothing can fail from here on, so the members change together or not at all.
    time = CGameTime(seconds);
    note = std::move(readNote);
    entries = std::move(readEntries);
    return true;
  }
  // Always writes the version 2 layout, in the same order in which LoadBody reads it.
  bool SaveBody(CBaseStreamOut& stream) override {
    StreamWriteU32(stream, time.GetSeconds());
    StreamWriteString(stream, note);
    StreamWriteU32(stream, static_cast<uint32_t>(entries.size()));
    for (CRecordTestEntry& entry : entries) {
      if (!entry.Save(stream)) return false;
    }
    return true;
  }
};

CRecordTestWorld SampleRecordWorld() {
  CRecordTestWorld world;
  world.time = CGameTime(CGameTime::kCampaignStart);
  world.note = "day one";
  world.entries.resize(2);
  world.entries[0].value = -5;
  world.entries[1].value = 77;
  return world;
}

TEST(FileObject, tags_put_the_first_letter_in_the_top_byte) {
  static_assert(Logic::KS::MakeFileTag("wrld") == 0x77726C64u);
  static_assert(Logic::KS::FileTag::kKnowledge == 0x6B6E6F77u);
  CBaseMemoryStreamOut out;
  // With an empty body the saved record is the bare header, which makes its bytes easy to compare.
  struct CRecordWorldHeader : CFileObject {
    CRecordWorldHeader() : CFileObject(Logic::KS::FileTag::kWorld, Logic::KS::FileVersion::kWorld) {}
    bool LoadBody(CBaseStreamIn&, uint16_t) override { return true; }
    bool SaveBody(CBaseStreamOut&) override { return true; }
  } header;
  ASSERT_TRUE(header.Save(out));
  // The tag's lowest byte comes first, so "wrld" is stored as d, l, r, w, followed by version 1 as
  // 01 00.
  EXPECT_EQ(RecordBytesOf(out), (std::vector<uint8_t>{0x64, 0x6C, 0x72, 0x77, 0x01, 0x00}));

  CBaseMemoryStreamOut swapped;
  swapped.SetSwap(true);
  ASSERT_TRUE(header.Save(swapped));
  EXPECT_EQ(RecordBytesOf(swapped), (std::vector<uint8_t>{0x77, 0x72, 0x6C, 0x64, 0x00, 0x01}));
  const auto bytes = RecordBytesOf(swapped);
  // The reader must swap as the writer did, or the tag would come out reversed and be refused.
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, true);
  EXPECT_TRUE(header.Load(in));
}

TEST(FileObject, saved_record_reads_back_and_saves_to_the_same_bytes) {
  CRecordTestWorld world = SampleRecordWorld();
  CBaseMemoryStreamOut first;
  ASSERT_TRUE(world.Save(first));
  const auto bytes = RecordBytesOf(first);

  CRecordTestWorld copy;
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(copy.Load(in));
  // The reader has to stop exactly at the end of the record, since nested records follow each
  // other without a gap.
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(copy.time, world.time);
  EXPECT_EQ(copy.note, "day one");
  ASSERT_EQ(copy.entries.size(), 2u);
  EXPECT_EQ(copy.entries[1].value, 77);

  CBaseMemoryStreamOut second;
  ASSERT_TRUE(copy.Save(second));
  EXPECT_EQ(RecordBytesOf(second), bytes);
}

TEST(FileObject, older_body_version_is_handed_to_the_body_reader) {
  // Version 1 has no note.
  CBaseMemoryStreamOut out;
  // Written by hand because Save produces only the current version: tag, version, seconds and an
  // entry count of 0.
  StreamWriteU32(out, Logic::KS::FileTag::kWorld);
  StreamWriteU16(out, 1);
  StreamWriteU32(out, 90000);
  StreamWriteU32(out, 0);
  const auto bytes = RecordBytesOf(out);
  CRecordTestWorld world;
  world.note = "kept";
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(world.Load(in));
  EXPECT_EQ(world.time.GetSeconds(), 90000u);
  EXPECT_EQ(world.note, "");
}

// Every way a record can be wrong fails the load and leaves the object as it was.
TEST(FileObject, foreign_tag_unknown_version_bad_nested_record_or_cut_body_fail_and_change_nothing) {
  CRecordTestWorld source = SampleRecordWorld();
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(source.Save(out));
  const auto good = RecordBytesOf(out);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool bodyRead;
    long consumed;  // bytes consumed when known, else -1
  };
  std::vector<Case> cases;
  {
    auto bytes = good;
    // The first stored byte is the tag's last letter. The load still consumes the whole header of
    // 4 + 2 bytes before it refuses.
    bytes[0] = 'x';
    cases.push_back({"foreign tag", bytes, false, 6});
  }
  {
    auto bytes = good;
    // The low byte of the version, which turns 2 into 3. The header does not judge the version, so
    // the body reader is called and refuses it.
    bytes[4] = 3;
    cases.push_back({"unknown version", bytes, true, -1});
  }
  {
    auto bytes = good;
    // The second entry's tag: header 6, time 4, note 4 + 7, count 4, first entry 10.
    bytes[6 + 4 + 11 + 4 + 10] = 'q';
    cases.push_back({"nested record with a foreign tag", bytes, true, -1});
  }
  {
    auto bytes = good;
    // The low byte of the count, which turns 2 into 255. Only the 20 bytes of two entries follow,
    // enough for 3 headers at most.
    bytes[6 + 4 + 11] = 0xFF;  // entry count
    cases.push_back({"count beyond the data", bytes, true, -1});
  }
  // 19 bytes still allow for 3 headers, so the count of 2 passes and the load fails only in the
  // second entry's value.
  cases.push_back({"body cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), true, -1});
  // Five bytes end in the middle of the version, so the body reader must not be called.
  cases.push_back({"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 5), false, -1});

  for (const Case& c : cases) {
    CRecordTestWorld target;
    target.time = CGameTime(1);
    target.note = "before";
    CBaseMemoryStreamIn in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), false, false);
    EXPECT_FALSE(target.Load(in)) << c.what;
    EXPECT_EQ(target.bodiesLoaded, c.bodyRead ? 1 : 0) << c.what;
    EXPECT_EQ(target.time.GetSeconds(), 1u) << c.what;
    EXPECT_EQ(target.note, "before") << c.what;
    EXPECT_TRUE(target.entries.empty()) << c.what;
    if (c.consumed >= 0) {
      EXPECT_EQ(in.Tell(), c.consumed) << c.what;
    }
  }
}

TEST(FileObject, stream_that_has_already_failed_is_not_read) {
  CRecordTestWorld source = SampleRecordWorld();
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(source.Save(out));
  const auto bytes = RecordBytesOf(out);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  in.SetFailed();
  CRecordTestWorld target;
  EXPECT_FALSE(target.Load(in));
  // The position shows that not even the header was touched.
  EXPECT_EQ(in.Tell(), 0);
}

TEST(FileObject, derived_classes_share_the_base_tag) {
  // The derived entry sets no tag of its own, so a reader of the base class accepts its record.
  struct CRecordLocationEntry : CRecordTestEntry {};
  CRecordLocationEntry location;
  location.value = 4;
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(location.Save(out));
  const auto bytes = RecordBytesOf(out);
  CRecordTestEntry plain;
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(plain.Load(in));
  EXPECT_EQ(plain.value, 4);
  EXPECT_EQ(bytes[0], 0x6A);  // "wobj" stored as "jbow"
}

}  // namespace
