#include "client/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/registry_key.h"
#include "client/system.h"
#include "code_shared/physics/main.h"
#include "tests/platform/win32/scoped_user_folders.h"

class ShellApplicationTest : public ::testing::Test {
 protected:
  ScopedUserFolders m_folders;
};

TEST_F(ShellApplicationTest, GameSettingsAreReadOverTheDefaultsAndAllWrittenBackAtShutDown) {
  {
    RegistryKey key;
    key.Open("Kestrano\\gamesettings");
    key.WriteDword("sound_volume", 40);
    key.WriteDword("reflection_quality", 0);
    key.WriteDword("disable_intro", 7);
  }
  Client::CApplication application;
  ASSERT_TRUE(application.InitFileSystem());
  ASSERT_TRUE(application.InitGame());
  Client::CSystem* system = application.GetSystem();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetCampaignMode(), Client::CApplication::kCampaignMain);
  Client::CSystem::CGameOptions& options = system->GetGameOptions();
  const int32_t expected[CGameOptionValues::kOptionCount] = {1, 1, 1, 0, 40, 50, 100, 65};
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    EXPECT_EQ(options.GetOptionValue(i), expected[i]) << kGameOptionNames[i];
    EXPECT_FALSE(options.IsChanged(i)) << "applied at start-up";
  }
  options.SetOptionValue(5, 20);
  application.ShutdownGame();
  EXPECT_EQ(application.GetSystem(), nullptr);
  EXPECT_EQ(CPskMain::Instance, nullptr);

  RegistryKey key;
  key.Open("Kestrano\\gamesettings");
  const uint32_t written[CGameOptionValues::kOptionCount] = {1, 1, 1, 0, 40, 20, 100, 65};
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    uint32_t value = 0;
    EXPECT_TRUE(key.QueryDword(kGameOptionNames[i], value)) << kGameOptionNames[i];
    EXPECT_EQ(value, written[i]) << kGameOptionNames[i];
  }
  EXPECT_EQ(key.ReadDword("disable_intro", 0), 7u);
}

TEST_F(ShellApplicationTest, TheUserFolderIsThePlayersOwn) {
  Client::CApplication application;
  ASSERT_TRUE(application.InitFileSystem());
  ASSERT_TRUE(application.InitGame());
  const std::string folder = application.GetUserFolder();
  EXPECT_EQ(folder, (m_folders.DataRoot()).string() + "\\Kestrano\\");
  const std::filesystem::path onDisk = m_folders.DataRoot() / "Kestrano";
  ASSERT_TRUE(std::filesystem::is_directory(onDisk));
  const auto permissions = std::filesystem::status(onDisk).permissions();
  EXPECT_EQ(permissions & (std::filesystem::perms::group_write | std::filesystem::perms::others_write),
            std::filesystem::perms::none);
  application.ShutdownGame();
}

TEST_F(ShellApplicationTest, TheGamesApplicationNamesItselfAndMountsBelowItsDataRoot) {
  Client::CApplication application;
  EXPECT_STREQ(application.GetTitle(), "Kestrano");
  EXPECT_EQ(application.GetIconId(), 101);
  EXPECT_EQ(application.GetRegistryName(), "Kestrano");
  EXPECT_TRUE(application.OnFatalFrame());
  EXPECT_TRUE(application.IsShutdownComplete());
  ASSERT_TRUE(application.InitFileSystem());
  // No package files in the working directory: nothing mounts, and the data
  // root becomes the relative folder.
  application.MountPackages();
  EXPECT_EQ(application.GetDataRoot(), "bin_win32\\");
  EXPECT_EQ(application.PackageFileName("configs", true), application.GetPackageRoot() + "configs_win32.pak.crypt");
  EXPECT_EQ(application.PackageFileName("data"), application.GetPackageRoot() + "data_win32.pak");
}

TEST_F(ShellApplicationTest, AFrameLimitEndsTheGameAfterThatManyUpdates) {
  Client::CApplication application;
  ASSERT_TRUE(application.InitFileSystem());
  ASSERT_TRUE(application.InitGame());
  application.SetFrameLimit(3);
  EXPECT_TRUE(application.Update(0.02f));
  EXPECT_TRUE(application.Update(0.02f));
  EXPECT_FALSE(application.Update(0.02f));
  EXPECT_TRUE(application.IsQuitRequested());
  application.ShutdownGame();
}
