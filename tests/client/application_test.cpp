/*
 * Starts the client application in scoped user folders and checks what start-up, a few updates and
 * shut-down leave behind. The fixture lays out the interface files, the equipment files and the
 * settings before each test. Tests that run the game keep one order: InitFileSystem,
 * MountPackages, InitGame, then ShutdownGame before the application goes out of scope. Settings
 * pass through the registry key, so a test writes them before InitGame and reads them back after
 * ShutdownGame.
 */
#include "client/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/registry_key.h"
#include "client/system.h"
#include "code_shared/physics/main.h"
#include "presentation/system.h"
#include "tests/client/interface_fixture.h"
#include "tests/platform/win32/scoped_user_folders.h"

class ShellApplicationTest : public ::testing::Test {
 protected:
  // The game's interface files in the working folder, the campaign's
  // equipment files (empty: no items), the intro off.
  void SetUp() override {
    ui_fixture::WriteInterface(m_folders.Root() / "game");
    for (const char* name : Game::KS::CEquipment::kFileNames) {
      const std::filesystem::path file = m_folders.Root() / "game" / "bin_win32" / name;
      std::filesystem::create_directories(file.parent_path());
      // The unnamed stream creates the file and closes it at the end of the statement, which
      // leaves it with zero bytes.
      std::ofstream{file};
    }
    m_working = std::make_unique<ui_fixture::ScopedWorkingFolder>(m_folders.Root() / "game");
    RegistryKey key;
    key.Open("Kestrano\\gamesettings");
    key.WriteDword("disable_intro", 1);
  }
  void TearDown() override { m_working.reset(); }

  ScopedUserFolders m_folders;
  // Declared after m_folders and so destroyed before it; TearDown lets go of it earlier still.
  std::unique_ptr<ui_fixture::ScopedWorkingFolder> m_working;
};

TEST_F(ShellApplicationTest, GameSettingsAreReadOverTheDefaultsAndAllWrittenBackAtShutDown) {
  {
    RegistryKey key;
    key.Open("Kestrano\\gamesettings");
    key.WriteDword("sound_volume", 40);
    key.WriteDword("reflection_quality", 0);
    // A 7 in place of the fixture's 1 shows at the end that shut-down keeps this setting as found,
    // neither reset nor turned into a plain 1.
    key.WriteDword("disable_intro", 7);
  }
  Client::CApplication application;
  ASSERT_TRUE(application.InitFileSystem());
  application.MountPackages();
  ASSERT_TRUE(application.InitGame());
  Client::CSystem* system = application.GetSystem();
  ASSERT_NE(system, nullptr);
  Game::KS::CSystem& options = *system->GetGame();
  // The recording device has no video memory for the terrain's cache: the
  // terrain quality falls to the lowest.
  const int32_t expected[CGameOptionValues::kOptionCount] = {1, 0, 1, 0, 40, 50, 100, 65};
  // Only index 4 expects 40, the stored sound_volume. The values must come from start-up itself,
  // so none may carry the changed mark.
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    EXPECT_EQ(options.GetOptionValue(i), expected[i]) << kGameOptionNames[i];
    EXPECT_FALSE(options.IsOptionChanged(i)) << "applied at start-up";
  }
  // Changes option 5 from 50 to 20 in memory; the array checked after shut-down differs from the
  // first one at that index alone.
  options.SetOptionValue(5, 20);
  application.ShutdownGame();
  EXPECT_EQ(application.GetSystem(), nullptr);
  EXPECT_EQ(CPskMain::Instance, nullptr);

  RegistryKey key;
  key.Open("Kestrano\\gamesettings");
  const uint32_t written[CGameOptionValues::kOptionCount] = {1, 0, 1, 0, 40, 20, 100, 65};
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    // Options 1 and 3 are expected to be 0, the same as this start value, so the result of
    // QueryDword has to be checked too: a missing value would otherwise pass.
    uint32_t value = 0;
    EXPECT_TRUE(key.QueryDword(kGameOptionNames[i], value)) << kGameOptionNames[i];
    EXPECT_EQ(value, written[i]) << kGameOptionNames[i];
  }
  EXPECT_EQ(key.ReadDword("disable_intro", 0), 7u);
}

TEST_F(ShellApplicationTest, TheUserFolderIsThePlayersOwn) {
  Client::CApplication application;
  ASSERT_TRUE(application.InitFileSystem());
  application.MountPackages();
  ASSERT_TRUE(application.InitGame());
  const std::string folder = application.GetUserFolder();
  EXPECT_EQ(folder, (m_folders.DataRoot()).string() + "\\Kestrano\\");
  const std::filesystem::path onDisk = m_folders.DataRoot() / "Kestrano";
  ASSERT_TRUE(std::filesystem::is_directory(onDisk));
  const auto permissions = std::filesystem::status(onDisk).permissions();
  // Masks out the write bits of group and others: 0755 leaves nothing and passes, 0775 leaves the
  // group's bit and fails.
  EXPECT_EQ(permissions & (std::filesystem::perms::group_write | std::filesystem::perms::others_write),
            std::filesystem::perms::none);
  application.ShutdownGame();
}

// A data folder that cannot be made stops the game with a message; nothing is
// written elsewhere (before, the user folder became "/Kestrano/").
TEST_F(ShellApplicationTest, AUserFolderThatCannotBeMadeStopsTheGameWithAMessage) {
  // A plain file serves as the parent folder. No folder can be made below it, whatever rights the
  // test runs with.
  const std::filesystem::path file = m_folders.Root() / "file";
  { std::ofstream(file) << "x"; }
  const std::filesystem::path missingHome = m_folders.Root() / "no-home";
  const char* oldHome = getenv("HOME");
  // Copied at once, because the pointer from getenv may no longer hold the old text after setenv.
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  const struct {
    const char* name;
    std::string dataHome;  // empty: unset, HOME names a missing folder
    std::string said;
  } cases[] = {
      {"below a file", (file / "data").string(), (file / "data").string()},
      {"home that does not exist", "", (missingHome / ".local/share").string()},
  };
  // The machine may have had such a folder already; the check at the end counts only when it had
  // none.
  const bool rootHadFolder = std::filesystem::exists("/Kestrano");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.dataHome.empty()) {
      // Without XDG_DATA_HOME the data folder is looked for in .local/share below HOME, the path
      // this case expects in the message.
      unsetenv("XDG_DATA_HOME");
      setenv("HOME", missingHome.c_str(), 1);
    } else {
      setenv("XDG_DATA_HOME", c.dataHome.c_str(), 1);
    }
    Client::CApplication application;
    ASSERT_TRUE(application.InitFileSystem());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(application.InitGame());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot be created: " + c.said), std::string::npos) << said;
    EXPECT_EQ(application.GetSystem(), nullptr);
    EXPECT_EQ(application.GetNetwork(), nullptr);
    EXPECT_TRUE(application.GetUserFolder().empty());
    // Shut-down is called after the failed start as well, so it has to cope with a game that was
    // never set up.
    application.ShutdownGame();
  }
  EXPECT_FALSE(std::filesystem::exists(missingHome));
  if (!rootHadFolder) {
    EXPECT_FALSE(std::filesystem::exists("/Kestrano"));
  }
  if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(ShellApplicationTest, TheGamesApplicationNamesItselfAndMountsBelowItsDataRoot) {
  Client::CApplication application;
  EXPECT_STREQ(application.GetTitle(), "Kestrano");
  EXPECT_EQ(application.GetIconId(), 101);
  EXPECT_EQ(application.GetRegistryName(), "Kestrano");
  EXPECT_TRUE(application.OnFatalFrame());
  EXPECT_TRUE(application.IsShutdownComplete());
  ASSERT_TRUE(application.InitFileSystem());
  // No package files in the working folder: nothing mounts, and the data
  // root becomes the relative folder.
  application.MountPackages();
  EXPECT_EQ(application.GetDataRoot(), "bin_win32\\");
  // The second argument adds the .crypt ending; left out, the plain name results.
  EXPECT_EQ(application.PackageFileName("configs", true), application.GetPackageRoot() + "configs_win32.pak.crypt");
  EXPECT_EQ(application.PackageFileName("data"), application.GetPackageRoot() + "data_win32.pak");
}

TEST_F(ShellApplicationTest, AFrameLimitEndsTheGameAfterThatManyUpdates) {
  Client::CApplication application;
  ASSERT_TRUE(application.InitFileSystem());
  application.MountPackages();
  ASSERT_TRUE(application.InitGame());
  application.SetFrameLimit(3);
  EXPECT_TRUE(application.Update(0.02f));
  EXPECT_TRUE(application.Update(0.02f));
  // The third update itself answers false: with a limit of 3 the answers are true, true, false,
  // and no fourth call is needed.
  EXPECT_FALSE(application.Update(0.02f));
  EXPECT_TRUE(application.IsQuitRequested());
  application.ShutdownGame();
}
