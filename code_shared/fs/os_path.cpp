#include "code_shared/fs/os_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "code_shared/base/text_util.h"

namespace os_path_detail {

// Whether a disk entry (UTF-8) is the wanted name (code page) under the one
// rule of names: both in the code page, compared lower-cased by its rules. An
// entry the code page cannot hold is found only as written.
bool EntryIsName(std::string_view entry, const std::string& foldedName) {
  std::string name;
  if (!CodePageFromUtf8(entry, name)) return false;
  MakeLowerCase(name);
  return name == foldedName;
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` that equals `name` ignoring case, or empty.
std::string FindEntryIgnoringCase(const std::string& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string folded(name);
  MakeLowerCase(folded);
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!EntryIsName(candidate, folded)) continue;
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
