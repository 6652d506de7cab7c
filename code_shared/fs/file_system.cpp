/*
 * Looks names up in the mounted packages and on disk, and is the one place file errors pass
 * through. Disk queries first turn the name into an existing path with FsResolveOsPath; package
 * queries split it into a directory key and a file key and try each package in list order. The
 * instance and the latest error reason are shared by all threads and have a mutex each, while the
 * package list and the callback have none and must be set up before other threads use them.
 */
#include "code_shared/fs/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "code_shared/fs/os_path.h"

namespace file_system_detail {

std::atomic<CFsFileSystem*> g_instance{nullptr};
std::mutex g_instanceMutex;
// Reports may come from any thread.
std::mutex g_reasonMutex;
std::string g_reason;

const char* ErrorMeaning(int32_t code) {
  switch (code) {
    case kFsErrorNotFound: return "file not found";
    case kFsErrorRead: return "read failed or past the end, or corrupt package";
    case kFsErrorFileSize: return "file not found for its size";
    default: return "file access failed";
  }
}

bool StatPath(std::string_view path, struct stat& info) {
  std::string osPath = FsResolveOsPath(path);
  return !osPath.empty() && ::stat(osPath.c_str(), &info) == 0;
}

// Creates a folder and any missing parents.
bool MakeFolders(const std::string& path) {
  struct stat info;
  // An existing path counts as success only when it is a folder; a plain file of that name makes
  // the whole call fail.
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  size_t slash = path.find_last_of('/');
  // Parents come first: for /home/u/.local/share with .local missing, the recursion stops at the
  // existing /home/u, then .local and share are made in turn.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  // EEXIST means someone else made the folder between the stat and this call, which is just as
  // good.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace file_system_detail

CFsFileSystem* CFsFileSystem::Instance() {
  // The acquire load pairs with the release store below, so a thread that sees the pointer also
  // sees the finished object. Once it exists, no lock is taken.
  CFsFileSystem* instance = file_system_detail::g_instance.load(std::memory_order_acquire);
  if (instance) return instance;
  std::lock_guard<std::mutex> guard(file_system_detail::g_instanceMutex);
  // Another thread may have created the instance while this one waited for the lock, so the
  // pointer is read again.
  instance = file_system_detail::g_instance.load(std::memory_order_relaxed);
  if (!instance) {
    instance = new CFsFileSystem();
    file_system_detail::g_instance.store(instance, std::memory_order_release);
  }
  return instance;
}

void CFsFileSystem::DestroyInstance() {
  // The exchange hands the pointer to one caller only, so a second call deletes null. A later
  // Instance() starts afresh, without packages or callback.
  CFsFileSystem* instance = file_system_detail::g_instance.exchange(nullptr, std::memory_order_acq_rel);
  delete instance;
}

void CFsFileSystem::SetErrorCallback(void* owner, ErrorCallback callback) {
  m_errorOwner = owner;
  m_errorCallback = callback;
}

void CFsFileSystem::ReportError(int32_t code, int32_t severity, const std::string& fileName,
                                const std::string& reason) {
  {
    // The lock ends with this block, before the callback runs, so the callback can call
    // GetReportedReason without a deadlock. A report without a reason clears the one before.
    std::lock_guard<std::mutex> guard(file_system_detail::g_reasonMutex);
    file_system_detail::g_reason = reason;
  }
  if (!reason.empty()) {
    std::string shown = fileName;
    for (char& c : shown) c = c == '\\' ? '/' : c;
    std::fprintf(stderr, "%s: %s\n", shown.c_str(), reason.c_str());
    std::fflush(stderr);
  }
  if (m_errorCallback) m_errorCallback(m_errorOwner, code, severity, fileName.c_str());
  if (severity != kFsSeverityFatal) return;
  // Never silent: whatever the callback did, the reason goes to standard
  // error before the program ends.
  std::fprintf(stderr, "fatal file error %d (%s): %s\n", code, file_system_detail::ErrorMeaning(code),
               fileName.empty() ? "<package image in memory>" : fileName.c_str());
  // _Exit does not flush stdio buffers, so all open output streams are flushed here.
  std::fflush(nullptr);
  // Other threads may still be running: end without the exit handlers,
  // which would destroy what they use.
  std::_Exit(1);
}

std::string CFsFileSystem::GetReportedReason() const {
  std::lock_guard<std::mutex> guard(file_system_detail::g_reasonMutex);
  return file_system_detail::g_reason;
}

bool CFsFileSystem::AddPackage(CFsPak* package, bool atFront) {
  if (!package || !package->IsValid()) return false;
  if (atFront) {
    m_packages.insert(m_packages.begin(), package);
  } else {
    m_packages.push_back(package);
  }
  return true;
}

bool CFsFileSystem::RemovePackage(CFsPak* package) {
  // The packages that stay keep their search order. Whether one was found must be worked out
  // before erase, which invalidates the iterator.
  auto end = std::remove(m_packages.begin(), m_packages.end(), package);
  bool removed = end != m_packages.end();
  m_packages.erase(end, m_packages.end());
  return removed;
}

void CFsFileSystem::SplitLookupKeys(std::string_view path, std::string& directoryKey, std::string& fileKey) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  // The leading backslash makes sure rfind finds one: "bin/a.txt" gives "\bin\" and "a.txt", and a
  // bare "a.txt" gives "\" and "a.txt". Case is left to FindDirectory and FindFile, which lower it
  // themselves.
  if (key.empty() || key.front() != '\\') key.insert(key.begin(), '\\');
  size_t slash = key.rfind('\\');
  directoryKey = key.substr(0, slash + 1);
  fileKey = key.substr(slash + 1);
}

CFsPak::CFile* CFsFileSystem::FindPackageEntry(std::string_view path, CFsPak** package) const {
  if (package) *package = nullptr;
  if (m_packages.empty()) return nullptr;
  std::string directoryKey, fileKey;
  SplitLookupKeys(path, directoryKey, fileKey);
  for (CFsPak* candidate : m_packages) {
    CFsPak::CDirectory* directory = candidate->FindDirectory(directoryKey);
    if (!directory) continue;
    CFsPak::CFile* file = directory->FindFile(fileKey);
    // A package may hold the directory but not the file, so the search goes on to the next one.
    if (!file) continue;
    if (package) *package = candidate;
    return file;
  }
  return nullptr;
}

bool CFsFileSystem::FileExistsEx(std::string_view name, bool diskOnly) const {
  struct stat info;
  // A folder on disk does not count as a file, but the name may still be found in a package.
  if (file_system_detail::StatPath(name, info) && !S_ISDIR(info.st_mode)) return true;
  if (diskOnly) return false;
  return FindPackageEntry(name) != nullptr;
}

uint64_t CFsFileSystem::GetFileSize(std::string_view name) {
  struct stat info;
  if (file_system_detail::StatPath(name, info) && S_ISREG(info.st_mode)) return static_cast<uint64_t>(info.st_size);
  if (CFsPak::CFile* entry = FindPackageEntry(name)) return entry->GetSize();
  ReportError(kFsErrorFileSize, kFsSeverityFatal, std::string(name));
  // Not reached, since a report of fatal severity ends the program.
  return 0;
}

bool CFsFileSystem::IsDirectory(std::string_view path) const {
  struct stat info;
  return file_system_detail::StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool CFsFileSystem::MakeDirectory(std::string_view path) const {
  std::string osPath = FsResolveOsPath(path);
  return !osPath.empty() && ::mkdir(osPath.c_str(), 0755) == 0;
}

bool CFsFileSystem::DeleteFile(std::string_view path) const {
  std::string osPath = FsResolveOsPath(path);
  struct stat info;
  // lstat looks at a symbolic link itself, so a link to a folder can be deleted, and unlink
  // removes the link and not its target.
  if (osPath.empty() || ::lstat(osPath.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return ::unlink(osPath.c_str()) == 0;
}

std::string CFsFileSystem::GetCommonDocumentsPath() const {
  std::string folder;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over in favour of HOME, so the result does not depend on the
  // working directory.
  if (dataHome && dataHome[0] == '/') {
    folder = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    folder = std::string(home) + "/.local/share";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!file_system_detail::MakeFolders(folder)) return {};
  return folder;
}

std::string CFsFileSystem::GetWorkingDirectory() const {
  std::string path(4096, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and so on; other
    // errors give an empty path.
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}
