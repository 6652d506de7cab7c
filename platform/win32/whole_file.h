#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// Whole-file reads and replacements on operating-system paths: the small
// stores the programs keep (settings, statistics, saves) and the kit's
// outputs.

enum class Win32FileRead { kRead, kMissing, kFailed };

// Reads the whole file into `bytes`. kMissing only when there is no such
// file: a file that exists but cannot be opened or read is kFailed, with the
// reason in `error`, so that callers never mistake it for a first run. A file
// of more than `limit` bytes is kFailed too, after reading no more than
// limit + 1 of them.
Win32FileRead Win32ReadWholeFile(const std::string& osPath, std::string& bytes, std::string& error,
                                 size_t limit = static_cast<size_t>(-1));

// Replaces the file with `bytes`: written to a temporary file beside it
// ("<file>.tmp<process id>"), flushed to disk, then renamed over the old one,
// so that a crash or a full disk leaves either the old file or the new one,
// never a torn one. False (old file untouched, no temporary left, the reason
// in `error` when given) on any failure. The temporaries of writers that
// have ended are removed from the folder first. A new file gets `mode`
// (less the process's mask): by default only the user's.
bool Win32ReplaceWholeFile(const std::string& osPath, std::string_view bytes, std::string* error = nullptr,
                           mode_t mode = 0600);
