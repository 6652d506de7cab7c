/*
 * Tests the CFsFileSystem singleton: lookup keys, the ordered list of mounted packages, queries
 * that combine disk and packages, error reports, and folder and file changes on disk. Package
 * builds and mounts are separate steps: the helper only creates a package, and each test adds it
 * at the back or front of the search list. FsTest supplies a new instance and an empty working
 * folder for each test that uses it.
 */
#include "code_shared/fs/file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "code_shared/fs/file_input.h"
#include "tests/code_shared/fs/fs_test_support.h"

namespace {

using fs_test::Bytes;
using fs_test::FsTest;

// The directory key begins and ends with a backslash, so a bare file name gets "\" and
// "Data/Levels/a.lvl" gets "\Data\Levels\". A leading backslash is not doubled, letter case is
// kept, and a path ending in a slash has an empty file key.
TEST(FileSystemKeysTest, SplitsAPathIntoDirectoryAndFileKeys) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
  } cases[] = {
      {"Data/Levels/a.lvl", "\\Data\\Levels\\", "a.lvl"},
      {"a.txt", "\\", "a.txt"},
      {"\\configs\\b.txt", "\\configs\\", "b.txt"},
      {"", "\\", ""},
      {"dir/", "\\dir\\", ""},
  };
  for (const Case& c : cases) {
    std::string directory, file;
    CFsFileSystem::SplitLookupKeys(c.path, directory, file);
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(file, c.file) << c.path;
  }
}

class FileSystemTest : public FsTest {
 protected:
  // A package built from (path, text) pairs, kept alive by the test.
  CFsPak* Package(std::initializer_list<std::pair<const char*, const char*>> files) {
    CKitPakWriter writer;
    for (const auto& [path, text] : files) writer.AddFile(path, text);
    // When this list grows, the inner vectors are moved and keep their buffers, so the data
    // pointers given to earlier packages stay valid.
    m_images.push_back(writer.Build());
    m_packages.push_back(std::make_unique<CFsPak>(m_images.back().data(), m_images.back().size(), false));
    return m_packages.back().get();
  }

  // Opens by name and reads the whole file, sizing the text from GetSize first. A failed read is
  // recorded against the test with the name.
  std::string ReadThroughInput(const char* name) {
    CFsFileInput input(name, 1);
    std::string text(input.GetSize(), '\0');
    EXPECT_TRUE(input.Read(text.data(), input.GetSize())) << name;
    return text;
  }

  // Declared before the packages so that the images are destroyed after them.
  std::vector<std::vector<uint8_t>> m_images;
  std::vector<std::unique_ptr<CFsPak>> m_packages;
};

TEST_F(FileSystemTest, TheFirstMountedPackageWinsAndLookUpIgnoresCase) {
  CFsFileSystem* files = CFsFileSystem::Instance();
  CFsPak* data = Package({{"configs/shared.txt", "from data"}});
  CFsPak* configs = Package({{"configs/shared.txt", "from configs"}, {"configs/only.txt", "only"}});
  ASSERT_TRUE(files->AddPackage(data, false));
  // Passing false appends, so data stays ahead of configs and wins for the shared name, while
  // only.txt is still found in the second package.
  ASSERT_TRUE(files->AddPackage(configs, false));

  CFsPak* holder = nullptr;
  CFsPak::CFile* entry = files->FindPackageEntry("Configs\\SHARED.txt", &holder);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(holder, data);
  EXPECT_EQ(ReadThroughInput("CONFIGS/Shared.TXT"), "from data");
  EXPECT_EQ(ReadThroughInput("configs\\only.txt"), "only");

  // Mounted at the front, a package is searched first.
  CFsPak* patch = Package({{"configs/shared.txt", "from patch"}});
  ASSERT_TRUE(files->AddPackage(patch, true));
  EXPECT_EQ(ReadThroughInput("configs/shared.txt"), "from patch");

  EXPECT_EQ(files->FindPackageEntry("configs/missing.txt", &holder), nullptr);
  // holder still pointed to data from the lookup above, so this shows that a miss clears it.
  EXPECT_EQ(holder, nullptr);
}

// A null package is refused. The same package may be mounted twice and then counts as two, but a
// single RemovePackage takes out both entries, so the count goes from 2 to 0 and a second removal
// returns false.
TEST_F(FileSystemTest, AddingAndRemovingPackagesKeepsTheListAsTheCallerAsked) {
  CFsFileSystem* files = CFsFileSystem::Instance();
  CFsPak* package = Package({{"a.txt", "a"}});
  EXPECT_FALSE(files->AddPackage(nullptr, false));
  EXPECT_EQ(files->GetPackageCount(), 0u);
  EXPECT_TRUE(files->AddPackage(package, false));
  EXPECT_TRUE(files->AddPackage(package, true));
  EXPECT_EQ(files->GetPackageCount(), 2u);
  EXPECT_TRUE(files->RemovePackage(package));
  EXPECT_EQ(files->GetPackageCount(), 0u);
  EXPECT_FALSE(files->RemovePackage(package));
  EXPECT_FALSE(files->FileExists("a.txt"));
}

// This is the reverse of opening a file for reading, where the package wins. For both.txt the size
// is the 20 bytes on disk, not the 3 in the package. Passing true to FileExistsEx restricts the
// question to the disk, which is why packed.txt is then not found.
TEST_F(FileSystemTest, ExistenceAndSizeAskTheDiskFirstAndThenThePackages) {
  CFsFileSystem* files = CFsFileSystem::Instance();
  fs_test::WriteDiskFile("Bin_Win32/Both.txt", Bytes("disk version, longer"));
  files->AddPackage(Package({{"bin_win32/both.txt", "pkg"}, {"bin_win32/packed.txt", "packed!"}}), false);

  EXPECT_TRUE(files->FileExists("bin_win32\\packed.txt"));
  EXPECT_FALSE(files->FileExistsEx("bin_win32\\packed.txt", true));
  EXPECT_TRUE(files->FileExistsEx("bin_win32\\both.txt", true));
  EXPECT_FALSE(files->FileExists("bin_win32\\none.txt"));
  EXPECT_FALSE(files->FileExists("bin_win32"));  // a folder is no file

  EXPECT_EQ(files->GetFileSize("bin_win32\\both.txt"), 20u);
  EXPECT_EQ(files->GetFileSize("bin_win32\\packed.txt"), 7u);
  EXPECT_TRUE(m_reports.empty());
}

// Severity 0 ends the process with exit code 1, but the callback runs first. PrintReport writes to
// standard error because anything recorded in m_reports would be lost with the child process.
TEST_F(FileSystemTest, GetFileSizeOfANameFoundNowhereIsFatalWithCode5) {
  EXPECT_EXIT(
      {
        CFsFileSystem::Instance()->SetErrorCallback(nullptr, &fs_test::PrintReport);
        CFsFileSystem::Instance()->GetFileSize("configs\\gone.txt");
      },
      ::testing::ExitedWithCode(1), "reported code 5 severity 0 name \\[configs\\\\gone.txt\\]");
}

TEST_F(FileSystemTest, ANonFatalReportReachesTheCallbackAndReturns) {
  CFsFileSystem::Instance()->ReportError(kFsErrorRead, 3, "some.file");
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_EQ(m_reports[0].code, 2);
  EXPECT_EQ(m_reports[0].severity, 3);
  EXPECT_EQ(m_reports[0].name, "some.file");
}

// MakeDirectory needs an existing parent, so Slot1 fails until Saves is there. Existing folders
// match in any case: "SAVES\Slot1" is created inside "Saves", and making "saves" again returns
// false.
TEST_F(FileSystemTest, DirectoriesAreTestedAndCreatedOneLevelAtATime) {
  CFsFileSystem* files = CFsFileSystem::Instance();
  EXPECT_FALSE(files->IsDirectory("Saves"));
  EXPECT_FALSE(files->MakeDirectory("Saves\\Slot1"));
  EXPECT_TRUE(files->MakeDirectory("Saves"));
  EXPECT_TRUE(files->IsDirectory("saves"));
  EXPECT_TRUE(files->MakeDirectory("SAVES\\Slot1"));
  EXPECT_TRUE(std::filesystem::is_directory("Saves/Slot1"));
  EXPECT_FALSE(files->MakeDirectory("saves"));
}

// Only disk files can be deleted. A second attempt fails because the file is gone, a packed file
// is refused and remains visible, and a folder is not accepted.
TEST_F(FileSystemTest, DeleteFileReportsSuccessOnlyWhenADiskFileWasDeleted) {
  CFsFileSystem* files = CFsFileSystem::Instance();
  fs_test::WriteDiskFile("Saves/Slot1.sav", Bytes("save"));
  files->AddPackage(Package({{"saves/packed.sav", "p"}}), false);

  // Mounted packages do not keep a save from being deleted.
  EXPECT_TRUE(files->DeleteFile("saves\\slot1.sav"));
  EXPECT_FALSE(std::filesystem::exists("Saves/Slot1.sav"));
  EXPECT_FALSE(files->DeleteFile("saves\\slot1.sav"));
  EXPECT_FALSE(files->DeleteFile("saves\\packed.sav"));
  EXPECT_TRUE(files->FileExists("saves\\packed.sav"));
  EXPECT_FALSE(files->DeleteFile("Saves"));
}

TEST_F(FileSystemTest, TheUserDataFolderFollowsXdgAndIsCreated) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because the pointer from getenv may not survive the setenv below.
  std::string saved = old ? old : "";
  std::string wanted = (m_folder / "xdg/data").string();
  ::setenv("XDG_DATA_HOME", wanted.c_str(), 1);
  // Both missing levels, xdg and data, are created in one call. The checks here are EXPECT, not
  // ASSERT, so a failure cannot return before the variable is restored for later tests in this
  // process.
  EXPECT_EQ(CFsFileSystem::Instance()->GetCommonDocumentsPath(), wanted);
  EXPECT_TRUE(std::filesystem::is_directory(wanted));
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(CFsFileSystem::Instance()->GetWorkingDirectory(), std::filesystem::current_path().string());
}

}  // namespace
