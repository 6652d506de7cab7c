// Speaks the lines of a speech list into WAV files through the speech
// synthesiser espeak-ng, each below the output folder at its path:
//   kst-speech LIST OUTPUT_FOLDER
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/speech/speech_list.h"

extern char** environ;

namespace {

// Runs the synthesiser with the arguments as they are: no shell sees them.
bool Speak(const std::vector<std::string>& arguments, std::string& error) {
  // posix_spawnp wants mutable char pointers ending in a null one, so the const arguments are
  // copied first. The pointers lead into `program` and `copies`, which must stay unchanged until
  // the spawn.
  std::vector<char*> argv;
  std::string program = "espeak-ng";
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // The program is looked up along PATH. The call returns an error number, 0 meaning success.
  const int started = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (started != 0) {
    error = "espeak-ng cannot be started (is it installed?)";
    return false;
  }
  int status = 0;
  // Waiting here makes the lines run one after another. A child ended by a signal fails WIFEXITED,
  // without which WEXITSTATUS has no meaning.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "espeak-ng failed";
    return false;
  }
  return true;
}

}  // namespace

// Exits with 2 for wrong usage, 1 for a failure and 0 when every line was spoken. The whole list
// is read before the first file is made, so a malformed list produces no sound, while a later
// failure leaves the files already written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kst-speech LIST OUTPUT_FOLDER\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kst-speech: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Kit::SpeechLine> lines;
  std::string error;
  if (!Kit::ReadSpeechList(source, lines, error)) {
    std::fprintf(stderr, "kst-speech: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::filesystem::path folder(argv[2]);
  for (const Kit::SpeechLine& line : lines) {
    const std::filesystem::path output = folder / line.m_path;
    std::error_code failure;
    std::filesystem::create_directories(output.parent_path(), failure);
    // `failure` is tested first, so the synthesiser is not started for a folder that could not be
    // made.
    if (failure || !Speak(Kit::SpeechArguments(line, output.string()), error)) {
      if (failure) error = "cannot make " + output.parent_path().string();
      std::fprintf(stderr, "kst-speech: %s: %s\n", line.m_path.c_str(), error.c_str());
      return 1;
    }
    // The file type is checked first because this form of file_size throws for a missing file.
    if (!std::filesystem::is_regular_file(output) || std::filesystem::file_size(output) == 0) {
      std::fprintf(stderr, "kst-speech: %s: espeak-ng wrote nothing\n", line.m_path.c_str());
      return 1;
    }
  }
  return 0;
}
