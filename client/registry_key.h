#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/win32_types.h"

// One key below HKEY_CURRENT_USER "Software\Velbrook\", holding 32-bit values.
// A key that cannot be opened or created acts as a key without values: reads
// give their defaults and writes fail.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // "Kestrano\display" opens Software\Velbrook\Kestrano\display, creating it
  // when missing.
  void Open(const std::string& sectionPath);
  void Close();
  // The 32-bit number of that name; the default for a missing or
  // unreadable value, and for a value of another kind (text, bytes), which
  // is also named on standard error with a "settings:" line.
  uint32_t ReadDword(const char* valueName, uint32_t defaultValue) const;
  // The same query, silent; false (and `value` untouched) where ReadDword
  // falls back.
  bool QueryDword(const char* valueName, uint32_t& value) const;
  // False when the value could not be stored (the settings file is then as
  // it was).
  bool WriteDword(const char* valueName, uint32_t value) const;

  bool IsOpen() const { return m_handle != nullptr; }
  const std::string& GetPath() const { return m_path; }

 private:
  bool Query(const char* valueName, uint32_t& value, bool& wrongKind) const;

  std::string m_path;
  HKEY m_handle = nullptr;
};
