#include "code_shared/fs/pak.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "code_shared/base/text_util.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/fs/os_path.h"

namespace pak_detail {

uint32_t GetU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// A bounds-checked reader over the directory block; once a read does not
// fit, every later read fails too.
class Cursor {
 public:
  Cursor(const uint8_t* data, uint64_t size) : m_data(data), m_left(size) {}

  bool Ok() const { return m_ok; }

  uint32_t U32() {
    if (!Take(4)) return 0;
    return GetU32(m_data - 4);
  }
  uint64_t U64() {
    uint64_t low = U32();
    uint64_t high = U32();
    return low | high << 32;
  }
  // A stored name of `length` bytes, taken up to its first zero byte.
  std::string Name(uint32_t length) {
    if (!Take(length)) return {};
    const char* text = reinterpret_cast<const char*>(m_data - length);
    return std::string(text, strnlen(text, length));
  }

 private:
  bool Take(uint64_t n) {
    if (!m_ok || n > m_left) {
      m_ok = false;
      return false;
    }
    m_data += n;
    m_left -= n;
    return true;
  }

  const uint8_t* m_data;
  uint64_t m_left;
  bool m_ok = true;
};

// The end of the directory from a header, when it lies inside the package.
bool DirectoryEnd(const uint8_t* header, uint64_t packageSize, uint64_t& end) {
  end = GetU32(header + 8);
  return end >= CFsPak::kHeaderSize && end <= packageSize;
}

// Reads the directory block. With `out` the directories and entries are
// built there; without, the block is only checked. False for a block that
// does not hold its records or names data outside the package.
bool ParseDirectory(const uint8_t* block, uint64_t blockSize, uint32_t directoryCount, uint64_t packageSize,
                    CFsPak* owner, CFsPak::DirectoryMap* out) {
  Cursor cursor(block, blockSize);
  for (uint32_t d = 0; d < directoryCount; ++d) {
    cursor.U32();
    uint32_t nameLength = cursor.U32();
    uint32_t fileCount = cursor.U32();
    cursor.U32();
    std::string name = cursor.Name(nameLength);
    if (!cursor.Ok()) return false;

    std::unique_ptr<CFsPak::CDirectory> directory;
    if (out) directory = std::make_unique<CFsPak::CDirectory>(std::move(name), owner);
    // Each file record takes at least 28 bytes, so a corrupt count ends the
    // loop at the end of the block.
    for (uint32_t f = 0; f < fileCount; ++f) {
      uint32_t fileNameLength = cursor.U32();
      uint64_t size = cursor.U64();
      uint64_t offset = cursor.U64();
      uint32_t extra = cursor.U32();
      cursor.U32();
      std::string fileName = cursor.Name(fileNameLength);
      if (!cursor.Ok()) return false;
      if (size > packageSize || offset > packageSize - size) return false;
      if (directory) directory->AddFile(new CFsPak::CFile(std::move(fileName), size, offset, extra, owner));
    }
    if (out) {
      const std::string& key = directory->GetName();
      if (out->find(key) == out->end()) out->emplace(key, std::move(directory));
    }
  }
  return true;
}

}  // namespace pak_detail

CFsPak::CDirectory::~CDirectory() {
  for (auto& [name, file] : m_files) file->Release();
}

CFsPak::CFile* CFsPak::CDirectory::FindFile(std::string_view name) const {
  std::string key(name);
  MakeLowerCase(key);
  auto it = m_files.find(key);
  return it == m_files.end() ? nullptr : it->second;
}

void CFsPak::CDirectory::AddFile(CFile* file) {
  if (!m_files.emplace(file->GetName(), file).second) file->Release();
}

int FsOpenPackageFile(const std::string& fileName, uint64_t& size) {
  const std::string osPath = FsResolveOsPath(fileName);
  const int file = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    // A missing package holds nothing and is no fault; one that is there but
    // will not open is, and says why.
    if (errno != ENOENT) {
      CFsFileSystem::Instance()->ReportError(kFsErrorRead, kFsSeverityFatal, fileName,
                                             std::string("the package cannot be opened: ") + std::strerror(errno));
    }
    return -1;
  }
  struct stat info;
  const bool stated = ::fstat(file, &info) == 0;
  if (!stated || !S_ISREG(info.st_mode)) {
    const std::string reason = !stated                 ? std::string(std::strerror(errno))
                               : S_ISDIR(info.st_mode) ? std::string("a folder stands where the package belongs")
                                                       : std::string("it is no ordinary file");
    ::close(file);
    CFsFileSystem::Instance()->ReportError(kFsErrorRead, kFsSeverityFatal, fileName,
                                           "the package cannot be opened: " + reason);
    return -1;
  }
  size = static_cast<uint64_t>(info.st_size);
  return file;
}

CFsPak::CFsPak(const std::string& fileName) : m_fileName(fileName) {
  uint64_t size = 0;
  const int file = FsOpenPackageFile(fileName, size);
  if (file < 0) return;
  m_file = file;
  m_size = size;
  LoadDirectory();
}

CFsPak::CFsPak(const void* image, uint64_t size, bool copy) {
  if (!image) size = 0;
  if (copy) {
    uint8_t* own = new uint8_t[size ? size : 1];
    if (size) std::memcpy(own, image, size);
    m_image = own;
    m_ownsImage = true;
  } else {
    m_image = static_cast<const uint8_t*>(image);
  }
  m_size = size;
  // A null image counts as an image of size 0, which the header check refuses.
  if (!m_image) m_image = reinterpret_cast<const uint8_t*>("");
  LoadDirectory();
}

CFsPak::~CFsPak() {
  Close();
  m_directories.clear();
}

bool CFsPak::IsValid() const { return m_file >= 0 || m_image != nullptr; }

void CFsPak::LoadDirectory() {
  uint8_t header[kHeaderSize];
  SetPosition(0);
  if (ReadRaw(header, kHeaderSize) != kHeaderSize) {
    Close();
    CFsFileSystem::Instance()->ReportError(kFsErrorRead, kFsSeverityFatal, m_fileName);
    return;
  }
  uint64_t end = 0;
  bool ok = pak_detail::DirectoryEnd(header, m_size, end);
  std::vector<uint8_t> block;
  if (ok) {
    block.resize(end - kHeaderSize);
    ok = ReadRaw(block.data(), block.size()) == block.size() || block.empty();
  }
  if (ok) {
    ok = pak_detail::ParseDirectory(block.data(), block.size(), pak_detail::GetU32(header + 16), m_size, this,
                                    &m_directories);
  }
  if (!ok) {
    m_directories.clear();
    Close();
    CFsFileSystem::Instance()->ReportError(kFsErrorRead, kFsSeverityFatal, m_fileName);
  }
}

bool CFsPak::CheckImage(const void* image, uint64_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(image);
  uint64_t end = 0;
  if (size < kHeaderSize || !bytes || !pak_detail::DirectoryEnd(bytes, size, end)) return false;
  return pak_detail::ParseDirectory(bytes + kHeaderSize, end - kHeaderSize, pak_detail::GetU32(bytes + 16), size,
                                    nullptr, nullptr);
}

bool CFsPak::CheckHeader(const void* image, uint64_t size) {
  uint64_t end = 0;
  return image != nullptr && size >= kHeaderSize &&
         pak_detail::DirectoryEnd(static_cast<const uint8_t*>(image), size, end);
}

CFsPak::CDirectory* CFsPak::FindDirectory(std::string_view key) const {
  std::string lookup(key);
  MakeLowerCase(lookup);
  ToBackslashes(lookup);
  auto it = m_directories.find(lookup);
  return it == m_directories.end() ? nullptr : it->second.get();
}

uint64_t CFsPak::SetPosition(uint64_t position) {
  if (m_image) {
    m_position = position < m_size ? position : m_size;
  } else if (m_file >= 0 && position <= static_cast<uint64_t>(INT64_MAX)) {
    // Reads are positioned (pread), so the position is only remembered.
    m_position = position;
  } else {
    m_position = kFailed;
  }
  return m_position;
}

uint64_t CFsPak::ReadRaw(void* destination, uint64_t n) {
  if (m_image) {
    uint64_t left = m_size - m_position;
    if (left == 0 && n != 0) return kFailed;
    uint64_t count = n < left ? n : left;
    if (count) std::memcpy(destination, m_image + m_position, count);
    m_position += count;
    return count;
  }
  if (m_file < 0 || m_position == kFailed) return kFailed;
  uint8_t* out = static_cast<uint8_t*>(destination);
  uint64_t done = 0;
  while (done < n) {
    // One call for the whole request; the loop only continues after a
    // partial read or an interrupted call.
    uint64_t chunk = n - done < (1u << 30) ? n - done : (1u << 30);
    ssize_t got = ::pread(m_file, out + done, chunk, static_cast<off_t>(m_position + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return kFailed;
    }
    if (got == 0) break;
    done += static_cast<uint64_t>(got);
  }
  m_position += done;
  return done;
}

void CFsPak::Close() {
  if (m_file >= 0) ::close(m_file);
  m_file = -1;
  if (m_ownsImage) delete[] m_image;
  m_image = nullptr;
  m_ownsImage = false;
  m_position = 0;
  m_size = 0;
}
