/*
 * Feeds short speech lists to Kit::ReadSpeechList and checks the lines it yields or the message it
 * leaves behind. A list declares speakers first, and each later line names one of them to get its
 * voice. One test carries a good list on into Kit::SpeechArguments, which joins a parsed line and
 * an output path into an argument vector; the other takes lists that must fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/speech/speech_list.h"

namespace speech_list_test {

TEST(SpeechList, LinesTakeTheirSpeakersVoiceAndGoToTheSynthesiserAsArguments) {
  // The first text holds a # inside its quotes and a real comment after them, so cutting at the
  // first # would truncate it.
  const std::string source =
      "# the demo\n"
      "speaker brann en+m3 38 160\n"
      "line pc001/pc_001_clicked_01.wav brann \"Yes? # not a comment\"  # a comment\n"
      "line narrator/map_01.wav brann \"On my way.\"\n";
  std::vector<Kit::SpeechLine> lines;
  std::string error;
  ASSERT_TRUE(Kit::ReadSpeechList(source, lines, error)) << error;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].m_path, "pc001/pc_001_clicked_01.wav");
  EXPECT_EQ(lines[0].m_text, "Yes? # not a comment");
  EXPECT_EQ(lines[1].m_voice, "en+m3");
  // The speaker's 38 and 160 come back behind -p and -s. The text stays one element, spaces
  // included and without its quotes.
  const std::vector<std::string> expected = {"-v", "en+m3", "-p", "38", "-s", "160", "-w", "out/a.wav", "On my way."};
  EXPECT_EQ(Kit::SpeechArguments(lines[1], "out/a.wav"), expected);
}

// Paths stay below the output folder and texts cannot turn into options.
TEST(SpeechList, WhatCouldLeaveTheFolderOrBeTakenForAnOptionIsRefused) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"line ../up.wav a \"Hi\"", "line 2: the path must be"},
      {"line /etc/x.wav a \"Hi\"", "line 2: the path must be"},
      {"line pc001//x.wav a \"Hi\"", "line 2: the path must be"},
      {"line Pc001/x.wav a \"Hi\"", "line 2: the path must be"},
      {"line pc001/x.mp3 a \"Hi\"", "line 2: the path must be"},
      {"line pc001/x.wav a \"--help\"", "line 2: the text must be"},
      {"line pc001/x.wav a \"\"", "line 2: the text must be"},
      {"line pc001/x.wav b \"Hi\"", "line 2: no speaker b"},
      {"line pc001/x.wav a \"Hi", "line 2: the text has no closing"},
      {"line pc001/x.wav a \"Hi\" extra", "line 2: nothing but a comment"},
      {"line pc001/x.wav a Hi", "line 2: expected"},
      {"speaker c en;rm 50 150", "line 2: speaker wants"},
      {"speaker c en 100 150", "line 2: speaker wants"},
      {"speaker a en 50 150", "line 2: speaker a is given twice"},
      {"", "line 2: no line"},
  };
  for (const Case& c : cases) {
    std::vector<Kit::SpeechLine> lines;
    std::string error;
    EXPECT_FALSE(Kit::ReadSpeechList(std::string("speaker a en 50 150\n") + c.line + "\n", lines, error)) << c.line;
    // Searching backwards from position 0 can only match at the start, so a row needs just the
    // beginning of its message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.line << " gave: " << error;
  }
  std::vector<Kit::SpeechLine> lines;
  std::string error;
  // The texts differ, so the path alone makes the duplicate.
  EXPECT_FALSE(Kit::ReadSpeechList("speaker a en 50 150\nline x.wav a \"A\"\nline x.wav a \"B\"\n", lines, error));
  EXPECT_EQ(error, "line 3: x.wav is given twice");
}

}  // namespace speech_list_test
