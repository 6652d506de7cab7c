#pragma once

#include <string>

#include "platform/win32/win32_types.h"

inline constexpr int32_t CSIDL_PERSONAL = 5;
inline constexpr int32_t CSIDL_APPDATA = 26;
inline constexpr int32_t CSIDL_COMMON_DOCUMENTS = 46;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr size_t MAX_PATH = 260;

// Per-user folders. Every folder the program asks for lies in the user's own
// data folder, $XDG_DATA_HOME (default ~/.local/share); also the documents
// folder "of all users", so that no other user can plant or read save games.
// Settings live below $XDG_CONFIG_HOME (default ~/.config). Empty when neither
// the variable nor an existing home folder is known.
std::string Win32GetUserDataRoot();
// The data folder as the user would look for it, for messages: also when
// Win32GetUserDataRoot is empty.
std::string Win32DescribeUserDataRoot();
std::string Win32GetUserConfigRoot();

// Creates the folder and any missing parents, accessible to the user only
// (mode 0700 for the folders it creates). True when the folder exists after.
bool Win32CreateFolderTree(const std::string& osPath);

// Writes the path of the folder (no trailing separator) into `path`, which
// holds MAX_PATH characters, creating it when `create` is set. FALSE for an
// unknown folder id, a path too long or a folder that cannot be created.
BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int32_t folder, BOOL create);

// Creates the last component of the path only; backslashes count as
// separators. FALSE when it exists already or its parent is missing.
BOOL CreateDirectoryA(LPCSTR path, void* securityAttributes);
DWORD GetFileAttributesA(LPCSTR path);
