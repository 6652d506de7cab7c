/*
 * Collects the parts of a material record through chained setter calls and turns them into one
 * byte vector on request. The setters append to four lists or set single values, and Build alone
 * decides the byte layout. Entries keep their order within their own list, while calls for
 * different lists may be mixed freely. No value is checked, so duplicate codes are written as
 * given.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Writer (header only) of stored material records for tests and fuzz seeds: the type code,
// the version, the four parameter lists and, from version 1, the options
// word, little-endian. Counts are the true ones unless overridden, so that
// records whose counts lie can be made too.
namespace Kit::MaterialRecord {

class CMaterialRecordWriter {
 public:
  CMaterialRecordWriter(uint16_t typeCode, uint32_t version) : m_typeCode(typeCode), m_version(version) {}

  CMaterialRecordWriter& Texture(uint32_t code, const std::string& path, uint32_t loadOptions);
  CMaterialRecordWriter& Color(uint32_t code, float r, float g, float b);
  CMaterialRecordWriter& Float(uint32_t code, float value);
  CMaterialRecordWriter& Choice(uint32_t value);
  CMaterialRecordWriter& Options(uint32_t options);
  // The texture count to write instead of the true one.
  CMaterialRecordWriter& TextureCount(uint32_t count);

  // Leaves the writer unchanged, so it can be called again after further entries are added.
  std::vector<uint8_t> Build() const;

 private:
  struct TextureEntry {
    uint32_t code;
    std::string path;
    uint32_t loadOptions;
  };
  struct ColorEntry {
    uint32_t code;
    float rgb[3];
  };
  struct FloatEntry {
    uint32_t code;
    float value;
  };

  uint16_t m_typeCode;
  uint32_t m_version;
  uint32_t m_options = 0;
  // Kept apart from the count because 0 is itself a count a caller may want to force.
  bool m_textureCountSet = false;
  uint32_t m_textureCount = 0;
  std::vector<TextureEntry> m_textures;
  std::vector<ColorEntry> m_colors;
  std::vector<FloatEntry> m_floats;
  std::vector<uint32_t> m_choices;
};

// Four-character parameter code, first character in the high byte.
constexpr uint32_t Code(const char (&text)[5]) {
  // Each character goes through uint8_t first, since a negative char would spread its sign bits
  // over the higher bytes. "ABCD" gives 0x41424344, which Put32 stores as 44 43 42 41.
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

namespace detail {

inline void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  // The bit pattern is copied, not the number converted: 1.0f becomes 0x3F800000 and is stored as
  // 00 00 80 3F.
  std::memcpy(&bits, &value, 4);
  detail::Put32(out, bits);
}

}  // namespace detail

inline CMaterialRecordWriter& CMaterialRecordWriter::Texture(uint32_t code, const std::string& path,
                                                             uint32_t loadOptions) {
  m_textures.push_back({code, path, loadOptions});
  return *this;
}

inline CMaterialRecordWriter& CMaterialRecordWriter::Color(uint32_t code, float r, float g, float b) {
  m_colors.push_back({code, {r, g, b}});
  return *this;
}

inline CMaterialRecordWriter& CMaterialRecordWriter::Float(uint32_t code, float value) {
  m_floats.push_back({code, value});
  return *this;
}

inline CMaterialRecordWriter& CMaterialRecordWriter::Choice(uint32_t value) {
  m_choices.push_back(value);
  return *this;
}

inline CMaterialRecordWriter& CMaterialRecordWriter::Options(uint32_t options) {
  m_options = options;
  return *this;
}

inline CMaterialRecordWriter& CMaterialRecordWriter::TextureCount(uint32_t count) {
  m_textureCountSet = true;
  m_textureCount = count;
  return *this;
}

inline std::vector<uint8_t> CMaterialRecordWriter::Build() const {
  std::vector<uint8_t> out;
  // Fields are packed without padding. With four empty lists a version 0 record takes 2 + 4 + 4 *
  // 4 = 22 bytes; from version 1 the options word makes it 26.
  detail::Put16(out, m_typeCode);
  detail::Put32(out, m_version);
  // An override changes this number only: with two textures and an override of 5, just the two
  // entries follow.
  detail::Put32(out, m_textureCountSet ? m_textureCount : static_cast<uint32_t>(m_textures.size()));
  for (const TextureEntry& entry : m_textures) {
    detail::Put32(out, entry.code);
    // The path has its length in front and no terminating zero; an empty path is just the length
    // 0.
    detail::Put32(out, static_cast<uint32_t>(entry.path.size()));
    out.insert(out.end(), entry.path.begin(), entry.path.end());
    detail::Put32(out, entry.loadOptions);
  }
  detail::Put32(out, static_cast<uint32_t>(m_colors.size()));
  for (const ColorEntry& entry : m_colors) {
    detail::Put32(out, entry.code);
    for (float channel : entry.rgb) detail::PutFloat(out, channel);
  }
  detail::Put32(out, static_cast<uint32_t>(m_floats.size()));
  for (const FloatEntry& entry : m_floats) {
    detail::Put32(out, entry.code);
    detail::PutFloat(out, entry.value);
  }
  detail::Put32(out, static_cast<uint32_t>(m_choices.size()));
  for (uint32_t value : m_choices) detail::Put32(out, value);
  // Options set on a version 0 record are dropped here.
  if (m_version >= 1) detail::Put32(out, m_options);
  return out;
}

}  // namespace Kit::MaterialRecord
