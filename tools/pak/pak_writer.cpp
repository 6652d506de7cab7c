/*
 * Gathers files in memory under normalised directory keys and lays them out as one package image,
 * optionally wrapped in AES. KitAddFolder feeds a disk folder into the writer through AddFile,
 * Build turns what was gathered into bytes, and KitEncryptPackageImage works on that finished
 * image. Paths go through Normalise on every way in, so spellings that differ in case or slash
 * direction meet in the same entry. Numbers are written byte by byte, low byte first, whatever the
 * host's byte order.
 */
#include "tools/pak/pak_writer.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "code_shared/base/text_util.h"

namespace pak_writer_detail {

// Lower case by the same rule as the reader's look-ups, backslashes, no
// leading backslash.
std::string Normalise(std::string_view path) {
  std::string result(path);
  MakeLowerCase(result);
  ToBackslashes(result);
  while (!result.empty() && result.front() == '\\') result.erase(result.begin());
  return result;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutU64(std::vector<uint8_t>& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Overwrites bytes already in place and does not grow the vector, so the four bytes at `at` must
// exist.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void SetU64(std::vector<uint8_t>& out, size_t at, uint64_t value) {
  for (int i = 0; i < 8; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace pak_writer_detail

// Keys start and end with a backslash: "Data/Maps/A.txt" gives "\data\maps\", and a bare "A.txt"
// gives "\".
std::string CKitPakWriter::DirectoryKey(std::string_view path) {
  std::string normal = pak_writer_detail::Normalise(path);
  size_t slash = normal.rfind('\\');
  if (slash == std::string::npos) return "\\";
  return "\\" + normal.substr(0, slash + 1);
}

std::string CKitPakWriter::FileName(std::string_view path) {
  std::string normal = pak_writer_detail::Normalise(path);
  size_t slash = normal.rfind('\\');
  return slash == std::string::npos ? normal : normal.substr(slash + 1);
}

bool CKitPakWriter::AddFile(std::string_view path, std::span<const uint8_t> data, uint32_t extra) {
  std::string name = FileName(path);
  // A path ending in a slash has no file name. Refusing it before the map is touched keeps a
  // rejected call from creating a directory.
  if (name.empty()) return false;
  auto& files = m_directories[DirectoryKey(path)];
  auto [it, added] = files.try_emplace(name);
  // The first file of a name stays as it was; a duplicate is refused, not merged or replaced.
  if (!added) return false;
  it->second.data.assign(data.begin(), data.end());
  it->second.extra = extra;
  return true;
}

bool CKitPakWriter::AddFile(std::string_view path, std::string_view text, uint32_t extra) {
  return AddFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), extra);
}

void CKitPakWriter::AddDirectory(std::string_view path) {
  std::string normal = pak_writer_detail::Normalise(path);
  while (!normal.empty() && normal.back() == '\\') normal.pop_back();
  // The look-up alone creates the entry, and leaves the files of an existing directory alone. The
  // key must have the form DirectoryKey gives, or the same directory would appear twice.
  m_directories[normal.empty() ? std::string("\\") : "\\" + normal + "\\"];
}

size_t CKitPakWriter::GetFileCount() const {
  size_t count = 0;
  for (const auto& [key, files] : m_directories) count += files.size();
  return count;
}

std::vector<uint8_t> CKitPakWriter::Build() const {
  using namespace pak_writer_detail;
  std::vector<uint8_t> out;
  PutU32(out, 1);  // format version; the reader ignores it
  PutU32(out, 0);
  PutU32(out, 0);  // end of the directory, set below
  PutU32(out, static_cast<uint32_t>(GetFileCount()));
  PutU32(out, static_cast<uint32_t>(m_directories.size()));
  PutU32(out, 0);

  // Directory block first, with the offsets of each file's data fields
  // remembered so they can be filled in once the data is placed.
  struct Pending {
    size_t fieldAt;
    // Points into m_directories, which stays unchanged while Build runs.
    const File* file;
  };
  std::vector<Pending> pending;
  uint32_t index = 0;
  for (const auto& [key, files] : m_directories) {
    PutU32(out, index++);
    PutU32(out, static_cast<uint32_t>(key.size() + 1));
    PutU32(out, static_cast<uint32_t>(files.size()));
    PutU32(out, 0);
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(0);
    for (const auto& [name, file] : files) {
      PutU32(out, static_cast<uint32_t>(name.size() + 1));
      // Remembers where the size and offset go: the size at fieldAt, the offset 8 bytes further
      // on.
      pending.push_back({out.size(), &file});
      PutU64(out, 0);
      PutU64(out, 0);
      PutU32(out, file.extra);
      PutU32(out, 0);
      out.insert(out.end(), name.begin(), name.end());
      out.push_back(0);
    }
  }
  SetU32(out, kHeaderDirectoryEnd, static_cast<uint32_t>(out.size()));

  for (const Pending& entry : pending) {
    // Rounds up to the next multiple of the alignment, which must not be zero: at 16, position 100
    // becomes 112 and 112 stays. The resize below fills the gap with zeros.
    size_t at = (out.size() + m_alignment - 1) / m_alignment * m_alignment;
    out.resize(at);
    out.insert(out.end(), entry.file->data.begin(), entry.file->data.end());
    SetU64(out, entry.fieldAt, entry.file->data.size());
    SetU64(out, entry.fieldAt + 8, at);
  }
  return out;
}

// Puts a 10-byte plain header before the encrypted blocks. It holds the image's true size, since
// the last block is padded with zeros: 100 bytes take 7 blocks, 112 bytes, for 122 in all. An
// empty result means the key length is wrong or the image exceeds 32 bits.
std::vector<uint8_t> KitEncryptPackageImage(std::span<const uint8_t> image, std::string_view key) {
  using namespace pak_writer_detail;
  if (key.size() != CryptoPP::AES::DEFAULT_KEYLENGTH || image.size() > UINT32_MAX) return {};
  std::vector<uint8_t> out{1, 0};
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(image.size()));
  size_t header = out.size();
  size_t blocks = (image.size() + 15) / 16;
  out.resize(header + blocks * 16, 0);
  std::copy(image.begin(), image.end(), out.begin() + static_cast<std::ptrdiff_t>(header));
  if (blocks > 0) {
    CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption cipher(reinterpret_cast<const CryptoPP::byte*>(key.data()),
                                                         key.size());
    cipher.ProcessData(out.data() + header, out.data() + header, blocks * 16);
  }
  return out;
}

bool KitAddFolder(CKitPakWriter& writer, const std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  fs::recursive_directory_iterator it(folder, code), end;
  if (code) {
    error = "cannot read " + folder + ": " + code.message();
    return false;
  }
  std::vector<fs::path> files;
  for (; it != end; it.increment(code)) {
    if (code) break;
    if (it->is_regular_file(code)) files.push_back(it->path());
  }
  // A failed increment turns the iterator into the end, so the loop stops as if finished. Without
  // this test a partly read folder would be packed as if whole.
  if (code) {
    error = "cannot read " + folder + ": " + code.message();
    return false;
  }
  // Directory iteration has no fixed order; sorting makes the order of adding, and so the first
  // error reported, repeatable.
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    std::string relative = fs::relative(path, folder, code).generic_string();
    std::ifstream in(path, std::ios::binary);
    if (code || !in.is_open()) {
      error = "cannot read " + path.string();
      return false;
    }
    // Disk names are UTF-8; the package stores names in the program's code
    // page, under which the program asks for them.
    std::string name;
    if (!CodePageFromUtf8(relative, name)) {
      error = "the name is not UTF-8 text of the program's code page: " + relative;
      return false;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!writer.AddFile(name, data)) {
      error = "two files differ only by case: " + relative;
      return false;
    }
  }
  return true;
}

bool KitWriteFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may fail to reach the disk only at closing, so that result counts too. fclose
  // stands first so that the file is closed even after a short write.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}
