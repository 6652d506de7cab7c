// kst-scene: scene resources and animation files from model files.
//   kst-scene model INPUT OUTPUT
//   kst-scene animation INPUT NAME OUTPUT [--clamp]
//   kst-scene part INPUT OUTPUT NODE...

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/kit_files/kit_files.h"
#include "tools/scene_resource/model_import.h"

namespace {

// Exit status 2 marks a wrong command line, while main answers 1 when an import or the writing
// fails.
int Usage() {
  std::fprintf(stderr,
               "usage: kst-scene model INPUT OUTPUT\n"
               "       kst-scene animation INPUT NAME OUTPUT [--clamp]\n"
               "       kst-scene part INPUT OUTPUT NODE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Even the shortest command has two arguments after its name, so argv[2] and argv[3] exist from
  // here on.
  if (argc < 4) return Usage();
  const std::string command = argv[1];
  std::vector<uint8_t> bytes;
  std::string error;
  std::string output;
  bool ok = false;
  if (command == "model" && argc == 4) {
    ok = Kit::SceneResource::ImportModel(argv[2], bytes, error);
    output = argv[3];
  } else if (command == "animation" && (argc == 5 || argc == 6)) {
    const bool clamp = argc == 6 && std::strcmp(argv[5], "--clamp") == 0;
    // A sixth word other than "--clamp" is refused rather than ignored. Without the flag the
    // animation is imported as wrapping.
    if (argc == 6 && !clamp) return Usage();
    ok = Kit::SceneResource::ImportAnimation(argv[2], argv[3], !clamp, bytes, error);
    output = argv[4];
  } else if (command == "part" && argc >= 5) {
    // Everything from argv[4] on is a node name, and argc >= 5 ensures at least one.
    ok = Kit::SceneResource::ImportFigurePart(argv[2], std::vector<std::string>(argv + 4, argv + argc), bytes, error);
    output = argv[3];
  } else {
    return Usage();
  }
  // The output is written only after a successful import, so a failed one does not reach
  // WriteOutputFile.
  if (!ok) {
    std::fprintf(stderr, "kst-scene: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  if (!Kit::WriteOutputFile(output, bytes, error)) {
    std::fprintf(stderr, "kst-scene: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
