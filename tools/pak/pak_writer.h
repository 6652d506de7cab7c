#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes content packages in the format the file system reads: a 24-byte
// header, the directory block (each directory record followed by its file
// records) and the file data. Names are stored as the reader looks them up:
// directory keys with backslashes before, between and after the components
// ("\" for the root), everything lower-cased.
class CKitPakWriter {
 public:
  // Offsets of the fields that tests patch to make corrupt packages.
  static constexpr uint32_t kHeaderSize = 24;
  static constexpr uint32_t kHeaderDirectoryEnd = 8;
  static constexpr uint32_t kHeaderDirectoryCount = 16;

  // `path` like "Data/Levels/a.lvl" or "data\levels\a.lvl", in the
  // program's code page (see code_shared/fs/os_path.h). False when the name
  // is empty or already added (ignoring case).
  bool AddFile(std::string_view path, std::span<const uint8_t> data, uint32_t extra = 0);
  bool AddFile(std::string_view path, std::string_view text, uint32_t extra = 0);
  // A directory that holds no files (directories of added files exist anyway).
  void AddDirectory(std::string_view path);

  // Each file's data starts at a multiple of `alignment` (1: packed).
  void SetDataAlignment(uint32_t alignment) { m_alignment = alignment ? alignment : 1; }

  std::vector<uint8_t> Build() const;
  size_t GetFileCount() const;

  // The directory key and the file name under which a path is stored.
  static std::string DirectoryKey(std::string_view path);
  static std::string FileName(std::string_view path);

 private:
  struct File {
    std::vector<uint8_t> data;
    uint32_t extra = 0;
  };
  std::map<std::string, std::map<std::string, File>> m_directories;
  uint32_t m_alignment = 1;
};

// The stored form of an encrypted package: a byte 1, a byte 0, a 32-bit 0, the
// plain size P, then ceil(P / 16) AES-128 blocks encrypted one by one (ECB)
// with the 16 bytes of `key`; the last block is padded with zeros. Empty when
// the key is not 16 bytes or the image does not fit a 32-bit size.
std::vector<uint8_t> KitEncryptPackageImage(std::span<const uint8_t> image, std::string_view key);

// Adds every regular file below `folder` under its path relative to it, the
// disk's UTF-8 names turned into the program's code page. False with a
// message when the folder cannot be read, a name is not UTF-8 or holds a
// character the code page lacks, or two names differ only by case.
bool KitAddFolder(CKitPakWriter& writer, const std::string& folder, std::string& error);

// Writes `bytes` to `path` (a new file, or replacing an old one).
bool KitWriteFile(const std::string& path, std::span<const uint8_t> bytes);
