#include "platform/win32/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

Win32FileRead Win32ReadWholeFile(const std::string& osPath, std::string& bytes, std::string& error, size_t limit) {
  bytes.clear();
  error.clear();
  const int fd = open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Win32FileRead::kMissing;
    error = std::strerror(errno);
    return Win32FileRead::kFailed;
  }
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      close(fd);
      bytes.clear();
      return Win32FileRead::kFailed;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    if (bytes.size() > limit) {
      error = "it holds more than " + std::to_string(limit) + " bytes";
      close(fd);
      bytes.clear();
      return Win32FileRead::kFailed;
    }
  }
  close(fd);
  return Win32FileRead::kRead;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// The writer's process id when `name` is a temporary file of ours
// ("<file>.tmp<pid>"), else 0.
pid_t TemporaryOwner(std::string_view name) {
  const size_t mark = name.rfind(".tmp");
  if (mark == std::string_view::npos || mark == 0) return 0;
  const std::string_view digits = name.substr(mark + 4);
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  pid_t pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// A write cut short by a kill or a crash leaves its temporary file behind;
// whoever writes into the folder next removes those whose process has ended.
// A temporary of a process still running is its write in progress.
void RemoveLeftoverTemporaries(const std::string& folder) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(directory)) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner == 0 || owner == self) continue;
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;
    unlinkat(dirfd(directory), entry->d_name, 0);
  }
  closedir(directory);
}

std::string FolderOf(const std::string& osPath) {
  const size_t slash = osPath.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : osPath.substr(0, slash);
}

}  // namespace

bool Win32ReplaceWholeFile(const std::string& osPath, std::string_view bytes, std::string* error, mode_t mode) {
  const std::string folder = FolderOf(osPath);
  RemoveLeftoverTemporaries(folder);
  const std::string temporary = osPath + ".tmp" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  // The first failure's reason counts; closing and renaming come after it.
  int failure = 0;
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && rename(temporary.c_str(), osPath.c_str()) != 0) failure = errno;
  if (failure != 0) {
    unlink(temporary.c_str());
    if (error != nullptr) *error = std::strerror(failure);
    return false;
  }
  // The rename itself reaches the disk with the folder's entry.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return true;
}
