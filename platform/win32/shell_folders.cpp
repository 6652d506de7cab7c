/*
 * Resolves the per-user data and configuration roots from the environment and builds Win32-style
 * folder calls on them. XdgFolder prefers its variable and falls back on HomeFolder; an empty
 * string means no root was found, and SHGetSpecialFolderPathA turns it into FALSE. That call maps
 * a folder id to a root, has Win32CreateFolderTree make it on request, and copies it out last.
 * CreateDirectoryA and GetFileAttributesA pass their paths through ToOsPath first.
 */
#include "platform/win32/shell_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace shell_folders {

// A HOME that is unset, empty or relative is passed over for the user database; an empty result
// means neither gave an absolute path.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // pw_dir points into buffer, so the returned string has to copy it before the buffer goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return result->pw_dir;
  }
  return std::string();
}

// XDG base folder: the variable when it holds an absolute path (the standard
// says relative ones are to be ignored), else the home folder plus fallback.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') {
    // Callers append "/..." to the root, so "/data//" becomes "/data"; a lone "/" is kept.
    std::string folder = value;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  // A home folder that does not exist is not made here: the fallback would
  // then be created wherever HOME happens to point.
  const std::string home = HomeFolder();
  struct stat info {};
  if (home.empty() || stat(home.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::string();
  return home + fallback;
}

// Turns "saves\slot1\" into "saves/slot1". The path must not be null, which both callers check
// first.
std::string ToOsPath(LPCSTR path) {
  std::string os = path;
  for (char& c : os) {
    if (c == '\\') c = '/';
  }
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  return os;
}

}  // namespace shell_folders

std::string Win32GetUserDataRoot() { return shell_folders::XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string Win32DescribeUserDataRoot() {
  const char* value = std::getenv("XDG_DATA_HOME");
  if (value != nullptr && value[0] == '/') return value;
  const std::string home = shell_folders::HomeFolder();
  if (home.empty()) return "$HOME/.local/share (no home folder is known)";
  return home + "/.local/share";
}

std::string Win32GetUserConfigRoot() { return shell_folders::XdgFolder("XDG_CONFIG_HOME", "/.config"); }

bool Win32CreateFolderTree(const std::string& osPath) {
  if (osPath.empty()) return false;
  struct stat info {};
  if (stat(osPath.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  // Makes one prefix per slash, parents first: "/a/b" gives "/a", then "/a/b" when no slash is
  // left. The search starts at 1 to skip the root slash.
  for (size_t slash = osPath.find('/', 1);; slash = osPath.find('/', slash + 1)) {
    const std::string prefix = osPath.substr(0, slash);
    // EEXIST covers parents already there, but also an ordinary file in the way, so the final stat
    // checks for a folder.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return stat(osPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

BOOL SHGetSpecialFolderPathA(HWND, char* path, int32_t folder, BOOL create) {
  if (path == nullptr) return FALSE;
  path[0] = '\0';
  std::string result;
  switch (folder) {
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS: result = Win32GetUserDataRoot(); break;
    case CSIDL_APPDATA: result = Win32GetUserConfigRoot(); break;
    default: return FALSE;
  }
  // A length of 259 is the longest that fits, as the terminator takes the last of the MAX_PATH
  // characters. Failures from here on leave path as the empty string set above.
  if (result.empty() || result.size() >= MAX_PATH) return FALSE;
  if (create && !Win32CreateFolderTree(result)) return FALSE;
  std::memcpy(path, result.c_str(), result.size() + 1);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, void*) {
  if (path == nullptr || path[0] == '\0') return FALSE;
  return mkdir(shell_folders::ToOsPath(path).c_str(), 0700) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  if (path == nullptr) return INVALID_FILE_ATTRIBUTES;
  struct stat info {};
  if (stat(shell_folders::ToOsPath(path).c_str(), &info) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
