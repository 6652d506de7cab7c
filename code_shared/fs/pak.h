#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "code_shared/base/critical_section.h"

// A content package: a 24-byte header, a directory of named directories with
// their file entries, and the file data, read from a package file on disk or
// from a package image in memory. The directory is read once at construction;
// afterwards single entries are read through CFsPakEntryReader.
//
// Package file (little-endian; offsets from the start of the package):
//   header: u32 -, u32 -, u32 end of the directory (24 + block size),
//           u32 -, u32 directory count, u32 -
//   directory record: u32 -, u32 name length n (with its zero byte),
//           u32 file count, u32 -, n bytes name; then its file records
//   file record: u32 name length m, u64 size, u64 offset, u32 extra, u32 -,
//           m bytes name
// Directory names are stored as look-up keys ("\", "\data\levels\"), all
// names lower-case.
//
// Every count, length and offset is checked against what the package holds: a
// package whose header or directory is short or corrupt is reported (code 2,
// severity 0) and left invalid.
class CFsPak {
 public:
  static constexpr uint64_t kFailed = UINT64_MAX;
  static constexpr uint32_t kHeaderSize = 24;

  // One file entry. It lives while its directory holds it or a reader still
  // does (readers on any thread, hence the atomic count).
  class CFile {
   public:
    CFile(std::string name, uint64_t size, uint64_t offset, uint32_t extra, CFsPak* package)
        : m_size(size), m_offset(offset), m_extra(extra), m_name(std::move(name)), m_package(package) {}
    virtual ~CFile() = default;

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    uint64_t GetSize() const { return m_size; }
    uint64_t GetOffset() const { return m_offset; }
    uint32_t GetExtra() const { return m_extra; }
    const std::string& GetName() const { return m_name; }
    CFsPak* GetPackage() const { return m_package; }

    void AddReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the entry when the last reference goes.
    void Release() {
      if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int32_t GetReferenceCount() const { return m_references.load(std::memory_order_relaxed); }

   private:
    uint64_t m_size;
    uint64_t m_offset;
    uint32_t m_extra;
    std::string m_name;
    CFsPak* m_package;
    std::atomic<int32_t> m_references{1};
  };

  class CDirectory {
   public:
    using FileMap = std::unordered_map<std::string, CFile*>;

    CDirectory(std::string name, CFsPak* package) : m_name(std::move(name)), m_package(package) {}
    // Lets go of the entries; those still held by readers outlive it.
    virtual ~CDirectory();

    CDirectory(const CDirectory&) = delete;
    CDirectory& operator=(const CDirectory&) = delete;

    // The entry of that name (compared lower-cased), or null.
    CFile* FindFile(std::string_view name) const;

    const std::string& GetName() const { return m_name; }
    CFsPak* GetPackage() const { return m_package; }
    const FileMap& GetFiles() const { return m_files; }

    // Takes over `file`; a name already present keeps its first entry and
    // the new one is released.
    void AddFile(CFile* file);

   private:
    std::string m_name;
    CFsPak* m_package;
    FileMap m_files;
  };

  using DirectoryMap = std::unordered_map<std::string, std::unique_ptr<CDirectory>>;

  // Opens a package file and loads its directory. A missing file leaves an
  // invalid package without a report; one that is there but does not open
  // (no permission, a folder in its place) is reported fatally with why.
  explicit CFsPak(const std::string& fileName);
  // A package over an image in memory: with copy it keeps its own copy,
  // without copy the caller keeps `image` alive as long as the package.
  CFsPak(const void* image, uint64_t size, bool copy);
  virtual ~CFsPak();

  CFsPak(const CFsPak&) = delete;
  CFsPak& operator=(const CFsPak&) = delete;

  // True with an open file or an image; false when the file did not open or
  // the directory failed to load.
  bool IsValid() const;

  // The directory of a look-up key (lower-cased, slashes as backslashes), or null.
  CDirectory* FindDirectory(std::string_view key) const;

  // The new position: for an image limited to the size. kFailed (and the
  // position kFailed) when there is nothing to read from.
  uint64_t SetPosition(uint64_t position);
  // Bytes read at the position, which advances by them; fewer than n at the
  // end. kFailed when the read failed, or when nothing was left and n > 0.
  uint64_t ReadRaw(void* destination, uint64_t n);
  // Closes the file, frees an owned image; position and size become 0.
  void Close();

  // Held by entry readers from positioning to the end of each read.
  CBaseCriticalSection& GetReadLock() { return m_readLock; }

  const std::string& GetFileName() const { return m_fileName; }
  uint64_t GetSize() const { return m_size; }
  const DirectoryMap& GetDirectories() const { return m_directories; }

  // Whether an image would load as a package, without building it or
  // reporting anything; for tools that vet outside data first.
  static bool CheckImage(const void* image, uint64_t size);
  // Whether the image starts with a header a package can have (its
  // directory ending inside it): what a wrong decryption key never gives.
  static bool CheckHeader(const void* image, uint64_t size);

 private:
  void LoadDirectory();

  DirectoryMap m_directories;
  std::string m_fileName;
  int m_file = -1;
  CBaseCriticalSection m_readLock;
  const uint8_t* m_image = nullptr;
  bool m_ownsImage = false;
  uint64_t m_position = 0;
  uint64_t m_size = 0;
};

// Opens a package file for reading: its descriptor and size, or -1. -1
// without a report when the file does not exist; a file that exists but
// cannot be opened or is no ordinary file is reported fatally (code 6) with
// the reason.
int FsOpenPackageFile(const std::string& fileName, uint64_t& size);
