#include "code_shared/fs/os_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace os_path_detail {

// Disk names are UTF-8 here: only ASCII letters fold.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` that equals `name` ignoring case, or empty.
std::string FindEntryIgnoringCase(const std::string& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!EqualsIgnoringCase(candidate, name)) continue;
    if (best.empty() || candidate < best) best.assign(candidate);
  }
  ::closedir(dir);
  return best;
}

}  // namespace os_path_detail

std::string FsToOsPath(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string FsResolveOsPath(std::string_view path) {
  std::string direct = FsToOsPath(path);
  // Most names are spelled as on disk: one stat and no folder scans.
  if (direct.empty() || os_path_detail::PathExists(direct)) return direct;

  std::string result;
  size_t at = 0;
  if (direct[0] == '/') {
    result = "/";
    at = 1;
  }
  bool resolving = true;
  while (at < direct.size()) {
    size_t end = direct.find('/', at);
    if (end == std::string::npos) end = direct.size();
    std::string piece = direct.substr(at, end - at);
    if (!piece.empty()) {
      if (resolving && piece != "." && piece != ".." && !os_path_detail::PathExists(result + piece)) {
        std::string found = os_path_detail::FindEntryIgnoringCase(result, piece);
        if (found.empty()) {
          resolving = false;
        } else {
          piece = std::move(found);
        }
      }
      result += piece;
      if (end < direct.size()) result += '/';
    }
    at = end + 1;
  }
  return result;
}
