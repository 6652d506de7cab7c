#include "tools/kit_files/kit_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/win32/scoped_user_folders.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Programs() {
  std::map<std::string, std::string> programs;
  std::stringstream list(KST_KIT_PROGRAMS);
  std::string entry;
  while (std::getline(list, entry, ',')) {
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) programs[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  return programs;
}

struct CRun {
  bool exited = false;  // false: ended by a signal (an uncaught exception aborts)
  int status = -1;
  std::string err;
};

// Runs the program; with `fileLimit`, every file it writes ends at that many
// bytes, as on a full disk (the write fails instead of stopping the program).
CRun RunProgram(const std::vector<std::string>& args, long fileLimit = -1) {
  // Standard error through a pipe: the file limit does not reach it.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDERR_FILENO);
    if (fileLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  CRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
    run.err.append(buffer, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(KitFiles, InputsAreReadWholeAndAFolderOrAMissingFileIsNamedWithWhy) {
  ScopedUserFolders folders;
  const fs::path root = folders.Root();
  std::ofstream(root / "a.txt") << "alpha";
  std::string bytes;
  std::string error;
  EXPECT_TRUE(Kit::ReadInputFile((root / "a.txt").string(), bytes, error));
  EXPECT_EQ(bytes, "alpha");
  EXPECT_FALSE(Kit::ReadInputFile(root.string(), bytes, error));
  EXPECT_EQ(error, "cannot read " + root.string() + ": Is a directory");
  EXPECT_FALSE(Kit::ReadInputFile((root / "none").string(), bytes, error));
  EXPECT_EQ(error, "cannot read " + (root / "none").string() + ": no such file");
  EXPECT_EQ(Kit::FolderOfPath("a/b/c.txt"), "a/b");
  EXPECT_EQ(Kit::FolderOfPath("c.txt"), ".");
  EXPECT_EQ(Kit::FolderOfPath("/c.txt"), "/");
}

// Each program given a folder as its input, and each one writing to a full
// disk, says what went wrong, ends with 1 (not with an uncaught exception
// or a signal) and leaves no output, whole or partial.
TEST(KitFiles, KitProgramsSayWhatWentWrongEndWith1AndLeaveNoPartialOutput) {
  ScopedUserFolders folders;
  const fs::path root = folders.Root();
  const std::string demo = KST_DEMO_SOURCES;
  const std::map<std::string, std::string> programs = Programs();
  const struct {
    const char* program;
    std::string source;  // a source it builds from
  } cases[] = {
      {"kst-pfx", demo + "/postfx/fadein.txt"},          {"kst-effect", demo + "/effects/smoke.txt"},
      {"kst-cui", demo + "/interface/interface.txt"},    {"text_table", demo + "/interface/main.txt"},
      {"level_stream", demo + "/world/fight_logic.txt"}, {"kst-picture", demo + "/interface/ui_elements.txt"},
      {"kst-navmesh", demo + "/world/fight.navsrc"},
  };
  fs::create_directories(root / "folder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    ASSERT_EQ(programs.count(c.program), 1u);
    const std::string program = programs.at(c.program);
    const fs::path output = root / (std::string(c.program) + ".out");

    CRun run = RunProgram({program, (root / "folder").string(), output.string()});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read " + (root / "folder").string() + ": Is a directory"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(output));

    run = RunProgram({program, c.source, output.string()}, 8);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + output.string() + ": File too large"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(output));

    run = RunProgram({program, c.source, output.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(fs::file_size(output), 8u);
    fs::remove(output);
  }
  // No temporary is left beside any output: only the input folder stays.
  size_t left = 0;
  for (const auto& entry : fs::directory_iterator(root)) left += entry.path().filename() != "folder" ? 1 : 0;
  EXPECT_EQ(left, 0u);

  // The fight reads its files from its folder: one a folder stops it.
  fs::create_directories(root / "fight" / "fight.lvl");
  const CRun fight = RunProgram({programs.at("kst-fight"), (root / "fight").string()});
  EXPECT_TRUE(fight.exited);
  EXPECT_EQ(fight.status, 1);
  EXPECT_NE(fight.err.find("cannot read " + (root / "fight" / "fight.lvl").string() + ": Is a directory"),
            std::string::npos)
      << fight.err;
}

}  // namespace
