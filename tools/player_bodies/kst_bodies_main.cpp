// kst-bodies: the characters' body files from their sources.
//   kst-bodies bonemap SOURCE OUTPUT        a ragdoll's bone file (".bom")
//   kst-bodies textures LIST FOLDER         the listed textures as FOLDER/NAME.dds
//   kst-bodies portraits FIGURE BODY FOLDER the live portraits' clips of a body
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/player_bodies/player_bodies_writer.h"

namespace {

// Reads the bytes unchanged, without line-end translation. False means the file could not be
// opened; an empty file gives empty text and true.
bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// Replaces an existing file. A path that could not be opened leaves the stream failed, so the
// write does nothing and the result is false.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Stops at the first file that fails, leaving the ones before it on disk.
bool WriteAll(const std::string& folder, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  // The folder's error is not looked at, because a folder that could not be made shows up as a
  // failed write of the first file.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  for (const auto& [name, bytes] : files) {
    if (!WriteFile(folder + "/" + name, bytes)) {
      std::fprintf(stderr, "kst-bodies: %s/%s cannot be written\n", folder.c_str(), name.c_str());
      return false;
    }
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kst-bodies bonemap SOURCE OUTPUT\n"
               "       kst-bodies textures LIST FOLDER\n"
               "       kst-bodies portraits FIGURE BODY FOLDER\n");
  return 2;
}

}  // namespace

// Each command also checks its own argument count, so a known command with too many arguments
// falls through to the usage text and exit code 2.
int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string command = argv[1];
  std::string error;
  if (command == "bonemap" && argc == 4) {
    std::string text;
    Kit::BoneMap::BoneFile file;
    if (!ReadText(argv[2], text) || !Kit::PlayerBodies::ParseBoneFile(text, file, error)) {
      // The parser sets a message whenever it refuses the text, so an empty one means that
      // ReadText failed.
      std::fprintf(stderr, "kst-bodies: %s: %s\n", argv[2], error.empty() ? "cannot be read" : error.c_str());
      return 1;
    }
    // OUTPUT is a single path here and its folder must already exist, unlike the folders the other
    // commands create.
    return WriteFile(argv[3], Kit::BoneMap::Write(file)) ? 0 : 1;
  }
  if (command == "textures" && argc == 4) {
    std::string text;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // All textures are built in memory first, so a bad line in the list leaves no files behind.
    if (!ReadText(argv[2], text) || !Kit::PlayerBodies::WriteTextures(text, files, error)) {
      std::fprintf(stderr, "kst-bodies: %s: %s\n", argv[2], error.empty() ? "cannot be read" : error.c_str());
      return 1;
    }
    return WriteAll(argv[3], files) ? 0 : 1;
  }
  if (command == "portraits" && argc == 5) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    if (!Kit::PlayerBodies::WritePortraitClips(argv[2], argv[3], files, error)) {
      std::fprintf(stderr, "kst-bodies: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    return WriteAll(argv[4], files) ? 0 : 1;
  }
  return Usage();
}
