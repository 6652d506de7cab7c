/*
 * Checks how names with backslashes and loose letter case become paths on disk. FsToOsPath is
 * tested as plain text work, while FsResolveOsPath is tested against files and folders that its
 * tests create first, since its answer depends on what exists.
 */
#include "code_shared/fs/os_path.h"

#include <gtest/gtest.h>

#include "tests/code_shared/fs/fs_test_support.h"

namespace {

using fs_test::FsTest;

TEST(OsPathTest, BackslashesBecomeSlashes) {
  EXPECT_EQ(FsToOsPath("bin_win32\\configs\\a.txt"), "bin_win32/configs/a.txt");
  EXPECT_EQ(FsToOsPath("\\abs\\x"), "/abs/x");
  EXPECT_EQ(FsToOsPath("mixed/a\\b"), "mixed/a/b");
}

class OsPathResolveTest : public FsTest {};

TEST_F(OsPathResolveTest, FindsFilesWhateverTheCaseOfTheName) {
  fs_test::WriteDiskFile("Bin_Win32/Configs/Sectors.TXT", fs_test::Bytes("x"));
  EXPECT_EQ(FsResolveOsPath("bin_win32\\configs\\sectors.txt"), "Bin_Win32/Configs/Sectors.TXT");
  EXPECT_EQ(FsResolveOsPath("BIN_WIN32/CONFIGS/SECTORS.txt"), "Bin_Win32/Configs/Sectors.TXT");
  // An absolute name resolves the same way below its existing part.
  std::string absolute = (m_folder / "bin_win32\\configs\\sectors.txt").string();
  EXPECT_EQ(FsResolveOsPath(absolute), (m_folder / "Bin_Win32/Configs/Sectors.TXT").string());
}

TEST_F(OsPathResolveTest, KeepsTheExactSpellingWhenItExists) {
  fs_test::WriteDiskFile("data/File.txt", fs_test::Bytes("upper"));
  fs_test::WriteDiskFile("data/file.txt", fs_test::Bytes("lower"));
  // The exact spelling has to win over a match that ignores case, or one of the two files could
  // hide the other. For FILE.txt neither is exact, and File.txt wins because an upper-case F sorts
  // before a lower-case one.
  EXPECT_EQ(FsResolveOsPath("data\\file.txt"), "data/file.txt");
  EXPECT_EQ(FsResolveOsPath("data\\File.txt"), "data/File.txt");
  // Neither spelling exactly: the alphabetically first match, every time.
  EXPECT_EQ(FsResolveOsPath("data\\FILE.txt"), "data/File.txt");
}

TEST_F(OsPathResolveTest, AMissingTailIsKeptAsWrittenForFilesAboutToBeCreated) {
  std::filesystem::create_directories("Saves");
  // saves matches the existing folder Saves, but nothing below it exists, so New/slot1.sav keeps
  // its letters and just its slashes change.
  EXPECT_EQ(FsResolveOsPath("saves\\New\\slot1.sav"), "Saves/New/slot1.sav");
  EXPECT_EQ(FsResolveOsPath("nothing\\here"), "nothing/here");
}

}  // namespace
