/*
 * Exercises reading and writing through CFsFileInput, CFsFileOutput and ReadFileToString. The
 * parameterised tests call Offer first, which places the same bytes on disk or in a mounted
 * package, and then expect identical behaviour from both sources. The remaining tests cover
 * package priority, missing files, and output. Errors are observed through m_reports, which the
 * FsTest callback fills.
 */
#include <gtest/gtest.h>

#include <memory>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_output.h"
#include "tests/code_shared/fs/fs_test_support.h"

namespace {

using fs_test::Bytes;
using fs_test::FsTest;
using fs_test::Pattern;

// The same file offered on disk or in a mounted package.
class FileInputSourceTest : public FsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter picks the source: true mounts a package, false writes a plain file. Call it
  // before opening the input.
  void Offer(const char* name, const std::vector<uint8_t>& bytes) {
    if (GetParam()) {
      CKitPakWriter writer;
      writer.AddFile(name, bytes);
      writer.AddFile("neighbour.bin", Pattern(64, 99));  // data right behind the file
      m_image = writer.Build();
      m_package = std::make_unique<CFsPak>(m_image.data(), m_image.size(), false);
      ASSERT_TRUE(CFsFileSystem::Instance()->AddPackage(m_package.get(), false));
    } else {
      fs_test::WriteDiskFile(name, bytes);
    }
  }

  // The image is declared before the package so that it is destroyed after it. Both outlive
  // TearDown, which drops the file system while the package still exists.
  std::vector<uint8_t> m_image;
  std::unique_ptr<CFsPak> m_package;
};

// Reading exactly all 10 bytes leaves the input open and at its end without a report. The eleventh
// byte fails, is reported with the severity given to the constructor (4), and closes the input,
// after which Tell returns -1. In the package case the neighbour's bytes follow directly, so the
// limit has to come from the entry's size.
TEST_P(FileInputSourceTest, ReadingToTheEndWorksAndOneByteMoreIsReportedAndCloses) {
  Offer("ten.bin", Bytes("0123456789"));
  CFsFileInput input("ten.bin", 4);
  ASSERT_TRUE(input.IsOpen());
  EXPECT_EQ(input.IsFromPackage(), GetParam());
  EXPECT_EQ(input.GetSize(), 10u);
  char buffer[10];
  EXPECT_TRUE(input.Read(buffer, 10));
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_TRUE(input.IsEnd());
  EXPECT_TRUE(m_reports.empty());

  EXPECT_FALSE(input.Read(buffer, 1));
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_EQ(m_reports[0].code, kFsErrorRead);
  EXPECT_EQ(m_reports[0].severity, 4);
  EXPECT_EQ(m_reports[0].name, "ten.bin");
  EXPECT_FALSE(input.IsOpen());
  EXPECT_TRUE(input.IsEnd());
  EXPECT_EQ(input.Tell(), -1);
  EXPECT_FALSE(input.Read(buffer, 1));
  EXPECT_EQ(m_reports.size(), 1u);  // a closed input stays quiet
}

// The offset given to CreateSubStream counts from the start of the file, not from the parent's
// position: with the parent at 50, offset 100 yields bytes[100]. Positions inside the sub-stream
// start at 0, so Seek(5) followed by Skip(5) gives 10, which is bytes[110]. Reading 10 more
// reaches the end of the 20 byte range, and a further Skip fails although the file goes on.
TEST_P(FileInputSourceTest, ASubRangeReadsItsBytesWithPositionsFromItsOwnStart) {
  std::vector<uint8_t> bytes = Pattern(300, 5);
  Offer("range.bin", bytes);
  CFsFileInput parent("range.bin", 1);
  ASSERT_TRUE(parent.Seek(50));
  std::unique_ptr<CBaseStreamInSeekable> sub = parent.CreateSubStream(100, 20);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Tell(), 0);
  uint8_t byte = 0;
  ASSERT_TRUE(sub->Read(&byte, 1));
  EXPECT_EQ(byte, bytes[100]);
  ASSERT_TRUE(sub->Seek(5));
  ASSERT_TRUE(sub->Read(&byte, 1));
  EXPECT_EQ(byte, bytes[105]);
  ASSERT_TRUE(sub->Seek(5));
  ASSERT_TRUE(sub->Skip(5));
  EXPECT_EQ(sub->Tell(), 10);
  uint8_t rest[10];
  ASSERT_TRUE(sub->Read(rest, 10));
  EXPECT_TRUE(std::equal(rest, rest + 10, bytes.begin() + 110));
  EXPECT_TRUE(sub->IsEnd());
  EXPECT_FALSE(sub->Skip(1));
  // The parent keeps its own position.
  EXPECT_EQ(parent.Tell(), 50);
  // A range outside the file is refused.
  EXPECT_EQ(parent.CreateSubStream(290, 20), nullptr);
  EXPECT_TRUE(m_reports.empty());
}

// Both moves start at 2 in a 10 byte file and aim for 11, by Seek(11) or by Skip(9). The move
// itself only marks the input as failed, with no report; the next read is what reports and closes.
TEST_P(FileInputSourceTest, AReadAfterASeekOrSkipPastTheEndIsReportedAndCloses) {
  Offer("ten.bin", Bytes("0123456789"));
  const struct {
    const char* what;
    bool (*move)(CFsFileInput&);
  } cases[] = {
      {"seek", [](CFsFileInput& in) { return in.Seek(11); }},
      {"skip", [](CFsFileInput& in) { return in.Skip(9); }},
  };
  for (const auto& c : cases) {
    // Each case expects exactly one report, so those of the previous case are dropped.
    m_reports.clear();
    CFsFileInput input("ten.bin", 3);
    ASSERT_TRUE(input.Seek(2));
    EXPECT_FALSE(c.move(input)) << c.what;
    EXPECT_TRUE(input.HasFailed()) << c.what;
    EXPECT_TRUE(input.IsEnd()) << c.what;
    EXPECT_EQ(input.Remaining(), 0u) << c.what;
    EXPECT_TRUE(m_reports.empty()) << c.what;
    // The bytes at the old place must not come back as if they were those
    // asked for.
    char byte = 0;
    EXPECT_FALSE(input.Read(&byte, 1)) << c.what;
    // The failed read leaves the caller's buffer untouched.
    EXPECT_EQ(byte, 0) << c.what;
    ASSERT_EQ(m_reports.size(), 1u) << c.what;
    EXPECT_EQ(m_reports[0].code, kFsErrorRead) << c.what;
    EXPECT_EQ(m_reports[0].severity, 3) << c.what;
    EXPECT_FALSE(input.IsOpen()) << c.what;
  }

  // A seek back inside the input before reading makes it usable again.
  CFsFileInput input("ten.bin", 3);
  EXPECT_FALSE(input.Seek(11));
  ASSERT_TRUE(input.Seek(4));
  EXPECT_FALSE(input.IsEnd());
  char byte = 0;
  ASSERT_TRUE(input.Read(&byte, 1));
  EXPECT_EQ(byte, '4');
}

// The bytes 78 56 34 12 are read lowest first and give 0x12345678. The second read finds one byte
// where it needs four, so it fails and value keeps its earlier content.
TEST_P(FileInputSourceTest, TypedReadsGoThroughTheFileInput) {
  Offer("typed.bin", std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0xAA});
  CFsFileInput input("typed.bin", 1);
  uint32_t value = 0;
  StreamReadU32(input, value);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(input.Remaining(), 1u);
  StreamReadU32(input, value);
  EXPECT_TRUE(input.HasFailed());
  EXPECT_EQ(value, 0x12345678u);
}

// The generated names end in "/Disk" or "/Package"; FsTest replaces that slash before using the
// name for a folder.
INSTANTIATE_TEST_SUITE_P(DiskAndPackage, FileInputSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Package" : "Disk"; });

class FileStreamTest : public FsTest {};

TEST_F(FileStreamTest, ANameInAPackageAndOnDiskIsReadFromThePackage) {
  fs_test::WriteDiskFile("configs/a.txt", Bytes("disk"));
  CKitPakWriter writer;
  writer.AddFile("configs/a.txt", "package");
  std::vector<uint8_t> image = writer.Build();
  CFsPak package(image.data(), image.size(), false);
  CFsFileSystem::Instance()->AddPackage(&package, false);
  EXPECT_EQ(ReadFileToString("Configs\\A.txt"), "package");
  // Unmounting uncovers the disk file of the same name. It also has to happen before the local
  // package goes out of scope, which is earlier than TearDown.
  CFsFileSystem::Instance()->RemovePackage(&package);
  EXPECT_EQ(ReadFileToString("Configs\\A.txt"), "disk");
}

// Opening reports once, with the name as the caller spelled it. The calls that follow on the
// closed input add no reports, and even an empty sub-range is refused.
TEST_F(FileStreamTest, AMissingInputIsReportedWithItsSeverityAndCannotMakeSubRanges) {
  CFsFileInput input("nowhere/none.txt", 7);
  EXPECT_FALSE(input.IsOpen());
  EXPECT_TRUE(input.IsEnd());
  EXPECT_EQ(input.Tell(), -1);
  EXPECT_EQ(input.CreateSubStream(0, 0), nullptr);
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_EQ(m_reports[0].code, kFsErrorNotFound);
  EXPECT_EQ(m_reports[0].severity, 7);
  EXPECT_EQ(m_reports[0].name, "nowhere/none.txt");
}

TEST_F(FileStreamTest, AMissingFileOpenedAsFatalEndsTheProgramNamingIt) {
  // The statement runs in a child process, so clearing the callback there leaves this test's own
  // file system alone. Without a callback, the message on standard error is what identifies the
  // file.
  EXPECT_EXIT(
      {
        CFsFileSystem::Instance()->SetErrorCallback(nullptr, nullptr);
        ReadFileToString("configs\\missing.txt");
      },
      ::testing::ExitedWithCode(1), "fatal file error 0 .*configs\\\\missing.txt");
}

// A file holding a, b, 0, c gives "ab", so this function does not suit binary data. An empty file
// gives an empty string.
TEST_F(FileStreamTest, ReadFileToStringStopsAtTheFirstZeroByte) {
  fs_test::WriteDiskFile("z.txt", std::vector<uint8_t>{'a', 'b', 0, 'c'});
  fs_test::WriteDiskFile("empty.txt", {});
  EXPECT_EQ(ReadFileToString("z.txt"), "ab");
  EXPECT_EQ(ReadFileToString("empty.txt"), "");
}

// The second constructor argument selects appending; false discards the old content. Each output
// sits in its own block so that it is destroyed before the file is read back.
TEST_F(FileStreamTest, OutputTruncatesOrAppendsAndFindsTheFileWhateverItsCase) {
  fs_test::WriteDiskFile("Out/Log.txt", Bytes("old text"));
  {
    CFsFileOutput output("out\\log.txt", true);
    EXPECT_TRUE(output.Write(" more", 5));
  }
  EXPECT_EQ(fs_test::ReadDiskFile("Out/Log.txt"), Bytes("old text more"));
  {
    CFsFileOutput output("OUT/LOG.TXT", false);
    EXPECT_TRUE(output.Write("new", 3));
    EXPECT_EQ(output.Tell(), 3u);
  }
  EXPECT_EQ(fs_test::ReadDiskFile("Out/Log.txt"), Bytes("new"));
  // The existing "Out" folder was reused instead of a second one being made in the caller's
  // spelling.
  EXPECT_FALSE(std::filesystem::exists("out"));
}

// With swap on, the 32 and 16 bit values land highest byte first, as 1 2 3 4 and 5 6. The three
// byte WriteValue and the raw Write keep their order, and Skip(2) fills the gap with two zero
// bytes.
TEST_F(FileStreamTest, OutputSwapReversesTypedValuesOnly) {
  {
    CFsFileOutput output("swap.bin", false);
    output.SetSwap(true);
    StreamWriteU32(output, 0x01020304u);
    StreamWriteU16(output, 0x0506u);
    const uint8_t three[3] = {7, 8, 9};
    output.WriteValue(three, 3);
    output.Write("\x0A\x0B", 2);
    output.Skip(2);
    output.Write("\x0C", 1);
  }
  EXPECT_EQ(fs_test::ReadDiskFile("swap.bin"),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0A, 0x0B, 0, 0, 0x0C}));
}

// The output does not create missing folders. Unlike a missing input it makes no report, so
// callers must check IsOpen or the result of Write; Tell gives 0xFFFFFFFF.
TEST_F(FileStreamTest, AnOutputThatCouldNotOpenFailsItsWritesQuietly) {
  CFsFileOutput output("no_folder/x/y.bin", false);
  EXPECT_FALSE(output.IsOpen());
  EXPECT_FALSE(output.Write("a", 1));
  EXPECT_EQ(output.Tell(), 0xFFFFFFFFu);
  EXPECT_TRUE(m_reports.empty());
}

}  // namespace
