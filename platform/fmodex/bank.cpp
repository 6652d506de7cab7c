/*
 * Splits a sound bank held in memory into named entries, each either MPEG data or raw PCM with its
 * format. FmodParseBank runs Parse, which reads the magic, a count and then the entries through a
 * Cursor that refuses to pass the end. The sample data is not copied: entries point into the
 * caller's block, which must outlive them.
 */
#include <cstring>

#include "platform/fmodex/fmod.h"

namespace fmod_bank {

// A bounds-checked cursor: every read past the end fails and stays failed.
struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool ok = true;

  bool Take(size_t count, const uint8_t*& out) {
    // `at` never exceeds size, so the subtraction cannot wrap, while at + count could overflow for
    // a huge count.
    if (!ok || count > size - at) return ok = false;
    out = data + at;
    at += count;
    return true;
  }
  uint8_t U8() {
    const uint8_t* p = nullptr;
    return Take(1, p) ? p[0] : 0;
  }
  uint32_t U32() {
    const uint8_t* p = nullptr;
    if (!Take(4, p)) return 0;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
};

}  // namespace fmod_bank

namespace fmod_bank {

bool Parse(const uint8_t* data, size_t size, std::vector<FmodBankEntry>& entries) {
  if (data == nullptr || size < 8 || std::memcmp(data, kFmodBankMagic, 4) != 0) return false;
  fmod_bank::Cursor cursor{data, size, 4};
  const uint32_t count = cursor.U32();
  // The smallest entry takes 7 bytes: no count can promise more than that.
  if (count > (size - cursor.at) / 7) return false;
  // Those 7 bytes are name length, one name character, kind and a 4-byte size. The check bounds
  // this reservation by the block's real size.
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    FmodBankEntry entry;
    const uint8_t nameLength = cursor.U8();
    const uint8_t* name = nullptr;
    if (nameLength == 0 || !cursor.Take(nameLength, name)) return false;
    entry.name.assign(reinterpret_cast<const char*>(name), nameLength);
    const uint8_t kind = cursor.U8();
    if (kind > 1) return false;
    entry.mpeg = kind == 1;
    if (!entry.mpeg) {
      const uint8_t format = cursor.U8();
      entry.channels = cursor.U8();
      const uint32_t rate = cursor.U32();
      if (format < FMOD_SOUND_FORMAT_PCM8 || format > FMOD_SOUND_FORMAT_PCMFLOAT || entry.channels < 1 ||
          entry.channels > 2 || rate < 1000 || rate > 192000) {
        return false;
      }
      entry.format = static_cast<FMOD_SOUND_FORMAT>(format);
      entry.frequency = static_cast<int32_t>(rate);
    }
    entry.size = cursor.U32();
    if (!cursor.Take(entry.size, entry.data)) return false;
    entries.push_back(std::move(entry));
  }
  return cursor.ok;
}

}  // namespace fmod_bank

bool FmodParseBank(const uint8_t* data, size_t size, std::vector<FmodBankEntry>& entries) {
  entries.clear();
  // Parsing into a separate list means a failure halfway leaves the caller's list empty, not
  // partly filled.
  std::vector<FmodBankEntry> parsed;
  if (!fmod_bank::Parse(data, size, parsed)) return false;
  entries = std::move(parsed);
  return true;
}
