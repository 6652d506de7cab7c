// kst-cui SOURCE.txt [SOURCE.txt...] OUTPUT.cui: builds an interface template
// file from its text sources (see cui_source.h); the entries of later sources
// follow those of earlier ones, so screens can keep their templates apart.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/cui/cui_source.h"
#include "tools/kit_files/kit_files.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kst-cui SOURCE.txt [SOURCE.txt...] OUTPUT.cui\n");
    return 2;
  }
  Kit::CuiFile file;
  std::string error;
  for (int i = 1; i + 1 < argc; ++i) {
    std::string source;
    if (!Kit::ReadInputFile(argv[i], source, error)) {
      std::fprintf(stderr, "kst-cui: %s\n", error.c_str());
      return 1;
    }
    Kit::CuiFile part;
    if (!Kit::ParseCuiSource(source, part, error)) {
      std::fprintf(stderr, "kst-cui: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
    Kit::AppendCui(file, std::move(part));
  }
  if (!Kit::WriteOutputFile(argv[argc - 1], Kit::WriteCui(file), error)) {
    std::fprintf(stderr, "kst-cui: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
