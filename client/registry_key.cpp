#include "client/registry_key.h"

#include <cstring>

#include "platform/win32/registry.h"

void RegistryKey::Open(const std::string& sectionPath) {
  Close();
  m_path = "Software\\Velbrook\\" + sectionPath;
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &handle, nullptr) == ERROR_SUCCESS) {
    m_handle = handle;
  }
}

void RegistryKey::Close() {
  if (m_handle != nullptr) RegCloseKey(m_handle);
  m_handle = nullptr;
  m_path.clear();
}

uint32_t RegistryKey::ReadDword(const char* valueName, uint32_t defaultValue) const {
  uint32_t value = defaultValue;
  QueryDword(valueName, value);
  return value;
}

bool RegistryKey::QueryDword(const char* valueName, uint32_t& value) const {
  if (m_handle == nullptr) return false;
  uint8_t data[4] = {};
  DWORD size = sizeof(data);
  if (RegQueryValueExA(m_handle, valueName, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return false;
  // Shorter data fill the low bytes, as a query into a zeroed 4-byte buffer does.
  std::memcpy(&value, data, sizeof(value));
  return true;
}

bool RegistryKey::WriteDword(const char* valueName, uint32_t value) const {
  if (m_handle == nullptr) return false;
  return RegSetValueExA(m_handle, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
         ERROR_SUCCESS;
}
