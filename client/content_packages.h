#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CFsPak;

namespace Client {

// The game's five content packages. They are looked up in the package root
// as <name>_win32.pak, the encrypted ones as <name>_win32.pak.crypt, and are
// mounted at the end of the file system's list in table order, so that for a
// name held by several packages the earlier package wins.
class CContentPackages {
 public:
  struct CEntry {
    const char* m_name;
    bool m_encrypted;
  };
  static constexpr int32_t kCount = 5;
  static constexpr CEntry kPackages[kCount] = {
      {"data", false}, {"voices", false}, {"music", false}, {"configs", true}, {"interface", true}};

  CContentPackages();
  ~CContentPackages();
  CContentPackages(const CContentPackages&) = delete;
  CContentPackages& operator=(const CContentPackages&) = delete;

  // root + name + "_win32" + ".pak" or ".pak.crypt".
  static std::string FileName(const std::string& root, std::string_view name, bool encrypted);

  // Opens and mounts the packages; the encrypted ones are decrypted whole
  // with `key`. A missing file mounts nothing; a package that cannot be read,
  // decrypted or loaded is a fatal file error.
  void Mount(const std::string& packageRoot, std::string_view key);
  // Unmounts all, then deletes all, in table order.
  void Release();
  // Null when the package was not opened or its file is missing.
  CFsPak* Get(int32_t index) const;

 private:
  std::unique_ptr<CFsPak> m_packages[kCount];
};

// The key of the encrypted packages: the text value "package_key" of the
// settings section "<application>\content", exactly 16 characters; the
// built-in default when it is missing or malformed (a malformed value is
// named on standard error).
std::string ReadPackageKey(const std::string& applicationName);

}  // namespace Client
