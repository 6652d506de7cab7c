#include "platform/win32/whole_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/win32/scoped_user_folders.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended (and been reaped), so that nothing
// runs under it.
pid_t EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

void Touch(const fs::path& path) { std::ofstream(path, std::ios::binary) << "torn"; }

TEST(WholeFileTest, TemporariesOfEndedWritersAreRemovedWhenTheFolderIsNextWritten) {
  ScopedUserFolders folders;
  const fs::path folder = folders.Root();
  const std::string ended = std::to_string(EndedProcessId());
  const std::string running = std::to_string(getppid());
  const struct {
    std::string name;
    bool kept;
  } entries[] = {
      {"settings.ini.tmp" + ended, false},      // the file about to be written, cut short before
      {"savegame0003.dat.tmp" + ended, false},  // another file of the same folder
      {"settings.ini.tmp" + running, true},     // a write still in progress
      {"notes.tmp", true},                      // no process id
      {"notes.tmpx" + ended, true},
      {"notes.txt", true},
  };
  for (const auto& entry : entries) Touch(folder / entry.name);

  ASSERT_TRUE(Win32ReplaceWholeFile((folder / "settings.ini").string(), "[display]\n"));
  for (const auto& entry : entries) EXPECT_EQ(fs::exists(folder / entry.name), entry.kept) << entry.name;
  std::string bytes;
  std::string error;
  ASSERT_EQ(Win32ReadWholeFile((folder / "settings.ini").string(), bytes, error), Win32FileRead::kRead);
  EXPECT_EQ(bytes, "[display]\n");
}

}  // namespace
