/*
 * Locates the game beside the running launcher and starts it as a child process. WinSetupGamePath
 * builds on WinSetupOwnFolder and yields a path that WinSetupStartProgram can take. Each step
 * reports failure by returning false with the reason in `error`.
 */
#include "launcher/win_setup_game.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

extern char** environ;

bool WinSetupOwnFolder(std::string& folder, std::string& error) {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      error = std::string("the launcher's own folder is unknown (") + std::strerror(errno) + ")";
      return false;
    }
    // readlink cuts a long path without an error and adds no terminator. A result that fills the
    // buffer may be incomplete, so the buffer doubles and the link is read again.
    if (static_cast<size_t>(length) < buffer.size()) {
      const std::string self(buffer.data(), static_cast<size_t>(length));
      const size_t slash = self.rfind('/');
      if (slash == std::string::npos) {
        error = "the launcher's own folder is unknown (" + self + ")";
        return false;
      }
      folder = slash == 0 ? std::string("/") : self.substr(0, slash);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool WinSetupGamePath(std::string& path, std::string& error) {
  std::string folder;
  if (!WinSetupOwnFolder(folder, error)) return false;
  // A launcher in the root folder gives "/", which must not get a second slash.
  path = folder + (folder.back() == '/' ? "" : "/") + kWinSetupGameName;
  return true;
}

bool WinSetupStartProgram(const std::string& path, pid_t& pid, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
    error = path + ": it is not an executable program";
    return false;
  }
  std::string name = path.substr(path.rfind('/') + 1);
  char* const arguments[] = {name.data(), nullptr};
  // posix_spawn (not posix_spawnp): the path is taken as it stands.
  const int result = posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ);
  // posix_spawn returns the error number itself, so errno is not consulted here.
  if (result != 0) {
    error = path + ": " + std::strerror(result);
    return false;
  }
  return true;
}
