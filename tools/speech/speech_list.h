#pragma once

#include <string>
#include <vector>

namespace Kit {

// Lines of synthesised speech from a text list, one command a line ('#'
// starts a comment outside quotes):
//
//   speaker NAME VOICE PITCH SPEED   a voice of the speech synthesiser
//                                    (VOICE like "en+m3"), pitch 0 to 99,
//                                    speed 80 to 450 words a minute
//   line PATH SPEAKER "TEXT"         the file PATH (relative, lower-case
//                                    letters, digits and '_' between '/',
//                                    ending in ".wav") speaks TEXT (1 to 200
//                                    printable characters, no '"', not
//                                    starting with '-') in that speaker's
//                                    voice
//
// A speaker comes before its lines; names and paths are given once.
struct SpeechLine {
  std::string m_path;
  std::string m_voice;
  int m_pitch = 50;
  int m_speed = 175;
  std::string m_text;
};

// False with a message naming the line for anything it cannot take.
bool ReadSpeechList(const std::string& source, std::vector<SpeechLine>& lines, std::string& error);

// The synthesiser's arguments (after the program name) that write one line
// to `output`.
std::vector<std::string> SpeechArguments(const SpeechLine& line, const std::string& output);

}  // namespace Kit
