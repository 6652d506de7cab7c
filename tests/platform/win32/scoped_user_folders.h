/*
 * Creates a temporary folder, saves two environment variables and points them into it; destruction
 * puts the variables back and deletes the folder. The config and data subfolders are only named,
 * never created here. The environment belongs to the whole process, so nested objects must end in
 * reverse order.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

// Points $XDG_CONFIG_HOME and $XDG_DATA_HOME at a fresh temporary folder for
// the life of the object, and restores them after.
class ScopedUserFolders {
 public:
  ScopedUserFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kst-user-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer.
    m_root = mkdtemp(pattern.data());
    Save("XDG_CONFIG_HOME", m_oldConfig);
    Save("XDG_DATA_HOME", m_oldData);
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
  }
  ~ScopedUserFolders() {
    Restore("XDG_CONFIG_HOME", m_oldConfig);
    Restore("XDG_DATA_HOME", m_oldData);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  ScopedUserFolders(const ScopedUserFolders&) = delete;
  ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

  std::filesystem::path Root() const { return m_root; }
  std::filesystem::path ConfigRoot() const { return m_root / "config"; }
  std::filesystem::path DataRoot() const { return m_root / "data"; }

 private:
  static void Save(const char* name, std::optional<std::string>& slot) {
    // An unset variable leaves the slot empty, and Restore then unsets it again.
    if (const char* value = getenv(name)) slot = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::filesystem::path m_root;
  std::optional<std::string> m_oldConfig;
  std::optional<std::string> m_oldData;
};
