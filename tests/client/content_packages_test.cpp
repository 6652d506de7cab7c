/*
 * Checks how the content packages are named, decrypted, mounted and searched, and how start-up
 * ends when one is bad. The fixture builds small packages whose entries carry the owner's name, so
 * a lookup shows which package answered. Mounts that succeed run in this process and are judged by
 * the file system's package count. Mounts that must fail run through MountAndEnd in a death-test
 * child, because the failure ends the process. The key comes from the settings, or is the built-in
 * default.
 */
#include "client/content_packages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/application.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/fs/package_key.h"
#include "code_shared/fs/pak.h"
#include "platform/win32/registry.h"
#include "tests/platform/win32/scoped_user_folders.h"
#include "tools/pak/pak_writer.h"

namespace content_packages_test {

// Well-formed at sixteen characters; the same text with one more is among the malformed keys
// further down.
constexpr char kOtherKey[] = "Zx81Qp4Wd6Hn2Jk5";

// Every package gets a shared.txt, which tells who wins a clash of names, and one entry of its
// own: "data" also holds only_data.txt.
std::vector<uint8_t> PackageWith(const std::string& owner) {
  CKitPakWriter writer;
  writer.AddFile("shared.txt", owner);
  writer.AddFile("only_" + owner + ".txt", owner);
  return writer.Build();
}

// Returns nothing because ASSERT_EQ needs a void function; a failure leaves this helper but not
// the test that called it.
void SetPackageKey(const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velbrook\\Kestrano\\content", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value counts the closing zero, so "short" is stored with 6 bytes.
  RegSetValueExA(key, "package_key", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
}

// Starts the game's mounting in `root`; ends with 3 when it survives.
[[noreturn]] void MountAndEnd(const std::filesystem::path& root) {
  // The working folder must be set before the application starts its file system, since the
  // package root lies there.
  std::filesystem::current_path(root);
  Client::CApplication application;
  application.InitFileSystem();
  application.MountPackages();
  std::exit(3);
}

}  // namespace content_packages_test

class ContentPackagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = m_folders.Root() / "game";
    std::filesystem::create_directories(m_root);
    // The root has to bring its own separator: FileName puts the package name straight after it.
    m_packageRoot = m_root.string() + "\\";
  }

  // Writes the named packages; the encrypted ones with `key`.
  void WritePackages(const std::vector<std::string>& names, const std::string& key) {
    // Walks the table and not the names, so that file name and encryption follow the table's
    // entry. A name the table does not hold writes nothing.
    for (const auto& entry : Client::CContentPackages::kPackages) {
      bool wanted = false;
      for (const auto& name : names) wanted = wanted || name == entry.m_name;
      if (!wanted) continue;
      std::vector<uint8_t> image = content_packages_test::PackageWith(entry.m_name);
      if (entry.m_encrypted) image = KitEncryptPackageImage(image, key);
      const std::string file =
          Client::CContentPackages::FileName(m_root.string() + "/", entry.m_name, entry.m_encrypted);
      ASSERT_TRUE(KitWriteFile(file, image)) << file;
    }
  }

  ScopedUserFolders m_folders;
  std::filesystem::path m_root;
  std::string m_packageRoot;
};

TEST(ContentPackages, FileNamesFollowTheNameRule) {
  EXPECT_EQ(Client::CContentPackages::FileName("C\\", "data", false), "C\\data_win32.pak");
  EXPECT_EQ(Client::CContentPackages::FileName("C\\", "configs", true), "C\\configs_win32.pak.crypt");
}

TEST_F(ContentPackagesTest, TheFivePackagesMountInTableOrderAndTheEarlierOneWins) {
  // Stored before ReadPackageKey runs; the encrypted packages written next need this same key to
  // open.
  content_packages_test::SetPackageKey(content_packages_test::kOtherKey);
  WritePackages({"data", "voices", "music", "configs", "interface"}, content_packages_test::kOtherKey);
  CFsFileSystem* fileSystem = CFsFileSystem::Instance();
  // The file system is shared by the whole process, so the counts are compared with the one found
  // here and not with zero.
  const size_t before = fileSystem->GetPackageCount();
  {
    Client::CContentPackages packages;
    packages.Mount(m_packageRoot, Client::ReadPackageKey("Kestrano"));
    EXPECT_EQ(fileSystem->GetPackageCount(), before + 5);
    CFsPak* found = nullptr;
    ASSERT_NE(fileSystem->FindPackageEntry("shared.txt", &found), nullptr);
    // All five packages hold shared.txt, and slot 0, the first in the table, must answer.
    EXPECT_EQ(found, packages.Get(0));
    // Each package, the decrypted ones too, answers for its own files.
    int32_t index = 0;
    for (const auto& entry : Client::CContentPackages::kPackages) {
      SCOPED_TRACE(entry.m_name);
      ASSERT_NE(fileSystem->FindPackageEntry(std::string("only_") + entry.m_name + ".txt", &found), nullptr);
      EXPECT_EQ(found, packages.Get(index++));
    }
  }
  // Nothing calls Release here: leaving the block destroyed the packages object, and that alone
  // took its five packages out again.
  EXPECT_EQ(fileSystem->GetPackageCount(), before);
}

TEST_F(ContentPackagesTest, MissingPackageFilesMountNothing) {
  // The default key is built from a pointer and a length, so it does not depend on a closing zero.
  WritePackages({"voices", "configs"}, std::string(kFsDefaultPackageKey, kFsPackageKeySize));
  CFsFileSystem* fileSystem = CFsFileSystem::Instance();
  const size_t before = fileSystem->GetPackageCount();
  Client::CContentPackages packages;
  packages.Mount(m_packageRoot, Client::ReadPackageKey("Kestrano"));
  EXPECT_EQ(fileSystem->GetPackageCount(), before + 2);
  // Slots keep their place in the table when files are missing: slot 4 stays null, and voices is
  // found in slot 1 although it is the first to mount.
  EXPECT_EQ(packages.Get(4), nullptr);
  CFsPak* found = nullptr;
  ASSERT_NE(fileSystem->FindPackageEntry("shared.txt", &found), nullptr);
  EXPECT_EQ(found, packages.Get(1));
  packages.Release();
  EXPECT_EQ(fileSystem->GetPackageCount(), before);
}

TEST_F(ContentPackagesTest, ThePackageKeyComesFromTheSettingsWithTheBuiltInDefault) {
  const std::string fallback(kFsDefaultPackageKey, kFsPackageKeySize);
  EXPECT_EQ(Client::ReadPackageKey("Kestrano"), fallback);
  content_packages_test::SetPackageKey(content_packages_test::kOtherKey);
  EXPECT_EQ(Client::ReadPackageKey("Kestrano"), content_packages_test::kOtherKey);
  // Too short, one too long and empty: each gives the default key, with no padding or cutting. The
  // first one replaces a working key, so the setting must be read anew at every call.
  for (const char* malformed : {"short", "Zx81Qp4Wd6Hn2Jk5X", ""}) {
    SCOPED_TRACE(malformed);
    content_packages_test::SetPackageKey(malformed);
    EXPECT_EQ(Client::ReadPackageKey("Kestrano"), fallback);
  }
}

using ContentPackagesDeathTest = ContentPackagesTest;

// The file system reports the package that did not load with the read code,
// as any package that does not load; the words say it was the key.
TEST_F(ContentPackagesDeathTest, AnEncryptedPackageMadeWithAnotherKeyEndsStartUpSayingTheKeyDoesNotMatch) {
  // In the threadsafe style the child starts the test program again and runs this test up to
  // EXPECT_EXIT, so everything above that point happens in the child as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The configs package gets the other key while no key is stored, so the application tries the
  // default one. The data package is not encrypted and mounts whatever the key.
  WritePackages({"data", "configs"}, content_packages_test::kOtherKey);
  EXPECT_EXIT(content_packages_test::MountAndEnd(m_root), ::testing::ExitedWithCode(1),
              "A game file could not be read:\n[^\n]*configs_win32\\.pak\\.crypt\n\\(the package does not open with "
              "the package key \\(the setting \"package_key\"\\): it was made with another key\\)");
}

TEST_F(ContentPackagesDeathTest, ADamagedEncryptedPackageWithTheRightKeyIsAnUnreadableFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string key(kFsDefaultPackageKey, kFsPackageKeySize);
  std::vector<uint8_t> image = content_packages_test::PackageWith("configs");
  // Damaged before encryption: the right key still opens the package, and the fault shows only
  // when its directory is read.
  image[CKitPakWriter::kHeaderDirectoryCount] = 0xFF;
  ASSERT_TRUE(KitWriteFile((m_root / "configs_win32.pak.crypt").string(), KitEncryptPackageImage(image, key)));
  EXPECT_EXIT(content_packages_test::MountAndEnd(m_root), ::testing::ExitedWithCode(1),
              "A game file could not be read:\n[^\n]*configs_win32\\.pak\\.crypt");
}

// A package that is there but cannot be opened is no missing one: the start
// ends, naming it and why.
TEST_F(ContentPackagesDeathTest, APackageThatCannotBeOpenedEndsStartUpSayingWhich) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* name : {"data_win32.pak", "interface_win32.pak.crypt"}) {
    SCOPED_TRACE(name);
    // Clears what the previous name left, so each round has exactly one bad package.
    std::filesystem::remove_all(m_root);
    // Makes a folder under the package's name: something is there, yet it cannot be opened as a
    // file.
    std::filesystem::create_directories(m_root / name);
    EXPECT_EXIT(content_packages_test::MountAndEnd(m_root), ::testing::ExitedWithCode(1),
                std::string(name) + ": the package cannot be opened: a folder stands where the package belongs");
  }
}

TEST_F(ContentPackagesTest, WithoutPackagesOrTheDataFolderTheGameHasNoDataToRunOn) {
  // Each call mounts with a new application, so no result carries over from the last one. It also
  // moves the working folder of the whole test process.
  const auto missing = [this] {
    std::filesystem::current_path(m_root);
    Client::CApplication application;
    application.InitFileSystem();
    application.MountPackages();
    return application.DescribeMissingData();
  };
  // Taken before the first call of the lambda moves the working folder, and put back at the end
  // for the tests that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  const std::string said = missing();
  EXPECT_NE(said.find("No game data was found in the working folder " + m_root.string()), std::string::npos) << said;
  EXPECT_NE(said.find("data_win32.pak, voices_win32.pak, music_win32.pak, configs_win32.pak.crypt, "
                      "interface_win32.pak.crypt, nor the folder bin_win32/"),
            std::string::npos)
      << said;
  // The folder is empty; that it exists is enough for the message to disappear.
  std::filesystem::create_directories(m_root / "bin_win32");
  EXPECT_EQ(missing(), "") << "loose files";
  std::filesystem::remove_all(m_root / "bin_win32");
  WritePackages({"music"}, std::string(kFsDefaultPackageKey, kFsPackageKeySize));
  EXPECT_EQ(missing(), "") << "a package";
  std::filesystem::current_path(before);
}

TEST_F(ContentPackagesDeathTest, ACorruptPlainPackageEndsStartUpWithItsNameAndCode1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<uint8_t> image = content_packages_test::PackageWith("data");
  // The image is complete except for the directory count, so the start stops on that header field
  // and not on a missing or shortened file.
  image[CKitPakWriter::kHeaderDirectoryCount] = 0xFF;
  image[CKitPakWriter::kHeaderDirectoryCount + 3] = 0x7F;
  ASSERT_TRUE(KitWriteFile((m_root / "data_win32.pak").string(), image));
  EXPECT_EXIT(content_packages_test::MountAndEnd(m_root), ::testing::ExitedWithCode(1), "data_win32\\.pak");
}
