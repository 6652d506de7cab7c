// Builds the logic part of a level file from the kit's text source:
//   level_stream SOURCE OUTPUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/level_stream/level_stream_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: level_stream SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "level_stream: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Kit::LevelStream::LogicPart part;
  std::string error;
  const std::string path = argv[1];
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  if (!Kit::LevelStream::ParseLogicPartSource(source, part, error, folder)) {
    std::fprintf(stderr, "level_stream: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = Kit::LevelStream::WriteLogicPart(part);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "level_stream: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
