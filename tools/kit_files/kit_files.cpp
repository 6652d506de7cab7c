/*
 * Moves whole files between disk and memory for command-line tools and turns each failure into a
 * message that names the path. RunSourceProgram chains the steps and writes only after the builder
 * succeeds, so a rejected source leaves an older output untouched.
 */
#include "tools/kit_files/kit_files.h"

#include <cstdio>

#include "platform/win32/whole_file.h"

namespace Kit {

bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error) {
  std::string reason;
  // kFailed keeps the reason the call left; kMissing replaces it with fixed words.
  switch (Win32ReadWholeFile(path, bytes, reason)) {
    case Win32FileRead::kRead: return true;
    case Win32FileRead::kMissing: reason = "no such file"; break;
    case Win32FileRead::kFailed: break;
  }
  error = "cannot read " + path + ": " + reason;
  return false;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
  std::string reason;
  // Outputs are read by the build and the game like any built file.
  if (Win32ReplaceWholeFile(path, bytes, &reason, 0644)) return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  return WriteOutputFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A slash at index 0 is kept, so "/a" gives "/" and not an empty string; "a/b/c" gives "a/b".
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

int RunSourceProgram(int argc, char** argv, const char* name, const char* usage, const SourceBuilder& build) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s %s\n", name, usage);
    return 2;
  }
  std::string source;
  std::string error;
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(argv[1], source, error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  if (!build(source, argv[1], bytes, error)) {
    // Adds the source's path to the builder's message; read and write errors already carry theirs.
    std::fprintf(stderr, "%s: %s: %s\n", name, argv[1], error.c_str());
    return 1;
  }
  if (!WriteOutputFile(argv[2], bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace Kit
