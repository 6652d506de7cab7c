#pragma once

#include <string>
#include <string_view>

// A file path normalised to backslashes and split into drive, directory, name
// and extension, so that loaders can derive sibling files (same place, other
// name or extension).
class CBaseFilePath {
 public:
  // Each part is limited to this many characters, terminator included.
  static constexpr size_t kMaxPart = 260;

  // A path without an extension counts as a directory: its last component
  // joins the directory, and name and extension stay empty.
  explicit CBaseFilePath(std::string_view path);

  std::string GetPath() const { return m_path; }
  std::string GetDrive() const { return m_drive; }
  std::string GetDirectory() const { return m_directory; }
  std::string GetName() const { return m_name; }
  std::string GetExtension() const { return m_extension; }

  // Replaces the name and rebuilds the path.
  void SetName(std::string_view name);
  // path = drive + directory + name + extension.
  void Rebuild();

 private:
  std::string m_path;
  std::string m_drive;
  std::string m_directory;  // with its trailing backslash
  std::string m_name;       // without the extension
  std::string m_extension;  // with its leading dot
};
