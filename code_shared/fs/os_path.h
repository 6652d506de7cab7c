#pragma once

#include <string>
#include <string_view>

// The program names files with backslashes ("bin_win32\configs\a.txt") and
// without regard to case, as on the file systems it was made for. These turn
// such a name into a path for the operating system.

// Every backslash becomes a slash; nothing else changes.
std::string FsToOsPath(std::string_view path);

// FsToOsPath, then each component that does not exist as written is looked
// up in its folder without regard to ASCII case (disk names are UTF-8; the
// alphabetically first match wins when several differ only by case). From the first component
// found in no spelling on, the rest is kept as written, so the result also
// names a file that is about to be created.
std::string FsResolveOsPath(std::string_view path);
