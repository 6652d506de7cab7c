/*
 * Keeps one registry handle together with its path and moves 32-bit numbers through it. Open has
 * to come first: until it succeeds m_handle stays null, and Query and WriteDword give up at once.
 * ReadDword and QueryDword share Query, which tells a value of the wrong kind from other failures,
 * so they differ only in the default and the message.
 */
#include "client/registry_key.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/registry.h"

void RegistryKey::Open(const std::string& sectionPath) {
  // Close comes first because it releases the earlier handle and also clears m_path, which is set
  // next. The new path stays even when the key cannot be opened, so GetPath can name a key for
  // which IsOpen is false.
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
  bool wrongKind = false;
  // Query writes `value` only on success, so it still holds the default here. Without wrongKind
  // the fallback is silent.
  if (!Query(valueName, value, wrongKind) && wrongKind) {
    // A hand-edited "1" would otherwise count as its character code, 49.
    std::string file;
    std::string section;
    Win32RegistryLocation(m_path, file, section);
    std::fprintf(stderr, "settings: setting \"%s\" in [%s] of %s is not a number; using %u\n", valueName,
                 section.c_str(), file.c_str(), defaultValue);
  }
  return value;
}

bool RegistryKey::QueryDword(const char* valueName, uint32_t& value) const {
  bool wrongKind = false;
  return Query(valueName, value, wrongKind);
}

bool RegistryKey::Query(const char* valueName, uint32_t& value, bool& wrongKind) const {
  wrongKind = false;
  if (m_handle == nullptr) return false;
  uint8_t data[4] = {};
  DWORD size = sizeof(data);
  DWORD type = REG_NONE;
  if (RegQueryValueExA(m_handle, valueName, nullptr, &type, data, &size) != ERROR_SUCCESS) return false;
  // Only a number is taken: text or bytes that happen to fit four bytes
  // are no setting of this kind.
  if (type != REG_DWORD || size != sizeof(value)) {
    wrongKind = true;
    return false;
  }
  std::memcpy(&value, data, sizeof(value));
  return true;
}

bool RegistryKey::WriteDword(const char* valueName, uint32_t value) const {
  if (m_handle == nullptr) return false;
  return RegSetValueExA(m_handle, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
         ERROR_SUCCESS;
}
