#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The offline services' record of the user's statistics and achievements,
// kept in one small file in the user folder.
//
// File layout, little-endian:
//   "KSOS", u32 version (1),
//   u32 statistic count, each: u8 type (0 integer, 1 float), u32 name length,
//     name bytes, u32 value bits,
//   u32 achievement count, each: u32 name length, name bytes,
//   u32 CRC-32 of every byte before it.
struct SteamOfflineStore {
  std::map<std::string, int32_t> intStats;
  std::map<std::string, float> floatStats;
  std::set<std::string> achievements;
};

inline constexpr uint32_t kSteamOfflineStoreVersion = 1;
// Longest name kept; the service's own names are far shorter.
inline constexpr uint32_t kSteamOfflineStoreMaxName = 127;

std::vector<uint8_t> SteamOfflineWriteStore(const SteamOfflineStore& store);
// False with a reason in `error` when the bytes are not a whole, intact
// store; `store` is left untouched then.
bool SteamOfflineReadStore(const uint8_t* data, size_t size, SteamOfflineStore& store, std::string& error);
