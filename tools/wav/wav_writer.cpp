/*
 * Builds WAV files in memory. The writer collects finished chunks in one buffer, in the order of
 * the calls, and Build puts the RIFF header in front, when the total size is known. MakeTone
 * produces sample bytes for a Format, and MakeWav joins both into a file, format chunk first. The
 * same Format must go to both, since the header describes the samples without looking at them.
 */
#include "tools/wav/wav_writer.h"

#include <cmath>
#include <cstring>
#include <cstdio>

namespace Kit::Wav {

namespace {

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

// Chunk ids take exactly four bytes: shorter ones are filled with spaces, longer ones cut.
void PutId(std::vector<uint8_t>& out, const std::string& id) {
  for (size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}

}  // namespace

void CWavWriter::AddFormat(const Format& format) {
  std::vector<uint8_t> body;
  // Bits are rounded up to whole bytes per sample: stereo at 24 bits gives 2 * 3 = 6, and 12 bits
  // would count as 2 bytes.
  const uint16_t blockAlign = static_cast<uint16_t>(format.channels * ((format.bitsPerSample + 7) / 8));
  PutU16(body, format.tag);
  PutU16(body, format.channels);
  PutU32(body, format.sampleRate);
  PutU32(body, format.sampleRate * blockAlign);
  PutU16(body, blockAlign);
  PutU16(body, format.bitsPerSample);
  // Plain PCM stops at 16 bytes. Otherwise a size field follows even if it is 0; the extensible
  // format comes to 16 + 2 + 22 = 40.
  if (format.tag != 1 || format.writeExtraSize || !format.extra.empty()) {
    PutU16(body, static_cast<uint16_t>(format.extra.size()));
    body.insert(body.end(), format.extra.begin(), format.extra.end());
  }
  AddChunk("fmt ", body);
}

void CWavWriter::AddChunk(const std::string& id, const std::vector<uint8_t>& body) {
  AddChunkWithSize(id, static_cast<uint32_t>(body.size()), body);
  // The padding byte is not part of the declared size: a 3-byte body declares 3 but takes up 8 + 3
  // + 1 = 12 bytes.
  if (body.size() % 2 != 0) m_chunks.push_back(0);
}

void CWavWriter::AddChunkWithSize(const std::string& id, uint32_t declaredSize, const std::vector<uint8_t>& body) {
  PutId(m_chunks, id);
  PutU32(m_chunks, declaredSize);
  m_chunks.insert(m_chunks.end(), body.begin(), body.end());
}

std::vector<uint8_t> CWavWriter::Build() const {
  std::vector<uint8_t> out;
  PutId(out, "RIFF");
  // The size leaves out "RIFF" and itself but includes the 4 bytes of the form type. A default
  // format with no samples has 32 bytes of chunks, so it says 36 in a file of 44.
  PutU32(out, m_riffSizeSet ? m_riffSize : static_cast<uint32_t>(4 + m_chunks.size()));
  PutId(out, m_form);
  out.insert(out.end(), m_chunks.begin(), m_chunks.end());
  return out;
}

std::vector<uint8_t> ExtensibleExtra(uint16_t subTag, uint16_t validBits, uint32_t channelMask) {
  std::vector<uint8_t> out;
  PutU16(out, validBits);
  PutU32(out, channelMask);
  // The sub-format lands at offset 6, after 2 + 4 bytes, which is where IsFloat looks for it.
  PutU16(out, subTag);
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  out.insert(out.end(), tail, tail + sizeof(tail));
  return out;
}

Format MakeFormat(uint16_t tag, uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample) {
  Format format;
  format.tag = tag;
  format.channels = channels;
  format.sampleRate = sampleRate;
  format.bitsPerSample = bitsPerSample;
  return format;
}

Format Extensible(uint16_t subTag, uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample) {
  Format format = MakeFormat(kTagExtensible, channels, sampleRate, bitsPerSample);
  format.extra = ExtensibleExtra(subTag, bitsPerSample, channels == 1 ? 0x4u : 0x3u);
  return format;
}

bool IsFloat(const Format& format) {
  if (format.tag == 3) return true;
  // The size test must come before the bytes at 6 and 7 are read.
  return format.tag == kTagExtensible && format.extra.size() >= 8 && format.extra[6] == 3 && format.extra[7] == 0;
}

std::vector<uint8_t> MakeTone(const Format& format, float frequency, float seconds, float amplitude) {
  std::vector<uint8_t> out;
  // A fraction of a frame is cut off: 0.5 seconds at 22050 Hz gives 11025 frames.
  const uint32_t frames = static_cast<uint32_t>(seconds * static_cast<float>(format.sampleRate));
  const double step = 2.0 * 3.14159265358979323846 * frequency / format.sampleRate;
  for (uint32_t i = 0; i < frames; ++i) {
    // The phase is computed from the frame index, so rounding errors do not add up over a long
    // tone.
    const double value = amplitude * std::sin(step * i);
    for (uint16_t c = 0; c < format.channels; ++c) {
      // Float has to be tested first, since a 32-bit float format would otherwise match the 32-bit
      // integer branch.
      if (IsFloat(format)) {
        const float sample = static_cast<float>(value);
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, 4);
        PutU32(out, bits);
      } else if (format.bitsPerSample == 8) {
        // 8-bit samples are unsigned with silence at 128, so full scale runs from 1 to 255.
        out.push_back(static_cast<uint8_t>(std::lround(128.0 + value * 127.0)));
      } else if (format.bitsPerSample == 24) {
        // Going through a signed integer gives two's complement, of which the low three bytes are
        // kept: -1.0 becomes 0x800001, written 01 00 80.
        const uint32_t sample = static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 8388607.0)));
        out.push_back(static_cast<uint8_t>(sample));
        out.push_back(static_cast<uint8_t>(sample >> 8));
        out.push_back(static_cast<uint8_t>(sample >> 16));
      } else if (format.bitsPerSample == 32) {
        PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(std::llround(value * 2147483647.0))));
      } else {
        PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767.0))));
      }
    }
  }
  return out;
}

std::vector<uint8_t> MakeWav(const Format& format, const std::vector<uint8_t>& samples) {
  CWavWriter writer;
  writer.AddFormat(format);
  writer.AddData(samples);
  return writer.Build();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing comes first in the expression so that it happens after a short write too. Its result
  // counts because buffered bytes may reach the disk only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace Kit::Wav
