/*
 * Keeps registry keys and values in settings files, one file per product and one section per
 * subkey. Opening a key only works out its file and section and checks that the section exists. A
 * query then loads the file anew, while creating, setting and deleting go through ModifyDocument,
 * which locks, loads, changes and replaces the file as one cycle. Keys therefore hold no values,
 * and two open keys for the same path see each other's writes.
 */
#include "platform/win32/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/win32/settings_document.h"
#include "platform/win32/shell_folders.h"
#include "platform/win32/whole_file.h"

// An open key is three names and no file handle. OpenKey allocates it and the caller owns it until
// RegCloseKey.
struct Win32RegistryKey {
  std::string m_keyPath;
  std::string m_filePath;
  std::string m_section;
};

namespace registry {

bool IsPredefined(HKEY key) { return key == HKEY_CURRENT_USER; }

// Empty components are dropped, so doubled, leading and trailing separators do no harm:
// "Software\\A/B\" gives Software, A and B.
std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

// A component that would leave the settings folder is no key name.
bool IsSafeComponent(const std::string& part) { return part != "." && part != ".."; }

// False when the file exists but cannot be read; a missing file is an empty
// document.
bool LoadDocument(const std::string& filePath, Win32SettingsDocument& document) {
  std::string text;
  std::string error;
  const bool ok = Win32ReadWholeFile(filePath, text, error) != Win32FileRead::kFailed;
  document = Win32SettingsDocument::Parse(text);
  return ok;
}

bool StoreDocument(const std::string& filePath, const Win32SettingsDocument& document) {
  return Win32ReplaceWholeFile(filePath, document.Serialize());
}

// Serialises read-modify-write cycles of all programs sharing the file.
class FileLock {
 public:
  // The lock is taken on a file next to the settings file. The settings file is replaced by a
  // rename, so a lock on it would stay with the old file while another program locked the new one.
  explicit FileLock(const std::string& filePath) {
    m_fd = open((filePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
      // A signal can interrupt the wait; only then is it tried again.
      while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {}
    }
  }
  ~FileLock() {
    // Closing the descriptor also releases the lock.
    if (m_fd >= 0) close(m_fd);
  }
  // A copy would close the same descriptor a second time.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int m_fd = -1;
};

std::string FolderOf(const std::string& filePath) { return filePath.substr(0, filePath.rfind('/')); }

// Runs one read-modify-write cycle. The folder comes first because the lock file is created in it,
// and the load happens under the lock so that a change another program has just stored is not
// overwritten by older contents.
template <class Change>
LONG ModifyDocument(const Win32RegistryKey& key, Change change) {
  if (!Win32CreateFolderTree(FolderOf(key.m_filePath))) return ERROR_ACCESS_DENIED;
  FileLock lock(key.m_filePath);
  Win32SettingsDocument document;
  // An unreadable file is left alone rather than replaced by a nearly empty one.
  if (!LoadDocument(key.m_filePath, document)) return ERROR_ACCESS_DENIED;
  const LONG result = change(document);
  // When the change reports an error nothing is written, so deleting a missing value leaves the
  // file as it was.
  if (result != ERROR_SUCCESS) return result;
  return StoreDocument(key.m_filePath, document) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG OpenKey(HKEY parent, LPCSTR subKey, bool create, HKEY* result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  if (IsPredefined(parent)) {
    path = subKey != nullptr ? subKey : "";
  } else if (parent != nullptr) {
    // A subkey is appended to the parent's full path: parent "Software\A\B" with "display" becomes
    // "Software\A\B\display". A null or empty subkey opens the parent's path again as a separate
    // key.
    path = parent->m_keyPath;
    if (subKey != nullptr && subKey[0] != '\0') path += std::string("\\") + subKey;
  } else {
    return ERROR_INVALID_HANDLE;
  }
  // The unique_ptr frees the key on each error return below; release() hands it to the caller only
  // on success.
  auto key = std::make_unique<Win32RegistryKey>();
  key->m_keyPath = path;
  if (!Win32RegistryLocation(path, key->m_filePath, key->m_section)) return ERROR_FILE_NOT_FOUND;

  Win32SettingsDocument document;
  LoadDocument(key->m_filePath, document);
  // The section of the product key itself is the one without a header, which Parse creates for
  // every document, so that key counts as present even before there is a file.
  const bool present = document.HasSection(key->m_section);
  if (!present) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    const std::string section = key->m_section;
    // The section is added to a freshly loaded document, not the one above. If another program has
    // added it in between, AddSection changes nothing.
    const LONG made = ModifyDocument(*key, [&section](Win32SettingsDocument& current) {
      current.AddSection(section);
      return ERROR_SUCCESS;
    });
    if (made != ERROR_SUCCESS) return made;
  }
  if (disposition != nullptr) *disposition = present ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = key.release();
  return ERROR_SUCCESS;
}

}  // namespace registry

bool Win32RegistryLocation(const std::string& keyPath, std::string& filePath, std::string& section) {
  const std::vector<std::string> parts = registry::SplitKeyPath(keyPath);
  // At least three components are needed. "Software\A\B\display\x" gives <root>/A/B/settings.ini
  // and section "display\x"; "Software\A\B" gives the same file and an empty section.
  if (parts.size() < 3 || strcasecmp(parts[0].c_str(), "Software") != 0) return false;
  // Checked for all components before any path is built, since the second and third become folder
  // names.
  for (const std::string& part : parts) {
    if (!registry::IsSafeComponent(part)) return false;
  }
  const std::string root = Win32GetUserConfigRoot();
  if (root.empty()) return false;
  filePath = root + "/" + parts[1] + "/" + parts[2] + "/settings.ini";
  section.clear();
  for (size_t i = 3; i < parts.size(); ++i) {
    if (i > 3) section += '\\';
    section += parts[i];
  }
  return true;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, char*, DWORD, DWORD, void*, HKEY* result, DWORD* disposition) {
  return registry::OpenKey(key, subKey, true, result, disposition);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, DWORD, HKEY* result) {
  return registry::OpenKey(key, subKey, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  // HKEY_CURRENT_USER is a number cast to a pointer and was never allocated, so it must not reach
  // delete.
  if (key == nullptr || registry::IsPredefined(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (key == nullptr || registry::IsPredefined(key)) return ERROR_INVALID_HANDLE;
  // Without a size there is no telling how much fits into the buffer.
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  Win32SettingsDocument document;
  registry::LoadDocument(key->m_filePath, document);
  const Win32SettingsDocument::Value* value = document.Find(key->m_section, valueName != nullptr ? valueName : "");
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  const bool text = value->m_type == REG_SZ;
  // Text is stored without its terminating zero, which is counted here and added after the copy:
  // "abc" is stored as 3 bytes and reported as 4.
  const DWORD size = static_cast<DWORD>(value->m_data.size() + (text ? 1 : 0));
  if (type != nullptr) *type = value->m_type;
  // A caller may ask for the type alone; data is known to be null here.
  if (dataSize == nullptr) return ERROR_SUCCESS;
  if (data == nullptr) {
    *dataSize = size;
    return ERROR_SUCCESS;
  }
  // The buffer is left untouched when it is too small, but the type has already been reported.
  if (*dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (!value->m_data.empty()) std::memcpy(data, value->m_data.data(), value->m_data.size());
  if (text) data[value->m_data.size()] = 0;
  *dataSize = size;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (key == nullptr || registry::IsPredefined(key)) return ERROR_INVALID_HANDLE;
  if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
  Win32SettingsDocument::Value value;
  value.m_type = type;
  switch (type) {
    case REG_DWORD:
      if (dataSize != 4) return ERROR_INVALID_PARAMETER;
      value.m_data.assign(data, data + 4);
      break;
    case REG_SZ: {
      // Stops at the first zero or at dataSize, so text passed without a terminator is not read
      // past its end.
      DWORD length = 0;
      while (length < dataSize && data[length] != 0) ++length;
      if (length > 0) value.m_data.assign(data, data + length);
      break;
    }
    case REG_BINARY:
      if (dataSize > 0) value.m_data.assign(data, data + dataSize);
      break;
    default: return ERROR_INVALID_PARAMETER;
  }
  // A null name and an empty name both mean the key's default value, which the file shows as "@".
  const std::string name = valueName != nullptr ? valueName : "";
  return registry::ModifyDocument(*key, [&](Win32SettingsDocument& document) {
    document.Set(key->m_section, name, value);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  if (key == nullptr || registry::IsPredefined(key)) return ERROR_INVALID_HANDLE;
  const std::string name = valueName != nullptr ? valueName : "";
  return registry::ModifyDocument(*key, [&](Win32SettingsDocument& document) {
    return document.Remove(key->m_section, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}
