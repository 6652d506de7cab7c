#pragma once
// Input and output files of the kit's programs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kit {

// The whole file. False, with "cannot read <path>: <reason>" in `error`, for
// a missing or unreadable file and for a folder.
bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error);

// Writes the file whole: into a temporary file beside it, then renamed over
// it, so that a full disk or a write error leaves no partial output (an
// older output stays as it was). False, with "cannot write <path>: <reason>"
// in `error`.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error);
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The folder part of a path ("." when it has none).
std::string FolderOfPath(const std::string& path);

// A program of the form "NAME SOURCE OUTPUT": reads SOURCE, has `build` turn
// it into the output's bytes (false with an error to stop), writes OUTPUT.
// Every failure is one line "NAME: ..." on standard error; the status is 0,
// 1 on a failure, 2 for wrong arguments.
using SourceBuilder = std::function<bool(const std::string& source, const std::string& sourcePath,
                                         std::vector<uint8_t>& bytes, std::string& error)>;
int RunSourceProgram(int argc, char** argv, const char* name, const char* usage, const SourceBuilder& build);

}  // namespace Kit
