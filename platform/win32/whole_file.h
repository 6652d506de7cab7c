#pragma once

#include <string>

// Whole-file reads and replacements for the small stores the programs keep
// (settings, statistics), on operating-system paths.

enum class Win32FileRead { kRead, kMissing, kFailed };

// Reads the whole file into `bytes`. kMissing only when there is no such
// file: a file that exists but cannot be opened or read is kFailed, with the
// reason in `error`, so that callers never mistake it for a first run.
Win32FileRead Win32ReadWholeFile(const std::string& osPath, std::string& bytes, std::string& error);

// Replaces the file with `bytes`: written to a temporary file beside it,
// flushed to disk, then renamed over the old one, so that a crash or a full
// disk leaves either the old file or the new one, never a torn one. False
// (old file untouched, no temporary left) on any failure.
bool Win32ReplaceWholeFile(const std::string& osPath, const std::string& bytes);
