// Draws a picture from the kit's text source and writes it as PNG, TGA or
// JPEG by the output's extension:
//   kst-picture SOURCE OUTPUT.png|.tga|.jpg
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/picture/picture_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kst-picture SOURCE OUTPUT.png|.tga|.jpg\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kst-picture: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Kit::Picture picture;
  std::string error;
  if (!Kit::DrawPictureSource(source, picture, error)) {
    std::fprintf(stderr, "kst-picture: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string output = argv[2];
  const auto endsWith = [&output](const char* suffix) {
    const std::string tail(suffix);
    return output.size() >= tail.size() && output.compare(output.size() - tail.size(), tail.size(), tail) == 0;
  };
  Kit::PictureFile kind = Kit::PictureFile::kPng;
  if (endsWith(".tga")) kind = Kit::PictureFile::kTga;
  else if (endsWith(".jpg")) kind = Kit::PictureFile::kJpeg;
  const std::vector<uint8_t> bytes = Kit::PictureFileBytes(picture, kind);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (bytes.empty() || !out) {
    std::fprintf(stderr, "kst-picture: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
