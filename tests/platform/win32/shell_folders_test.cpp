/*
 * Checks Win32-style calls against the host's state: folders against XDG_DATA_HOME,
 * XDG_CONFIG_HOME and HOME, the processor count against the affinity mask, and a message box
 * against an unreachable display. ScopedUserFolders restores only the two XDG variables, so tests
 * that change others put them back by hand. Those tests use EXPECT, not ASSERT, after the change,
 * because an ASSERT would return before the restore.
 */
#include "platform/win32/shell_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/win32/message_box.h"
#include "platform/win32/process.h"
#include "tests/platform/win32/scoped_user_folders.h"

namespace {

TEST(ShellFolders, TheDocumentsOfAllUsersAreTheUsersOwnDataFolder) {
  ScopedUserFolders folders;
  char path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_DOCUMENTS, TRUE));
  EXPECT_EQ(std::string(path), folders.DataRoot().string());
  struct stat info {};
  // Only the path was set up, so the folder exists because the call above, given TRUE, created it.
  ASSERT_EQ(stat(path, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The game's own folder below it, created by its last component only.
  const std::string game = std::string(path) + "\\Kestrano\\";
  EXPECT_EQ(GetFileAttributesA(game.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(CreateDirectoryA(game.c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesA(game.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CreateDirectoryA(game.c_str(), nullptr));
  // The parent folder a does not exist, so b cannot be created.
  EXPECT_FALSE(CreateDirectoryA((std::string(path) + "\\a\\b").c_str(), nullptr));
}

TEST(ShellFolders, ARelativeXdgFolderFallsBackToTheHomeFolder) {
  ScopedUserFolders folders;
  const char* oldHome = getenv("HOME");
  // A later setenv may invalidate the pointer from getenv, so the text is copied; oldHome then
  // only tells set from unset.
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("HOME", folders.Root().c_str(), 1);
  setenv("XDG_DATA_HOME", "relative/data", 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Win32GetUserDataRoot(), folders.Root().string() + "/.local/share");
  EXPECT_EQ(Win32GetUserConfigRoot(), folders.Root().string() + "/.config");
  char path[MAX_PATH] = {};
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 1234, FALSE));
  if (oldHome != nullptr) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST(Process, TheAffinityMaskCountsTheProcessorsInUse) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  EXPECT_NE(process, 0u);
  // The process may use only processors the system has: masks 0b0101 and 0b0111 leave no bit over.
  EXPECT_EQ(process & ~system, 0u);
  EXPECT_EQ(Win32GetActiveProcessorCount(), static_cast<DWORD>(__builtin_popcountll(process)));
  EXPECT_NE(GetCurrentThreadId(), 0u);
}

}  // namespace

namespace {

// A DISPLAY that names no X server: the box cannot be shown, and the caller
// is told so instead of being told it was seen; the text still reaches
// standard error.
TEST(MessageBox, ABoxThatCannotBeShownIsReportedAndItsTextStillReachesStandardError) {
  const char* oldDisplay = getenv("DISPLAY");
  const std::string savedDisplay = oldDisplay != nullptr ? oldDisplay : "";
  const char* oldDriver = getenv("SDL_VIDEODRIVER");
  const std::string savedDriver = oldDriver != nullptr ? oldDriver : "";
  setenv("DISPLAY", ":4093", 1);
  // A driver forced from outside, such as dummy, could let the box succeed without any display.
  unsetenv("SDL_VIDEODRIVER");
  testing::internal::CaptureStderr();
  const int32_t result = MessageBoxA(nullptr, "The display device could not be created.", "Kestrano", MB_ICONERROR);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(said.find("Kestrano: The display device could not be created."), std::string::npos) << said;
  EXPECT_NE(said.find("could not be shown"), std::string::npos) << said;
  if (oldDisplay != nullptr) {
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  if (oldDriver != nullptr) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
}

}  // namespace
