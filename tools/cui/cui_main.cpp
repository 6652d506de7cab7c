// kst-cui SOURCE.txt OUTPUT.cui: builds an interface template file from its
// text source (see cui_source.h).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/cui/cui_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kst-cui SOURCE.txt OUTPUT.cui\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kst-cui: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Kit::CuiFile file;
  std::string error;
  if (!Kit::ParseCuiSource(source, file, error)) {
    std::fprintf(stderr, "kst-cui: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = Kit::WriteCui(file);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "kst-cui: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
