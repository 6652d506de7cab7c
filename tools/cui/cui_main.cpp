// kst-cui SOURCE.txt [SOURCE.txt...] OUTPUT.cui: builds an interface template
// file from its text sources (see cui_source.h); the entries of later sources
// follow those of earlier ones, so screens can keep their templates apart.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "tools/cui/cui_source.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kst-cui SOURCE.txt [SOURCE.txt...] OUTPUT.cui\n");
    return 2;
  }
  Kit::CuiFile file;
  for (int i = 1; i + 1 < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kst-cui: cannot read %s\n", argv[i]);
      return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Kit::CuiFile part;
    std::string error;
    if (!Kit::ParseCuiSource(source, part, error)) {
      std::fprintf(stderr, "kst-cui: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
    Kit::AppendCui(file, std::move(part));
  }
  const std::vector<uint8_t> bytes = Kit::WriteCui(file);
  const char* output = argv[argc - 1];
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "kst-cui: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
