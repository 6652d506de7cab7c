/*
 * Reads RIFF WAVE data from a file, a program resource or a memory block and gives access to its
 * format and samples. Opening closes the old source, sets m_size and either m_input or m_memory,
 * and ends in Prepare, which checks the headers and finds the data chunk. After that, Read and
 * SeekData move a window, m_position and m_remaining, inside that chunk. Both kinds of source are
 * read through ReadAt, which checks the range. A failed open leaves the reader closed, with the
 * reason in m_error.
 */
#include "code_shared/sound/wave_file.h"

#include <cstring>

#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "platform/win32/resource.h"

namespace SndWaveFile {

// Not fatal: a sound that cannot be read leaves its template silent.
constexpr int32_t kReadSeverity = 1;

// Each byte is widened before its shift, so a top byte of 0x80 or more cannot overflow a signed
// int. The bytes 44 AC 00 00 give 44100.
uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace SndWaveFile

bool CSndWaveFile::Fail(const char* reason) {
  m_error = reason;
  return false;
}

CSndWaveFile::CSndWaveFile() = default;
CSndWaveFile::CSndWaveFile(const std::string& path) { Open(path); }
CSndWaveFile::~CSndWaveFile() = default;

bool CSndWaveFile::Open(const std::string& name) {
  Close();
  // An existing file takes precedence over a resource of the same name, even if the file turns out
  // to be unusable.
  if (CFsFileSystem::Instance()->FileExists(name)) {
    auto input = std::make_unique<CFsFileInput>(name, SndWaveFile::kReadSeverity);
    if (!input->IsOpen()) return Fail("file cannot be opened");
    m_size = input->GetSize();
    m_input = std::move(input);
    return Prepare();
  }
  // Not a file: perhaps a sound the program carries.
  if (OpenResource(name)) return true;
  // OpenResource leaves the text empty when it found nothing; a more exact reason is kept.
  if (m_error.empty()) m_error = "file not found";
  return false;
}

bool CSndWaveFile::OpenResource(const std::string& name) {
  Close();
  HRSRC resource = FindResourceA(nullptr, name.c_str(), "WAVE");
  if (resource == nullptr) resource = FindResourceA(nullptr, name.c_str(), "WAV");
  if (resource == nullptr) return false;
  HGLOBAL loaded = LoadResource(nullptr, resource);
  const DWORD size = SizeofResource(nullptr, resource);
  if (loaded == nullptr || size == 0) return Fail("resource is empty");
  const void* data = LockResource(loaded);
  if (data == nullptr) return Fail("resource cannot be locked");
  return OpenMemory(data, size);
}

bool CSndWaveFile::OpenMemory(const void* data, uint32_t size) {
  Close();
  if (data == nullptr && size != 0) return Fail("no data");
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_bytes.assign(bytes, bytes + size);
  m_memory = m_bytes.data();
  m_size = size;
  return Prepare();
}

bool CSndWaveFile::OpenMemoryInPlace(const void* data, uint32_t size) {
  Close();
  if (data == nullptr && size != 0) return Fail("no data");
  m_memory = static_cast<const uint8_t*>(data);
  m_size = size;
  return Prepare();
}

bool CSndWaveFile::ReadAt(uint32_t offset, void* destination, uint32_t count) {
  // Subtracting instead of adding avoids wraparound: with a size of 100 and an offset of 90, a
  // count of 20 fails against the 10 bytes left.
  if (offset > m_size || count > m_size - offset) return false;
  if (count == 0) return true;
  if (m_input == nullptr) {
    std::memcpy(destination, m_memory + offset, count);
    return true;
  }
  return m_input->Seek(offset) && m_input->Read(destination, count);
}

bool CSndWaveFile::Prepare() {
  // Set before parsing because ReadFormat and Rewind refuse a closed reader.
  m_open = true;
  if (!ReadFormat() || !Rewind()) {
    // Close wipes the reason and the RIFF flag, so both are carried across it for the caller.
    const std::string error = m_error;
    const bool riff = m_riffSeen;
    Close();
    m_error = error;
    m_riffSeen = riff;
    return false;
  }
  // Taken right after Rewind, while m_remaining is still the full chunk size; Read lowers it
  // later.
  m_dataSize = m_remaining;
  return true;
}

void CSndWaveFile::Close() {
  m_open = false;
  m_bytes.clear();
  m_bytes.shrink_to_fit();
  m_memory = nullptr;
  m_input.reset();
  m_size = 0;
  m_riffSeen = false;
  m_format.clear();
  m_riff = Chunk();
  m_dataOffset = m_position = m_remaining = m_dataSize = 0;
  m_error.clear();
}

bool CSndWaveFile::ReadFormat() {
  m_format.clear();
  if (!m_open) return Fail("not open");
  uint8_t header[12];
  if (!ReadAt(0, header, sizeof(header))) return Fail("too short for a RIFF header");
  if (std::memcmp(header, "RIFF", 4) != 0) return Fail("not a RIFF file");
  m_riffSeen = true;
  if (std::memcmp(header + 8, "WAVE", 4) != 0) return Fail("RIFF form is not WAVE");
  const uint32_t riffSize = SndWaveFile::ReadLe32(header + 4);
  // The 12-byte read above proves that m_size is at least 12, so the subtraction cannot wrap. A
  // file of 1044 bytes may claim at most 1036; bytes after the RIFF chunk are allowed.
  if (riffSize < 4 || riffSize > m_size - 8) return Fail("RIFF chunk size does not match the file");
  m_riff.offset = 8;
  m_riff.size = riffSize;

  Chunk fmt;
  if (!FindChunk("fmt ", fmt)) {
    if (m_error.empty()) m_error = "no fmt chunk";
    return false;
  }
  if (fmt.size < 16) return Fail("fmt chunk shorter than 16 bytes");
  uint8_t pcm[18] = {};
  if (!ReadAt(fmt.offset, pcm, fmt.size >= 18 ? 18 : 16)) return Fail("fmt chunk cannot be read");
  const uint16_t tag = SndWaveFile::ReadLe16(pcm);
  uint16_t extra = 0;
  // The extra size belongs to the fmt chunk: a 16-byte chunk of another tag
  // has none, rather than taking the bytes of the next chunk for it.
  if (tag != kTagPcm && fmt.size >= 18) {
    extra = SndWaveFile::ReadLe16(pcm + 16);
    if (static_cast<uint32_t>(extra) > fmt.size - 18) return Fail("format extra bytes run past the fmt chunk");
  }
  // Rebuilt with a size field in every case, so PCM data, whose chunk may lack one, gets a size of
  // 0.
  std::vector<uint8_t> format(pcm, pcm + 16);
  format.push_back(static_cast<uint8_t>(extra & 0xFF));
  format.push_back(static_cast<uint8_t>(extra >> 8));
  format.resize(kFormatHeaderSize + extra);
  if (extra != 0 && !ReadAt(fmt.offset + 18, format.data() + kFormatHeaderSize, extra)) {
    return Fail("fmt chunk cannot be read");
  }
  // Stored only when complete: Rewind and SeekData take an empty m_format to mean that no format
  // was read.
  m_format = std::move(format);
  return true;
}

// Walks the sub-chunks from the first one on each call, so fmt and data may come in either order.
// An empty error after false means that the chunk was not reached, a set one that reading failed
// or the chunk is cut off. Offsets are 64-bit so that a huge size cannot wrap; a 5-byte chunk is
// stepped over as 6.
bool CSndWaveFile::FindChunk(const char* id, Chunk& chunk) {
  m_error.clear();
  // Sub-chunks start after the form type; the RIFF size was checked against
  // the file, so every offset below stays inside it.
  const uint64_t end = static_cast<uint64_t>(m_riff.offset) + m_riff.size;
  uint64_t offset = static_cast<uint64_t>(m_riff.offset) + 4;
  while (offset + 8 <= end) {
    uint8_t header[8];
    if (!ReadAt(static_cast<uint32_t>(offset), header, sizeof(header))) return Fail("chunk header cannot be read");
    const uint32_t size = SndWaveFile::ReadLe32(header + 4);
    const uint64_t dataOffset = offset + 8;
    if (dataOffset + size > end) {
      if (std::memcmp(header, id, 4) == 0) m_error = "chunk runs past the end of the RIFF chunk";
      return false;
    }
    if (std::memcmp(header, id, 4) == 0) {
      chunk.offset = static_cast<uint32_t>(dataOffset);
      chunk.size = size;
      return true;
    }
    // Chunks are padded to an even size.
    offset = dataOffset + size + (size & 1u);
  }
  return false;
}

bool CSndWaveFile::Rewind() {
  if (!m_open || m_format.empty()) return Fail("no format read");
  Chunk data;
  if (!FindChunk("data", data)) {
    if (m_error.empty()) m_error = "no data chunk";
    return false;
  }
  m_dataOffset = data.offset;
  m_position = data.offset;
  m_remaining = data.size;
  return true;
}

bool CSndWaveFile::Read(void* buffer, uint32_t length, uint32_t& count) {
  count = 0;
  if (!m_open || buffer == nullptr) return false;
  // At the end of the data n is 0, and the call still succeeds with a count of 0.
  const uint32_t n = m_remaining < length ? m_remaining : length;
  if (!ReadAt(m_position, buffer, n)) return false;
  m_position += n;
  m_remaining -= n;
  count = n;
  return true;
}

bool CSndWaveFile::SeekData(uint32_t offset) {
  if (!m_open || m_format.empty()) return false;
  // An offset past the end lands on the end: 1200 in a 1000-byte chunk leaves 0 bytes to read.
  const uint32_t within = offset < m_dataSize ? offset : m_dataSize;
  m_position = m_dataOffset + within;
  m_remaining = m_dataSize - within;
  return true;
}

uint32_t CSndWaveFile::GetSamplesPerSecond() const {
  return m_format.size() >= 8 ? SndWaveFile::ReadLe32(m_format.data() + 4) : 0;
}

// Offsets count from the start of the stored format; a field beyond its end reads as 0.
uint16_t CSndWaveFile::FormatU16(size_t offset) const {
  return m_format.size() >= offset + 2 ? SndWaveFile::ReadLe16(m_format.data() + offset) : 0;
}
