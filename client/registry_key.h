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
  // Any value of that name whose data fit 4 bytes, whatever its type; the
  // default for a missing, longer or unreadable value.
  uint32_t ReadDword(const char* valueName, uint32_t defaultValue) const;
  // The same query; false (and `value` untouched) where ReadDword falls back.
  bool QueryDword(const char* valueName, uint32_t& value) const;
  // False when the value could not be stored (the settings file is then as
  // it was).
  bool WriteDword(const char* valueName, uint32_t value) const;

  bool IsOpen() const { return m_handle != nullptr; }
  const std::string& GetPath() const { return m_path; }

 private:
  std::string m_path;
  HKEY m_handle = nullptr;
};
