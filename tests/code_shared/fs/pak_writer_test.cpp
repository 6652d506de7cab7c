/*
 * Checks the package writer together with the reader that has to understand its output. Files are
 * added by name or from a folder with KitAddFolder, built into an image in memory, and looked up
 * again through CFsPak. The folder tests also hold the writer to the rules of FsResolveOsPath, so
 * that a name finds the same file whether it is packed or loose.
 */
#include "tools/pak/pak_writer.h"

#include <gtest/gtest.h>

#include "code_shared/fs/os_path.h"
#include "code_shared/fs/pak.h"
#include "code_shared/fs/pak_entry_reader.h"
#include "tests/code_shared/fs/fs_test_support.h"

namespace {

using fs_test::Bytes;
using fs_test::FsTest;

TEST(PakWriterTest, StoresPathsUnderLowerCaseLookUpKeys) {
  EXPECT_EQ(CKitPakWriter::DirectoryKey("Data/Levels/A.lvl"), "\\data\\levels\\");
  EXPECT_EQ(CKitPakWriter::FileName("Data/Levels/A.lvl"), "a.lvl");
  // A leading backslash changes nothing: a file with no folder gets the root key.
  EXPECT_EQ(CKitPakWriter::DirectoryKey("\\root.txt"), "\\");
  CKitPakWriter writer;
  EXPECT_TRUE(writer.AddFile("Data/A.txt", "x"));
  // Slash direction and case vanish in the key, so this is the path already stored and is refused.
  // The refused calls leave the count at 1.
  EXPECT_FALSE(writer.AddFile("data\\a.TXT", "y"));
  EXPECT_FALSE(writer.AddFile("data/", "no name"));
  EXPECT_EQ(writer.GetFileCount(), 1u);
}

TEST(PakWriterTest, AlignedDataStartsAtMultiplesOfTheAlignment) {
  CKitPakWriter writer;
  writer.AddFile("a", "1");
  writer.AddFile("b", "22");
  // Set after the files were added and before Build, which is where the data is laid out. Without
  // alignment the second file could start one byte after the first.
  writer.SetDataAlignment(4096);
  std::vector<uint8_t> image = writer.Build();
  CFsPak package(image.data(), image.size(), false);
  for (const auto& [name, entry] : package.FindDirectory("\\")->GetFiles()) {
    EXPECT_EQ(entry->GetOffset() % 4096, 0u) << name;
  }
}

class PakFolderTest : public FsTest {};

TEST_F(PakFolderTest, PackingAFolderStoresEveryFileUnderItsRelativePath) {
  fs_test::WriteDiskFile("content/Configs/Sectors.txt", Bytes("sectors"));
  fs_test::WriteDiskFile("content/top.bin", Bytes("top"));
  CKitPakWriter writer;
  std::string error;
  ASSERT_TRUE(KitAddFolder(writer, "content", error)) << error;
  std::vector<uint8_t> image = writer.Build();
  CFsPak package(image.data(), image.size(), false);
  CFsPak::CFile* sectors = package.FindDirectory("\\configs\\")->FindFile("sectors.txt");
  ASSERT_NE(sectors, nullptr);
  CFsPakEntryReader reader(sectors);
  char text[7];
  ASSERT_EQ(reader.Read(text, 7), 7u);
  // The buffer holds no closing zero, so the length has to be given.
  EXPECT_EQ(std::string(text, 7), "sectors");
  EXPECT_NE(package.FindDirectory("\\")->FindFile("top.bin"), nullptr);
}

TEST_F(PakFolderTest, PackingRefusesNamesThatDifferOnlyByCaseAndMissingFolders) {
  fs_test::WriteDiskFile("content/a.txt", Bytes("1"));
  // This needs a disk that tells case apart; elsewhere the second write would land in the first
  // file. In a package both names would share one key.
  fs_test::WriteDiskFile("content/A.txt", Bytes("2"));
  CKitPakWriter writer;
  std::string error;
  EXPECT_FALSE(KitAddFolder(writer, "content", error));
  EXPECT_NE(error.find("case"), std::string::npos) << error;
  EXPECT_FALSE(KitAddFolder(writer, "no_such_folder", error));
}

// One rule of names for the package writer, the package reader and loose
// files: code-page text (the program asks "\xC9.txt" for "É.txt"), compared
// lower-cased by the code page's rules.
TEST_F(PakFolderTest, NamesMeanTheSameInPackagesTheirWriterAndLooseFiles) {
  fs_test::WriteDiskFile("content/\u00C9t\u00E9/\u00C9.txt", Bytes("accent"));
  fs_test::WriteDiskFile("content/\u0152uvre.TXT", Bytes("ligature"));
  CKitPakWriter writer;
  std::string error;
  ASSERT_TRUE(KitAddFolder(writer, "content", error)) << error;
  std::vector<uint8_t> image = writer.Build();
  CFsPak package(image.data(), image.size(), false);

  // Code-page spellings of "Été/É.txt" and "Œuvre.txt" in any case.
  struct Case {
    const char* directory;
    const char* file;
    const char* disk;
  };
  // Lower-casing plain ASCII letters would not do: the pairs here are C9 with E9 and 8C with 9C.
  // They lie 20 and 10 hex apart, so no single fixed distance serves both.
  const Case cases[] = {
      {"\\\xC9T\xC9\\", "\xC9.TXT", "content/\u00C9t\u00E9/\u00C9.txt"},
      {"\\\xE9t\xE9\\", "\xE9.txt", "content/\u00C9t\u00E9/\u00C9.txt"},
      {"\\", "\x9Cuvre.txt", "content/\u0152uvre.TXT"},
      {"\\", "\x8CUVRE.txt", "content/\u0152uvre.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const CFsPak::CDirectory* directory = package.FindDirectory(c.directory);
    ASSERT_NE(directory, nullptr);
    EXPECT_NE(directory->FindFile(c.file), nullptr);
    // The directory brings its own backslashes at both ends, so the parts join without a
    // separator.
    std::string loose = std::string("content") + c.directory + c.file;
    EXPECT_EQ(FsResolveOsPath(loose), c.disk);
  }
}

TEST_F(PakFolderTest, PackingRefusesNamesTheCodePageCannotHold) {
  fs_test::WriteDiskFile("content/\u0416.txt", Bytes("cyrillic"));
  CKitPakWriter writer;
  std::string error;
  // The folder is refused as a whole, with a reason, instead of the name being stored with a
  // substitute character.
  EXPECT_FALSE(KitAddFolder(writer, "content", error));
  EXPECT_NE(error.find("code page"), std::string::npos) << error;
  // Such a file is still found on disk as written.
  EXPECT_EQ(FsResolveOsPath("content\\\u0416.txt"), "content/\u0416.txt");
}

}  // namespace
