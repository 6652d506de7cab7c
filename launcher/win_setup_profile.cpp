/*
 * Reads and writes single 32-bit values under one registry key of the current user. Each call
 * opens and closes the key itself, so no handle outlives a call. Problems pile up in m_problems in
 * the order met, and repeated failures add repeated entries.
 */
#include "launcher/win_setup_profile.h"

#include <cstring>
#include <utility>

#include "platform/win32/registry.h"

CWinSetupProfile::CWinSetupProfile(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

std::string CWinSetupProfile::GetFilePath() const {
  std::string file;
  std::string section;
  if (!Win32RegistryLocation(m_keyPath, file, section)) return {};
  return file;
}

int32_t CWinSetupProfile::ReadSetting(const char* valueName, int32_t defaultValue) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, KEY_READ, &key);
  // A missing key is an ordinary case, as before the first save, and is not noted as a problem.
  if (opened == ERROR_FILE_NOT_FOUND) return defaultValue;
  if (opened != ERROR_SUCCESS) {
    m_problems.push_back({kTextUnreadable, valueName});
    return defaultValue;
  }
  DWORD type = REG_NONE;
  uint8_t data[4] = {};
  DWORD size = sizeof(data);
  const LONG queried = RegQueryValueExA(key, valueName, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (queried == ERROR_FILE_NOT_FOUND) return defaultValue;
  // `size` went in as the buffer's capacity and came back as the stored length, so a shorter value
  // is refused as well.
  if (queried != ERROR_SUCCESS || type != REG_DWORD || size != 4) {
    m_problems.push_back({kTextNotANumber, valueName});
    return defaultValue;
  }
  uint32_t value = 0;
  std::memcpy(&value, data, 4);
  return static_cast<int32_t>(value);
}

bool CWinSetupProfile::WriteSetting(const char* valueName, int32_t value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Creates the key when it is missing and opens it otherwise, so a first write needs no
  // preparation.
  LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                nullptr, &key, &disposition);
  if (result == ERROR_SUCCESS) {
    const uint32_t stored = static_cast<uint32_t>(value);
    uint8_t data[4];
    std::memcpy(data, &stored, 4);
    result = RegSetValueExA(key, valueName, 0, REG_DWORD, data, 4);
    RegCloseKey(key);
  }
  if (result != ERROR_SUCCESS) {
    m_problems.push_back({kTextNotStored, valueName});
    return false;
  }
  return true;
}
