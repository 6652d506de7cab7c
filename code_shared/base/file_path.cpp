#include "code_shared/base/file_path.h"

#include <algorithm>

namespace file_path_detail {

std::string Limited(std::string_view part) { return std::string(part.substr(0, CBaseFilePath::kMaxPart - 1)); }

}  // namespace file_path_detail

CBaseFilePath::CBaseFilePath(std::string_view path) : m_path(path) {
  std::replace(m_path.begin(), m_path.end(), '/', '\\');

  // Split as the runtime's path splitter does: a drive letter and colon, the
  // directory up to the last backslash, the name up to its last dot.
  std::string_view rest(m_path);
  std::string_view drive;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  std::string_view directory;
  size_t slash = rest.rfind('\\');
  if (slash != std::string_view::npos) {
    directory = rest.substr(0, slash + 1);
    rest.remove_prefix(slash + 1);
  }
  std::string_view name = rest;
  std::string_view extension;
  size_t dot = rest.rfind('.');
  if (dot != std::string_view::npos) {
    name = rest.substr(0, dot);
    extension = rest.substr(dot);
  }

  m_drive = file_path_detail::Limited(drive);
  m_directory = file_path_detail::Limited(directory);
  if (!extension.empty()) {
    m_name = file_path_detail::Limited(name);
    m_extension = file_path_detail::Limited(extension);
  } else if (!name.empty()) {
    // The last component is a folder: keep the directory in its usual form,
    // ending with a backslash, so that SetName puts a file inside it.
    m_directory += file_path_detail::Limited(name);
    m_directory += '\\';
  }
}

void CBaseFilePath::SetName(std::string_view name) {
  m_name = file_path_detail::Limited(name);
  Rebuild();
}

void CBaseFilePath::Rebuild() { m_path = m_drive + m_directory + m_name + m_extension; }
