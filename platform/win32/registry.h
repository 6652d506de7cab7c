#pragma once

#include <string>

#include "platform/win32/win32_types.h"

// The registry of the current user, kept in text files (settings_document.h).
// A key "Software\<company>\<product>[\<section>...]" below HKEY_CURRENT_USER
// lives in <config root>/<company>/<product>/settings.ini, in the section
// named by the rest of the path ("display", "gamesettings"; the empty name for
// the product key itself). The game and the launcher share these files.
//
// Every call reads the file afresh and every write replaces it atomically
// (a new file renamed over the old one, under an advisory lock), so several
// programs may use one file and a failed write leaves the old file intact.

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr DWORD KEY_SET_VALUE = 0x0002;
inline constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));

// The settings file and section a key path names (backslashes, "Software\"
// first); false for paths outside that shape.
bool Win32RegistryLocation(const std::string& keyPath, std::string& filePath, std::string& section);

// Opens the key, creating its section (and the file and folders) when needed.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, char* keyClass, DWORD options, DWORD desiredAccess,
                     void* securityAttributes, HKEY* result, DWORD* disposition);
// Opens an existing key only.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD desiredAccess, HKEY* result);
LONG RegCloseKey(HKEY key);
// As the system call: with `data` null only the size is reported; a buffer
// smaller than the value gives ERROR_MORE_DATA and the size needed; a missing
// value ERROR_FILE_NOT_FOUND. REG_SZ data carries its terminating zero.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
// REG_DWORD (exactly 4 bytes), REG_SZ (up to the first zero) and REG_BINARY.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
