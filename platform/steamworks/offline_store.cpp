#include "platform/steamworks/offline_store.h"

#include <array>
#include <cstring>

namespace offline_store {

uint32_t Crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> values{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      values[i] = c;
    }
    return values;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutName(std::vector<uint8_t>& out, const std::string& name) {
  PutU32(out, static_cast<uint32_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

// Bounds-checked cursor; the first short read fails every later one.
struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
  bool failed = false;

  bool Bytes(void* out, size_t count) {
    if (failed || size - position < count) {
      failed = true;
      return false;
    }
    std::memcpy(out, data + position, count);
    position += count;
    return true;
  }
  uint32_t U32() {
    uint8_t bytes[4] = {};
    if (!Bytes(bytes, 4)) return 0;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  }
  bool Name(std::string& out, std::string& error) {
    const uint32_t length = U32();
    if (failed) return false;
    if (length == 0 || length > kSteamOfflineStoreMaxName || length > size - position) {
      failed = true;
      error = "bad name length " + std::to_string(length) + " at offset " + std::to_string(position - 4);
      return false;
    }
    out.assign(reinterpret_cast<const char*>(data + position), length);
    position += length;
    return true;
  }
};

}  // namespace offline_store

std::vector<uint8_t> SteamOfflineWriteStore(const SteamOfflineStore& store) {
  using namespace offline_store;
  std::vector<uint8_t> out = {'K', 'S', 'O', 'S'};
  PutU32(out, kSteamOfflineStoreVersion);
  PutU32(out, static_cast<uint32_t>(store.intStats.size() + store.floatStats.size()));
  for (const auto& [name, value] : store.intStats) {
    out.push_back(0);
    PutName(out, name);
    PutU32(out, static_cast<uint32_t>(value));
  }
  for (const auto& [name, value] : store.floatStats) {
    out.push_back(1);
    PutName(out, name);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
  }
  PutU32(out, static_cast<uint32_t>(store.achievements.size()));
  for (const auto& name : store.achievements) PutName(out, name);
  PutU32(out, Crc32(out.data(), out.size()));
  return out;
}

bool SteamOfflineReadStore(const uint8_t* data, size_t size, SteamOfflineStore& store, std::string& error) {
  using namespace offline_store;
  // Smallest store: magic, version, two zero counts, checksum.
  if (data == nullptr || size < 20) {
    error = "too short (" + std::to_string(size) + " bytes)";
    return false;
  }
  if (std::memcmp(data, "KSOS", 4) != 0) {
    error = "not a statistics store";
    return false;
  }
  Cursor checksum{data, size, size - 4};
  if (checksum.U32() != Crc32(data, size - 4)) {
    error = "checksum mismatch";
    return false;
  }
  Cursor in{data, size - 4, 4};
  const uint32_t version = in.U32();
  if (version != kSteamOfflineStoreVersion) {
    error = "unknown version " + std::to_string(version);
    return false;
  }
  SteamOfflineStore read;
  const uint32_t statCount = in.U32();
  // Each statistic takes at least 10 bytes: refuse counts the data cannot hold.
  if (statCount > (in.size - in.position) / 10) {
    error = "statistic count " + std::to_string(statCount) + " exceeds the file";
    return false;
  }
  for (uint32_t i = 0; i < statCount; ++i) {
    uint8_t type = 0;
    std::string name;
    in.Bytes(&type, 1);
    if (!in.Name(name, error)) break;
    const uint32_t bits = in.U32();
    if (in.failed) break;
    if (type > 1 || read.intStats.count(name) != 0 || read.floatStats.count(name) != 0) {
      error = "bad statistic \"" + name + "\"";
      return false;
    }
    if (type == 0) {
      read.intStats[name] = static_cast<int32_t>(bits);
    } else {
      float value = 0.0f;
      std::memcpy(&value, &bits, 4);
      read.floatStats[name] = value;
    }
  }
  const uint32_t achievementCount = in.U32();
  if (!in.failed && achievementCount > (in.size - in.position) / 5) {
    error = "achievement count " + std::to_string(achievementCount) + " exceeds the file";
    return false;
  }
  for (uint32_t i = 0; i < achievementCount && !in.failed; ++i) {
    std::string name;
    if (!in.Name(name, error)) break;
    read.achievements.insert(name);
  }
  if (in.failed) {
    if (error.empty()) error = "truncated at offset " + std::to_string(in.position);
    return false;
  }
  if (in.position != in.size) {
    error = "trailing bytes at offset " + std::to_string(in.position);
    return false;
  }
  store = std::move(read);
  return true;
}
