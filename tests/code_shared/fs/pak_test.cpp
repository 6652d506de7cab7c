/*
 * Checks that packages built by CKitPakWriter load, look up and read back correctly, and that
 * damaged ones are refused. PakSourceTest runs the same tests over a package on disk, an image the
 * package copies and an image it reads in place. Further tests cover raw reads, duplicate names,
 * two reading threads and the reference counts that keep an entry alive. The corrupt cases patch a
 * valid image at fixed offsets, then go through CheckImage and through loading, which ends the
 * process and so runs in a child.
 */
#include "code_shared/fs/pak.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "code_shared/fs/pak_entry_reader.h"
#include "tests/code_shared/fs/fs_test_support.h"

namespace {

using fs_test::Bytes;
using fs_test::FsTest;
using fs_test::Pattern;

// Reads the whole entry through a fresh reader, so the read starts at the entry's first byte. A
// short read is recorded as a failure, but the buffer is still returned at full size, with zeros
// where nothing arrived.
std::vector<uint8_t> ReadEntry(CFsPak::CFile* entry) {
  CFsPakEntryReader reader(entry);
  std::vector<uint8_t> bytes(entry->GetSize());
  uint64_t got = reader.Read(bytes.data(), bytes.size());
  EXPECT_EQ(got, bytes.size()) << entry->GetName();
  return bytes;
}

// Gives null when either the directory or the file is missing, so a test that expects null does
// not learn which of the two failed.
CFsPak::CFile* Find(const CFsPak& package, const char* directory, const char* file) {
  CFsPak::CDirectory* found = package.FindDirectory(directory);
  return found ? found->FindFile(file) : nullptr;
}

enum class Source { kDisk, kImageCopied, kImageInPlace };

class PakSourceTest : public FsTest, public ::testing::WithParamInterface<Source> {
 protected:
  // Builds the package from the source under test. Calling it again replaces m_image, so a package
  // made earlier with kImageInPlace must not be read after that.
  std::unique_ptr<CFsPak> Make(const CKitPakWriter& writer) {
    m_image = writer.Build();
    switch (GetParam()) {
      case Source::kDisk: return std::make_unique<CFsPak>(WritePackage(writer, "test.pak"));
      case Source::kImageCopied: {
        auto package = std::make_unique<CFsPak>(m_image.data(), m_image.size(), true);
        m_image.assign(m_image.size(), 0xEE);  // the package must not read the caller's bytes
        return package;
      }
      case Source::kImageInPlace: return std::make_unique<CFsPak>(m_image.data(), m_image.size(), false);
    }
    // The switch returns for each listed Source; this line gives the function a result for a value
    // outside the list.
    return nullptr;
  }

  // Backs the package in the in-place case, so it has to outlive it. The tests keep the package in
  // a local variable, which is destroyed before the fixture.
  std::vector<uint8_t> m_image;
};

TEST_P(PakSourceTest, EveryEntryOfAWrittenPackageReadsBackByteForByte) {
  CKitPakWriter writer;
  // The paths spell the same folder as Data/Levels and data/levels on purpose: both files have to
  // end up in one directory of the package.
  std::map<std::string, std::vector<uint8_t>> contents = {
      {"Data/Levels/demo.lvl", Pattern(5000, 1)},
      {"data/levels/other.lvl", Pattern(17, 2)},
      {"Configs/Sectors.txt", Bytes("sector A1\n")},
      {"root.bin", Pattern(70000, 3)},
      {"data/empty.dat", {}},
  };
  uint32_t extra = 7;
  // The map hands out paths in byte order, where upper case comes first. Configs/Sectors.txt is
  // therefore added first and gets extra 7, then Data/Levels/demo.lvl gets 8, and so on up to
  // root.bin with 11.
  for (const auto& [path, bytes] : contents) ASSERT_TRUE(writer.AddFile(path, bytes, extra++));
  auto package = Make(writer);
  ASSERT_TRUE(package->IsValid());
  EXPECT_TRUE(m_reports.empty());

  for (const auto& [path, bytes] : contents) {
    std::string directory = CKitPakWriter::DirectoryKey(path);
    std::string file = CKitPakWriter::FileName(path);
    CFsPak::CFile* entry = Find(*package, directory.c_str(), file.c_str());
    ASSERT_NE(entry, nullptr) << path;
    EXPECT_EQ(entry->GetSize(), bytes.size());
    EXPECT_EQ(entry->GetPackage(), package.get());
    EXPECT_EQ(ReadEntry(entry), bytes) << path;
  }
  EXPECT_EQ(Find(*package, "\\configs\\", "sectors.txt")->GetExtra(), 7u);
}

TEST_P(PakSourceTest, LooksUpDirectoriesAndFilesWithoutRegardToCase) {
  CKitPakWriter writer;
  writer.AddFile("Data/Levels/A.lvl", Bytes("a"));
  auto package = Make(writer);
  EXPECT_NE(Find(*package, "\\DATA\\Levels\\", "A.LVL"), nullptr);
  EXPECT_NE(Find(*package, "/data/levels/", "a.lvl"), nullptr);
  // A file in a subfolder must not be found through its parent: directories are looked up by their
  // full key, not walked level by level.
  EXPECT_EQ(Find(*package, "\\data\\", "a.lvl"), nullptr);
  EXPECT_EQ(Find(*package, "\\data\\levels\\", "b.lvl"), nullptr);
}

TEST_P(PakSourceTest, EmptyPackagesEmptyDirectoriesAndEmptyEntriesAreValid) {
  CKitPakWriter none;
  auto empty = Make(none);
  EXPECT_TRUE(empty->IsValid());
  // Even the root directory is absent until something is stored in it.
  EXPECT_EQ(empty->FindDirectory("\\"), nullptr);

  CKitPakWriter writer;
  writer.AddDirectory("Saves");
  writer.AddFile("zero.dat", std::vector<uint8_t>{});
  auto package = Make(writer);
  ASSERT_TRUE(package->IsValid());
  CFsPak::CDirectory* saves = package->FindDirectory("\\saves\\");
  ASSERT_NE(saves, nullptr);
  EXPECT_TRUE(saves->GetFiles().empty());
  CFsPak::CFile* zero = Find(*package, "\\", "zero.dat");
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->GetSize(), 0u);
  CFsPakEntryReader reader(zero);
  uint8_t byte = 0;
  EXPECT_EQ(reader.Read(&byte, 1), 0u);
}

TEST_P(PakSourceTest, AnEntryReaderStopsAtItsEntryAndSeeksWithinIt) {
  CKitPakWriter writer;
  writer.AddFile("a.bin", Bytes("0123456789"));
  // This second entry gives an overrun something to hit: a read past the end of a.bin could bring
  // in ABC instead of stopping.
  writer.AddFile("b.bin", Bytes("ABCDEFGHIJ"));
  auto package = Make(writer);
  CFsPakEntryReader reader(Find(*package, "\\", "a.bin"));
  reader.Seek(6);
  char buffer[16] = {};
  // Asking for more than is left gives the rest of this entry, never the
  // bytes of the next one.
  EXPECT_EQ(reader.Read(buffer, 16), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  // An entry reader answers 0 at its end, unlike ReadRaw on the package, which answers kFailed
  // there.
  EXPECT_EQ(reader.Read(buffer, 16), 0u);
  // Seeking past the end stops at the entry's size, here 10, instead of failing or keeping 1000.
  reader.Seek(1000);
  EXPECT_EQ(reader.GetPosition(), 10u);
}

INSTANTIATE_TEST_SUITE_P(AllSources, PakSourceTest,
                         ::testing::Values(Source::kDisk, Source::kImageCopied, Source::kImageInPlace));

TEST(PakImageTest, RawReadsAtTheEndOfAnImageReturnTheRestThenFail) {
  CKitPakWriter writer;
  writer.AddFile("a.bin", Pattern(100, 9));
  std::vector<uint8_t> image = writer.Build();
  CFsPak package(image.data(), image.size(), false);
  uint8_t buffer[16];
  EXPECT_EQ(package.SetPosition(image.size() - 10), image.size() - 10);
  EXPECT_EQ(package.ReadRaw(buffer, 16), 10u);
  // The read before took the last 10 bytes, so the position is at the end. A request for 0 bytes
  // still succeeds there, which keeps "nothing asked" apart from "nothing left".
  EXPECT_EQ(package.ReadRaw(buffer, 16), CFsPak::kFailed);
  EXPECT_EQ(package.ReadRaw(buffer, 0), 0u);
  EXPECT_EQ(package.SetPosition(image.size() + 50), image.size());
}

class PakTest : public FsTest {};

TEST_F(PakTest, AMissingPackageFileIsInvalidWithoutAReport) {
  CFsPak package("no_such.pak");
  EXPECT_FALSE(package.IsValid());
  EXPECT_FALSE(CFsFileSystem::Instance()->AddPackage(&package, false));
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(PakTest, ADirectoryOrFileNameStoredTwiceKeepsItsFirstRecord) {
  CKitPakWriter writer;
  writer.AddFile("a/x.txt", Bytes("first dir"));
  writer.AddFile("b/x.txt", Bytes("second dir"));
  writer.AddFile("c/y1", Bytes("first file"));
  writer.AddFile("c/y2", Bytes("second file"));
  std::vector<uint8_t> image = writer.Build();
  // Rename "\b\" to "\a\" and "y2" to "y1" in the directory block.
  auto patch = [&image](std::string_view from, std::string_view to) {
    // Old and new names have the same length, so no stored length or offset has to change. The
    // views include the closing zero byte to match the end of a stored name, not a longer name
    // that merely starts alike.
    auto at = std::search(image.begin(), image.end(), from.begin(), from.end());
    // A failed ASSERT here leaves just the lambda, so the test is marked as failed but carries on
    // with an unpatched image.
    ASSERT_NE(at, image.end());
    std::copy(to.begin(), to.end(), at);
  };
  patch(std::string_view("\\b\\\0", 4), std::string_view("\\a\\\0", 4));
  patch(std::string_view("y2\0", 3), std::string_view("y1\0", 3));
  CFsPak package(image.data(), image.size(), false);
  ASSERT_TRUE(package.IsValid());
  EXPECT_EQ(ReadEntry(Find(package, "\\a\\", "x.txt")), Bytes("first dir"));
  EXPECT_EQ(ReadEntry(Find(package, "\\c\\", "y1")), Bytes("first file"));
  // The second y1 record is dropped on loading, not kept beside the first, so the directory counts
  // one file.
  EXPECT_EQ(package.FindDirectory("\\c\\")->GetFiles().size(), 1u);
}

TEST_F(PakTest, TwoThreadsReadingDifferentEntriesOfOneDiskPackageEachGetTheirOwnBytes) {
  CKitPakWriter writer;
  const int kEntries = 16;
  // Size and pattern both depend on i, so bytes taken from a neighbouring entry cannot pass for
  // the right ones.
  for (int i = 0; i < kEntries; ++i) writer.AddFile("e" + std::to_string(i), Pattern(3000 + 131 * i, i));
  CFsPak package(WritePackage(writer, "threads.pak"));
  ASSERT_TRUE(package.IsValid());

  // One thread walks the entries upwards, the other downwards: mostly
  // different entries at a time, and the same entry's reference count
  // changed from both when they cross.
  auto worker = [&package](bool upwards, bool* ok) {
    // 400 rounds over 16 entries give 25 full passes in each thread.
    for (int round = 0; round < 400; ++round) {
      int step = round % kEntries;
      int i = upwards ? step : kEntries - 1 - step;
      CFsPak::CFile* entry = package.FindDirectory("\\")->FindFile("e" + std::to_string(i));
      CFsPakEntryReader reader(entry);
      std::vector<uint8_t> bytes(entry->GetSize());
      // Small reads, so that the two threads' positionings interleave.
      for (size_t at = 0; at < bytes.size(); at += 97) {
        // The last read is shorter: entry 0 has 3000 bytes, which makes 30 reads of 97 and one of
        // 90.
        uint64_t n = std::min<size_t>(97, bytes.size() - at);
        // The threads report through their own flags, which the test reads after both joins, so
        // the flags need no lock.
        if (reader.Read(bytes.data() + at, n) != n) *ok = false;
      }
      if (bytes != Pattern(3000 + 131 * i, i)) *ok = false;
    }
  };
  bool upOk = true, downOk = true;
  std::thread up(worker, true, &upOk);
  std::thread down(worker, false, &downOk);
  up.join();
  down.join();
  EXPECT_TRUE(upOk);
  EXPECT_TRUE(downOk);
  // With the readers gone just the package's own reference may remain. A lost update between the
  // threads would leave another count here.
  for (const auto& [name, entry] : package.FindDirectory("\\")->GetFiles()) {
    EXPECT_EQ(entry->GetReferenceCount(), 1) << name;
  }
}

TEST_F(PakTest, AReaderKeepsItsEntryAliveAfterThePackageLetsGoOfIt) {
  CKitPakWriter writer;
  writer.AddFile("kept.txt", Bytes("kept"));
  std::vector<uint8_t> image = writer.Build();
  auto package = std::make_unique<CFsPak>(image.data(), image.size(), true);
  CFsPak::CFile* entry = Find(*package, "\\", "kept.txt");
  auto reader = std::make_unique<CFsPakEntryReader>(entry);
  // One reference belongs to the package and one to the reader. Destroying the package takes away
  // the first, so the count falls to 1 and the entry lives on until the reader goes.
  EXPECT_EQ(entry->GetReferenceCount(), 2);
  package.reset();
  // Under AddressSanitizer a freed entry would show here.
  EXPECT_EQ(reader->GetEntry()->GetName(), "kept.txt");
  EXPECT_EQ(reader->GetEntry()->GetReferenceCount(), 1);
  reader.reset();
}

// Corrupt and truncated packages: each is refused by the check, and loading it
// reports code 2 as fatal under the package's name.
struct CorruptCase {
  const char* what;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*damage)(std::vector<uint8_t>& image);
};

// The offsets rest on the layout ValidImage gives: a 24-byte header with the directory end at 8
// and the directory count at 16, then the first directory record with its name length at 28 and
// its file count at 32. Cutting at 40 keeps the header and that record, 24 + 16 bytes, but not the
// name that should follow.
const CorruptCase kCorruptCases[] = {
    {"header cut short", [](std::vector<uint8_t>& image) { image.resize(10); }},
    {"directory cut short", [](std::vector<uint8_t>& image) { image.resize(40); }},
    {"directory end beyond the package",
     [](std::vector<uint8_t>& image) { fs_test::PutU32(image, 8, static_cast<uint32_t>(image.size() + 1)); }},
    {"directory end inside the header", [](std::vector<uint8_t>& image) { fs_test::PutU32(image, 8, 3); }},
    {"more directories than the block holds",
     [](std::vector<uint8_t>& image) { fs_test::PutU32(image, 16, 0xFFFFFFFFu); }},
    {"directory name longer than the block",
     [](std::vector<uint8_t>& image) { fs_test::PutU32(image, 28, 0x7FFFFFFFu); }},
    {"more files than the block holds", [](std::vector<uint8_t>& image) { fs_test::PutU32(image, 32, 100000); }},
    {"file data beyond the package",
     [](std::vector<uint8_t>& image) {
       // First file record: after the 16-byte directory record and its 2-byte
       // name "\"; the offset field follows the name length and the size.
       fs_test::PutU32(image, 24 + 16 + 2 + 4 + 8, static_cast<uint32_t>(image.size()));
     }},
    {"file size wrapping past the end",
     [](std::vector<uint8_t>& image) {
       // The size field starts at 46 and is 8 bytes long, so these two writes set all its bits.
       // Added to the data offset in 64 bits, such a size wraps round to offset - 1, which a
       // simple test of the end position would accept.
       fs_test::PutU32(image, 24 + 16 + 2 + 4, 0xFFFFFFFFu);
       fs_test::PutU32(image, 24 + 16 + 2 + 4 + 4, 0xFFFFFFFFu);
     }},
};

// Both files lie in the root, so the first directory name is the 2-byte one the table counts on.
// Moving them to a folder would shift the file records away from the patched offsets.
std::vector<uint8_t> ValidImage() {
  CKitPakWriter writer;
  writer.AddFile("one.txt", Bytes("one"));
  writer.AddFile("two.txt", Bytes("two"));
  return writer.Build();
}

TEST(PakCorruptTest, TheCheckAcceptsAWrittenPackageAndRefusesEveryDamagedOne) {
  std::vector<uint8_t> valid = ValidImage();
  EXPECT_TRUE(CFsPak::CheckImage(valid.data(), valid.size()));
  for (const CorruptCase& c : kCorruptCases) {
    // Works on a copy, so the damage of one case does not carry over into the next.
    std::vector<uint8_t> image = valid;
    c.damage(image);
    EXPECT_FALSE(CFsPak::CheckImage(image.data(), image.size())) << c.what;
  }
  EXPECT_FALSE(CFsPak::CheckImage(nullptr, 0));
}

class PakCorruptDeathTest : public FsTest {};

TEST_F(PakCorruptDeathTest, LoadingADamagedPackageReportsCode2AsFatalAndEnds) {
  for (const CorruptCase& c : kCorruptCases) {
    std::vector<uint8_t> image = ValidImage();
    c.damage(image);
    fs_test::WriteDiskFile("bad.pak", image);
    EXPECT_EXIT(
        {
          CFsFileSystem::Instance()->SetErrorCallback(nullptr, &fs_test::PrintReport);
          CFsPak package("bad.pak");
        },
        ::testing::ExitedWithCode(1), "reported code 2 severity 0 name \\[bad.pak\\]")
        << c.what;
  }
}

// There but not to be opened is no missing package: a fault, with its reason.
TEST_F(PakCorruptDeathTest, APackageFileThatCannotBeOpenedIsReportedWithWhy) {
  std::filesystem::create_directories("folder.pak");
  EXPECT_EXIT(
      {
        CFsFileSystem::Instance()->SetErrorCallback(nullptr, &fs_test::PrintReport);
        CFsPak package("folder.pak");
      },
      ::testing::ExitedWithCode(1),
      "folder.pak: the package cannot be opened: a folder stands where the package belongs\n"
      "reported code 2 severity 0 name \\[folder.pak\\]");
}

TEST_F(PakCorruptDeathTest, WithoutACallbackTheFatalReportNamesTheFileOnStandardError) {
  std::vector<uint8_t> image = ValidImage();
  // Ten bytes end inside the header, so loading fails at once and the message on standard error
  // has to name the file itself.
  image.resize(10);
  fs_test::WriteDiskFile("short.pak", image);
  EXPECT_EXIT(
      {
        CFsFileSystem::Instance()->SetErrorCallback(nullptr, nullptr);
        CFsPak package("short.pak");
      },
      ::testing::ExitedWithCode(1), "fatal file error 2 .*: short.pak");
}

}  // namespace
