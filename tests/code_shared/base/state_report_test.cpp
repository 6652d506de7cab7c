/*
 * Checks a text report made of a frame line followed by the lines of registered providers, each
 * line a key and its values separated by spaces. Providers are called in order of registration,
 * and the result is either composed in memory or written to a file at the end of each frame. The
 * file tests work in a temporary folder and check that the old file is replaced whole and that a
 * failed write does not stop the frames.
 */
#include "code_shared/base/state_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class StateReportFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not const, because mkdtemp writes the final name over the six X characters in place.
    std::string pattern = (std::filesystem::temp_directory_path() / "kst-report-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path m_folder;
};

TEST(StateReportLines, EveryValueStaysOneToken) {
  struct Case {
    const char* what;
    // A plain function pointer, which the lambdas below can become because they capture nothing.
    std::string (*make)();
    const char* expected;
  };
  // Whitespace inside a text becomes an underscore and an empty text becomes "-", so a reader can
  // split a line at spaces and still count the values correctly.
  const Case cases[] = {
      {"numbers",
       [] {
         CBaseStateReport::CLines lines;
         lines.Add("window", "btn_ok", 10, -4, 80u, uint64_t{24}, true);
         return lines.Text();
       },
       "window btn_ok 10 -4 80 24 1\n"},
      {"a fraction",
       [] {
         CBaseStateReport::CLines lines;
         lines.Add("time", 1.5f, 0.25);
         return lines.Text();
       },
       "time 1.5 0.25\n"},
      {"spaces and line breaks in a text",
       [] {
         CBaseStateReport::CLines lines;
         lines.Add("name", std::string("Old Mine\nnorth"), "a\tb");
         return lines.Text();
       },
       "name Old_Mine_north a_b\n"},
      {"an empty text and a key alone",
       [] {
         CBaseStateReport::CLines lines;
         lines.Add("overlay", "");
         lines.Add("paused");
         return lines.Text();
       },
       "overlay -\npaused\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.make(), c.expected) << c.what;
}

TEST(StateReport, FrameComesFirstThenProvidersInRegistrationOrderReplacedAndRemovedByOwner) {
  // The empty path means no file is written; this test reads the text straight from Compose.
  CBaseStateReport report("");
  int first = 0;
  int second = 0;
  report.Register(&first, "money", [](CBaseStateReport::CLines& lines) { lines.Add("money", 100); });
  report.Register(&second, "module", [](CBaseStateReport::CLines& lines) { lines.Add("module", 1); });
  report.Register(&first, "hired", [](CBaseStateReport::CLines& lines) { lines.Add("hired", 2); });
  EXPECT_EQ(report.Compose(7), "frame 7\nmoney 100\nmodule 1\nhired 2\n");

  // The same owner and name replaces in place.
  report.Register(&first, "money", [](CBaseStateReport::CLines& lines) { lines.Add("money", 250); });
  EXPECT_EQ(report.Compose(8), "frame 8\nmoney 250\nmodule 1\nhired 2\n");
  report.Unregister(&first, "hired");
  EXPECT_EQ(report.Compose(9), "frame 9\nmoney 250\nmodule 1\n");
  // Without a name, everything this owner registered is removed; the entry of the other owner
  // stays.
  report.Unregister(&first);
  EXPECT_EQ(report.Compose(10), "frame 10\nmodule 1\n");
}

TEST_F(StateReportFolder, EachFrameReplacesTheFileWholeAndADisabledReportAsksNoProvider) {
  const std::filesystem::path path = m_folder / "state.txt";
  CBaseStateReport report(path.string());
  int calls = 0;
  report.Register(this, "calls", [&calls](CBaseStateReport::CLines& lines) { lines.Add("calls", ++calls); });
  report.OnFrameEnd();
  report.OnFrameEnd();
  // Finding frame 2 alone shows that the file was replaced and not appended to.
  EXPECT_EQ(ReadFile(path), "frame 2\ncalls 2\n");
  EXPECT_FALSE(std::filesystem::exists(m_folder / "state.txt.tmp"));

  CBaseStateReport off("");
  off.Register(this, "calls", [&calls](CBaseStateReport::CLines& lines) { lines.Add("calls", ++calls); });
  off.OnFrameEnd();
  EXPECT_EQ(off.GetFrame(), 1u);
  // The disabled report still counted its frame, but its provider was not called, so the number
  // stays at 2 from the first report.
  EXPECT_EQ(calls, 2);
}

TEST_F(StateReportFolder, AReportThatCannotBeWrittenIsSaidOnceAndTheFramesGoOn) {
  // A folder stands where the file should be: the rename fails.
  const std::filesystem::path path = m_folder / "taken";
  // A file cannot be renamed over a directory, so each of the three frames fails to write.
  std::filesystem::create_directories(path / "inside");
  CBaseStateReport report(path.string());
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) report.OnFrameEnd();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report.GetFrame(), 3u);
  EXPECT_NE(said.find("cannot be written"), std::string::npos) << said;
  // First and last match at the same position means a single message. The check before it is
  // needed, since two failed searches would also compare equal.
  EXPECT_EQ(said.find("cannot be written"), said.rfind("cannot be written")) << said;
  EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
  // The temporary file must not be left behind when the rename fails.
  EXPECT_FALSE(std::filesystem::exists(m_folder / "taken.tmp"));
}
