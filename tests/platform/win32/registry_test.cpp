#include "platform/win32/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/platform/win32/scoped_user_folders.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RegistryTest : public ::testing::Test {
 protected:
  HKEY Create(const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    m_lastDisposition = disposition;
    return key;
  }
  std::filesystem::path SettingsFile() const {
    return m_folders.ConfigRoot() / "Velbrook" / "Kestrano" / "settings.ini";
  }

  ScopedUserFolders m_folders;
  DWORD m_lastDisposition = 0;
};

TEST_F(RegistryTest, CreatingAKeyMakesItsSectionInThePerUserSettingsFile) {
  HKEY key = Create("Software\\Velbrook\\Kestrano\\display");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(m_lastDisposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(ReadFile(SettingsFile()), "[display]\n");
  struct stat info {};
  ASSERT_EQ(stat((m_folders.ConfigRoot() / "Velbrook").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  RegCloseKey(key);

  key = Create("Software\\Velbrook\\Kestrano\\DISPLAY");
  EXPECT_EQ(m_lastDisposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velbrook\\Kestrano\\missing", 0, KEY_READ, &opened),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(opened, nullptr);
}

TEST_F(RegistryTest, DwordValuesAreWrittenAndQueriedLikeTheSystemCalls) {
  HKEY key = Create("Software\\Velbrook\\Kestrano\\gamesettings");
  const DWORD volume = 95;
  ASSERT_EQ(RegSetValueExA(key, "sound_volume", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&volume), 4),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&volume), 3),
            ERROR_INVALID_PARAMETER);

  DWORD read = 0;
  DWORD size = sizeof(read);
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "SOUND_VOLUME", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(read, 95u);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);

  size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "sound_volume", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueExA(key, "music_volume", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(SettingsFile()), "[gamesettings]\n\"sound_volume\"=dword:0000005f\n");
  RegCloseKey(key);
}

TEST_F(RegistryTest, AStringTooLongForTheBufferReportsMoreData) {
  HKEY key = Create("Software\\Velbrook\\Kestrano\\display");
  const char text[] = "1280";
  ASSERT_EQ(RegSetValueExA(key, "resolution_w", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
            ERROR_SUCCESS);
  BYTE buffer[4] = {};
  DWORD size = sizeof(buffer);
  EXPECT_EQ(RegQueryValueExA(key, "resolution_w", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);

  const char shortText[] = "ab";
  RegSetValueExA(key, "short", 0, REG_SZ, reinterpret_cast<const BYTE*>(shortText), sizeof(shortText));
  size = sizeof(buffer);
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "short", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "ab");
  RegCloseKey(key);
}

TEST_F(RegistryTest, WritingKeepsWhatAMalformedFileHolds) {
  std::filesystem::create_directories(SettingsFile().parent_path());
  {
    std::ofstream out(SettingsFile(), std::ios::binary);
    out << "[display]\nresolution_w=1920\nthis line is broken\n\x01\xff binary junk\n[launcher]\nlanguage=3\n";
  }
  HKEY key = Create("Software\\Velbrook\\Kestrano\\display");
  DWORD width = 0;
  DWORD size = sizeof(width);
  EXPECT_EQ(RegQueryValueExA(key, "resolution_w", nullptr, nullptr, reinterpret_cast<BYTE*>(&width), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(width, 1920u);
  const DWORD height = 1080;
  ASSERT_EQ(RegSetValueExA(key, "resolution_h", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadFile(SettingsFile()),
            "[display]\n\"resolution_w\"=dword:00000780\nthis line is broken\n\x01\xff binary junk\n"
            "\"resolution_h\"=dword:00000438\n[launcher]\n\"language\"=dword:00000003\n");
  // The new file replaced the old one by rename: nothing is left beside it.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SettingsFile().parent_path())) {
    if (entry.path().filename() != "settings.ini.lock") ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(RegistryTest, KeyPathsOutsideTheUserSoftwareTreeAreRefused) {
  for (const char* path : {"", "Software", "Software\\Velbrook", "System\\Velbrook\\Kestrano",
                           "Software\\..\\Kestrano\\display", "Software\\Velbrook\\..\\x"}) {
    SCOPED_TRACE(path);
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(key, nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(m_folders.ConfigRoot()));
}

TEST_F(RegistryTest, SubKeysOpenRelativeToAnOpenKey) {
  HKEY product = Create("Software\\Velbrook\\Kestrano");
  HKEY display = nullptr;
  ASSERT_EQ(RegCreateKeyExA(product, "display", 0, nullptr, 0, KEY_WRITE, nullptr, &display, nullptr), ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExA(display, "fullscreen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExA(product, "top", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  EXPECT_EQ(ReadFile(SettingsFile()), "\"top\"=dword:00000001\n[display]\n\"fullscreen\"=dword:00000001\n");
  EXPECT_EQ(RegDeleteValueA(display, "fullscreen"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(display, "fullscreen"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(display);
  RegCloseKey(product);
}

}  // namespace
