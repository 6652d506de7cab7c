/*
 * Opens the packages of a fixed table and lends them to the file system as plain pointers, while
 * the array here keeps ownership. That ownership sets the order of calls: packages are opened,
 * then added, and on the way out removed before they are deleted. The key for the encrypted ones
 * is read separately from the registry and handed to Mount by the caller.
 */
#include "client/content_packages.h"

#include <cstdio>

#include "code_shared/fs/file_system.h"
#include "code_shared/fs/package_key.h"
#include "code_shared/fs/pak.h"
#include "code_shared/fs/pak_decrypt.h"
#include "platform/win32/registry.h"

namespace Client {

CContentPackages::CContentPackages() = default;

CContentPackages::~CContentPackages() { Release(); }

// No separator is added, so a root that is a folder must end in one. An empty root with "configs"
// and true gives "configs_win32.pak.crypt".
std::string CContentPackages::FileName(const std::string& root, std::string_view name, bool encrypted) {
  std::string fileName = root;
  fileName += name;
  fileName += "_win32";
  fileName += encrypted ? ".pak.crypt" : ".pak";
  return fileName;
}

void CContentPackages::Mount(const std::string& packageRoot, std::string_view key) {
  // Filling a slot deletes the package it held, so call Release before mounting a second time.
  for (int32_t i = 0; i < kCount; ++i) {
    const CEntry& entry = kPackages[i];
    const std::string fileName = FileName(packageRoot, entry.m_name, entry.m_encrypted);
    if (entry.m_encrypted) {
      m_packages[i] = OpenEncryptedPackage(fileName, key);
    } else {
      m_packages[i] = std::make_unique<CFsPak>(fileName);
    }
  }
  CFsFileSystem* fileSystem = CFsFileSystem::Instance();
  for (auto& package : m_packages) {
    // A package whose file is missing is left out; it would hold nothing.
    if (package != nullptr) fileSystem->AddPackage(package.get(), false);
  }
}

void CContentPackages::Release() {
  // With nothing open the file system is not touched at all, so the destructor's call after an
  // earlier Release does nothing.
  bool any = false;
  for (auto& package : m_packages) any = any || package != nullptr;
  if (!any) return;
  CFsFileSystem* fileSystem = CFsFileSystem::Instance();
  for (auto& package : m_packages) {
    if (package != nullptr) fileSystem->RemovePackage(package.get());
  }
  // A separate pass, so that no package is deleted while another is still waiting to be removed.
  for (auto& package : m_packages) package.reset();
}

CFsPak* CContentPackages::Get(int32_t index) const {
  if (index < 0 || index >= kCount) return nullptr;
  return m_packages[index].get();
}

std::string ReadPackageKey(const std::string& applicationName) {
  const std::string fallback(kFsDefaultPackageKey, kFsPackageKeySize);
  const std::string path = "Software\\Velbrook\\" + applicationName + "\\content";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  // One byte more than the key, for the terminating zero. A longer text does not fit, the query
  // fails, and it is treated as malformed.
  char value[kFsPackageKeySize + 1] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof(value);
  const LONG result = RegQueryValueExA(key, "package_key", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  // Closed before the result is looked at, so no return below leaves the key open.
  RegCloseKey(key);
  // A value that was never set is normal and falls back without a message.
  if (result == ERROR_FILE_NOT_FOUND) return fallback;
  // REG_SZ data carries its terminating zero.
  if (result != ERROR_SUCCESS || type != REG_SZ || size != kFsPackageKeySize + 1 || value[kFsPackageKeySize] != 0) {
    std::fprintf(stderr, "settings: \"package_key\" of %s is not a 16-character text; using the default key\n",
                 path.c_str());
    return fallback;
  }
  return std::string(value, kFsPackageKeySize);
}

}  // namespace Client
