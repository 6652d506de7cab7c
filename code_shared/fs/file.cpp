/*
 * Opens a file by name, measures it once and then reads and writes through a C stream. Open closes
 * first, so a failed Open leaves the object closed, and the size stays as measured whatever is
 * written later.
 */
#include "code_shared/fs/file.h"

#include <sys/stat.h>

#include "code_shared/base/file_path.h"
#include "code_shared/fs/os_path.h"

CFsFile::~CFsFile() { Close(); }

bool CFsFile::Open(std::string_view name, int32_t mode, bool text) {
  Close();
  const char* how = nullptr;
  switch (mode) {
    case kModeRead: how = "rb"; break;
    case kModeWrite: how = "wb"; break;
    case kModeAppend: how = "ab"; break;
    default: return false;
  }
  std::string path = CBaseFilePath(name).GetPath();
  std::string osPath = FsResolveOsPath(path);
  struct stat info;
  // A folder opens for reading on Linux; it is no file here.
  if (osPath.empty() || (::stat(osPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) return false;
  m_stream = std::fopen(osPath.c_str(), how);
  if (!m_stream) return false;
  m_path = std::move(path);
  // The size is found by seeking to the end, after which the starting position is restored. Sizes
  // beyond 32 bits are reported as 4294967295.
  off_t at = ::ftello(m_stream);
  if (::fseeko(m_stream, 0, SEEK_END) == 0) {
    off_t end = ::ftello(m_stream);
    m_size = end > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(end);
  }
  ::fseeko(m_stream, at < 0 ? 0 : at, SEEK_SET);
  m_mode = mode;
  m_text = text;
  return true;
}

bool CFsFile::Reopen(const CFsFile& other) {
  // The copy is needed because other may be this same object, whose path Open clears through Close
  // before using the name.
  std::string path = other.m_path;
  return Open(path, other.m_mode, other.m_text);
}

void CFsFile::Close() {
  if (m_stream) std::fclose(m_stream);
  m_stream = nullptr;
  m_mode = kModeClosed;
  m_path.clear();
  m_size = 0;
}

bool CFsFile::Read(void* destination, size_t n) {
  if (!m_stream) return false;
  // A short read counts as failure, though the bytes that arrived are already in destination.
  if (n && std::fread(destination, 1, n, m_stream) != n) return false;
  return !std::ferror(m_stream);
}

bool CFsFile::Write(const void* source, size_t n) {
  if (!m_stream) return false;
  if (n && std::fwrite(source, 1, n, m_stream) != n) return false;
  return !std::ferror(m_stream);
}

// In append mode writes still go to the end, whatever position is set.
void CFsFile::Seek(uint32_t position) {
  if (m_stream) ::fseeko(m_stream, static_cast<off_t>(position), SEEK_SET);
}

int32_t CFsFile::Tell() const {
  if (!m_stream || std::ferror(m_stream)) return -1;
  off_t at = ::ftello(m_stream);
  // Positions above 2147483647 do not fit the result and also give -1.
  return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}
