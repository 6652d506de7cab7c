#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code_shared/base/singleton.h"
#include "code_shared/fs/pak.h"

// Error codes of file-access reports.
inline constexpr int32_t kFsErrorNotFound = 0;  // opening: neither in a package nor on disk
// a read failed or went past the end; a package did not load (also one that
// is there but cannot be opened, or does not decrypt with the key: the
// report's reason says which)
inline constexpr int32_t kFsErrorRead = 2;
inline constexpr int32_t kFsErrorFileSize = 5;  // GetFileSize: neither on disk nor in a package
// Severity of a report that ends the program once the callback returns.
inline constexpr int32_t kFsSeverityFatal = 0;

// Finds files: mounted packages first (in list order), the disk second. It
// also carries the error callback through which every file-access failure is
// reported, and a few disk operations. Names use backslashes; on disk they are
// turned into slashes and looked up without regard to case.
//
// The package list changes only at start-up and shut-down on the main
// thread; look-ups from worker threads only read it. No lock is taken here:
// each package serialises its own reads.
class CFsFileSystem : public CBaseSingleton {
 public:
  // (owner, code, severity, file name); may be called on any thread.
  using ErrorCallback = void (*)(void* owner, int32_t code, int32_t severity, const char* fileName);

  // Created on first use; the program creates it on the main thread before
  // any worker starts.
  static CFsFileSystem* Instance();
  // Deletes the instance; the mounted packages are not deleted.
  void DestroyInstance() override;

  void SetErrorCallback(void* owner, ErrorCallback callback);
  // Calls the callback when one is set. A fatal report (severity 0) then
  // names the file and the error on standard error and ends the program with
  // exit code 1. A reason, when given, goes to standard error first, since
  // the callback hears only the file's name.
  void ReportError(int32_t code, int32_t severity, const std::string& fileName, const std::string& reason = {});
  // The reason given with the latest report (empty when it gave none), for
  // the words the program shows; the callback itself hears only the code.
  std::string GetReportedReason() const;

  // False for a null or invalid package; otherwise inserted at the front or
  // the back of the list (the game mounts at the back: first mounted, first
  // searched). The package stays the caller's.
  bool AddPackage(CFsPak* package, bool atFront);
  // Removes every occurrence; true when there was one.
  bool RemovePackage(CFsPak* package);
  size_t GetPackageCount() const { return m_packages.size(); }

  // The entry of a path in the first package that holds it, or null (and a
  // null package).
  CFsPak::CFile* FindPackageEntry(std::string_view path, CFsPak** package = nullptr) const;

  // The disk first; unless diskOnly, then the packages.
  bool FileExistsEx(std::string_view name, bool diskOnly) const;
  bool FileExists(std::string_view name) const { return FileExistsEx(name, false); }
  // The disk file's size, else the package entry's; a name found nowhere is
  // reported fatally (code 5).
  uint64_t GetFileSize(std::string_view name);

  bool IsDirectory(std::string_view path) const;
  // Creates the last component only.
  bool MakeDirectory(std::string_view path) const;
  // Deletes the disk file; true only when a file was deleted. Packages are
  // never changed, so a name that exists only in a package gives false.
  bool DeleteFile(std::string_view path) const;

  // The folder below which the program keeps its user data: the user's data
  // folder ($XDG_DATA_HOME, by default ~/.local/share), created when
  // missing; empty on failure. Per user, never a folder all users can write.
  std::string GetCommonDocumentsPath() const;
  std::string GetWorkingDirectory() const;

  // The directory key and the file key of a path, as packages are searched.
  static void SplitLookupKeys(std::string_view path, std::string& directoryKey, std::string& fileKey);

 private:
  CFsFileSystem() = default;
  ~CFsFileSystem() override = default;

  std::vector<CFsPak*> m_packages;
  void* m_errorOwner = nullptr;
  ErrorCallback m_errorCallback = nullptr;
};
