#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFsFileInput;

// Reader of RIFF WAVE sound files: takes the format block and then hands out
// the bytes of the data chunk, from the start as often as asked. Files are
// read as asked (packages or disk), so a long file streams; memory blocks are
// copied or read in place.
//
// Accepted: a first chunk "RIFF" of form "WAVE" holding a "fmt " chunk of at
// least 16 bytes and a "data" chunk. Every chunk must lie inside the RIFF
// chunk and the file; anything else is refused with a reason in GetError.
class CSndWaveFile {
 public:
  static constexpr uint16_t kTagPcm = 1;
  // Bytes of the format block before its extra bytes.
  static constexpr uint32_t kFormatHeaderSize = 18;

  CSndWaveFile();
  ~CSndWaveFile();
  // Opens `path`; the owner reads the data size and the format afterwards
  // (both empty when opening failed).
  explicit CSndWaveFile(const std::string& path);
  CSndWaveFile(const CSndWaveFile&) = delete;
  CSndWaveFile& operator=(const CSndWaveFile&) = delete;

  // A file of the file system (packages, then disk). A missing file is not
  // reported to the file system's error callback; it only answers false.
  bool Open(const std::string& name);
  // A copy of `size` bytes at `data`, read like a file.
  bool OpenMemory(const void* data, uint32_t size);
  // The block itself, which must outlive the reader.
  bool OpenMemoryInPlace(const void* data, uint32_t size);
  // A sound the program carries inside itself: a module resource of that
  // name, of type "WAVE", else of type "WAV".
  bool OpenResource(const std::string& name);
  // The format block: the 16 bytes of the PCM part, a 16-bit extra size n
  // (0 for PCM), then n extra bytes.
  bool ReadFormat();
  // Back to the start of the data chunk, with the whole chunk to read again.
  bool Rewind();
  // Up to `length` bytes of what is left of the data chunk; count 0 at its end.
  bool Read(void* buffer, uint32_t length, uint32_t& count);
  // The next Read starts `offset` bytes into the data chunk (clamped to it).
  bool SeekData(uint32_t offset);
  void Close();

  bool IsOpen() const { return m_open; }
  // Empty while no format is read.
  const std::vector<uint8_t>& GetFormat() const { return m_format; }
  uint16_t GetFormatTag() const { return FormatU16(0); }
  uint16_t GetChannels() const { return FormatU16(2); }
  uint32_t GetSamplesPerSecond() const;
  uint16_t GetBlockAlign() const { return FormatU16(12); }
  uint16_t GetBitsPerSample() const { return FormatU16(14); }
  // Size of the data chunk when it was found; 0 when not open.
  uint32_t GetDataSize() const { return m_dataSize; }
  uint32_t GetRemaining() const { return m_remaining; }
  const std::string& GetError() const { return m_error; }
  // The last Open found the RIFF magic (a refused file was still a RIFF
  // file, not some other format).
  bool IsRiff() const { return m_riffSeen; }

 private:
  struct Chunk {
    uint32_t offset = 0;  // first byte of the chunk's data
    uint32_t size = 0;
  };

  bool Prepare();
  // `count` bytes at `offset` of the file or block; false when they are not
  // all there.
  bool ReadAt(uint32_t offset, void* destination, uint32_t count);
  bool Fail(const char* reason);
  // The first chunk `id` among the RIFF chunk's sub-chunks.
  bool FindChunk(const char* id, Chunk& chunk);
  uint16_t FormatU16(size_t offset) const;

  std::vector<uint8_t> m_bytes;
  const uint8_t* m_memory = nullptr;
  std::unique_ptr<CFsFileInput> m_input;
  uint32_t m_size = 0;
  bool m_riffSeen = false;
  std::vector<uint8_t> m_format;
  Chunk m_riff;
  uint32_t m_dataOffset = 0;
  uint32_t m_position = 0;
  uint32_t m_remaining = 0;
  uint32_t m_dataSize = 0;
  bool m_open = false;
  std::string m_error;
};
