// Draws a picture from the kit's text source and writes it as PNG, TGA or
// JPEG by the output's extension:
//   kst-picture SOURCE OUTPUT.png|.tga|.jpg
#include <cstdio>
#include <string>

#include "tools/kit_files/kit_files.h"
#include "tools/picture/picture_source.h"

// Draws and encodes the whole picture before the output is opened, so a source that fails at
// either step leaves the output path untouched. Returns 2 for a wrong number of arguments and 1
// for a step that failed.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kst-picture SOURCE OUTPUT.png|.tga|.jpg\n");
    return 2;
  }
  std::string source;
  std::string error;
  if (!Kit::ReadInputFile(argv[1], source, error)) {
    std::fprintf(stderr, "kst-picture: %s\n", error.c_str());
    return 1;
  }
  Kit::Picture picture;
  if (!Kit::DrawPictureSource(source, picture, error)) {
    std::fprintf(stderr, "kst-picture: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string output = argv[2];
  // The length test has to come first, since the subtraction would wrap for a name shorter than
  // the suffix. The comparison is exact in case.
  const auto endsWith = [&output](const char* suffix) {
    const std::string tail(suffix);
    return output.size() >= tail.size() && output.compare(output.size() - tail.size(), tail.size(), tail) == 0;
  };
  // PNG stays the kind for any ending other than ".tga" and ".jpg".
  Kit::PictureFile kind = Kit::PictureFile::kPng;
  if (endsWith(".tga")) {
    kind = Kit::PictureFile::kTga;
  } else if (endsWith(".jpg")) {
    kind = Kit::PictureFile::kJpeg;
  }
  const std::vector<uint8_t> bytes = Kit::PictureFileBytes(picture, kind);
  if (bytes.empty()) {
    std::fprintf(stderr, "kst-picture: %s: the picture cannot be encoded for %s\n", argv[1], argv[2]);
    return 1;
  }
  if (!Kit::WriteOutputFile(output, bytes, error)) {
    std::fprintf(stderr, "kst-picture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
