#pragma once

#include <string>
#include <string_view>

// The program names files with backslashes ("bin_win32\configs\a.txt") and
// without regard to case, as on the file systems it was made for. These turn
// such a name into a path for the operating system.
//
// One rule of names holds for packages, their writer and loose files: a name
// is text of the program's code page (Windows-1252) and two names are the
// same when their MakeLowerCase forms are equal. Disk names are UTF-8 and are
// turned into the code page before they are compared.

// Every backslash becomes a slash; nothing else changes.
std::string FsToOsPath(std::string_view path);

// FsToOsPath, then each component that does not exist as written is looked
// up in its folder by the rule of names above (an entry the code page cannot
// hold is found only as written; the alphabetically first match wins when
// several differ only by case). From the first component
// found in no spelling on, the rest is kept as written, so the result also
// names a file that is about to be created.
std::string FsResolveOsPath(std::string_view path);
