#pragma once

#include <string>
#include <sys/types.h>

// The game program sits beside the launcher: "<launcher's folder>/Game".
inline constexpr const char* kWinSetupGameName = "Game";

// The folder of the running program, from /proc/self/exe, without a trailing
// '/'. False (with the reason) when the link cannot be read.
bool WinSetupOwnFolder(std::string& folder, std::string& error);
// The game beside the running program; false when its folder is unknown.
bool WinSetupGamePath(std::string& path, std::string& error);
// Starts the program at `path` directly: no shell, no search of PATH, no
// arguments besides its own name, with the launcher's environment and
// current folder. False, with a message naming the path and the reason, when
// it is missing, not executable or cannot be started. `pid` gets the child.
bool WinSetupStartProgram(const std::string& path, pid_t& pid, std::string& error);
