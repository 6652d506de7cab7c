/*
 * Writes a full, an empty and an achievements-only statistics store, then adds a damaged copy of
 * the first.
 */
#include <cstdint>
#include <vector>

#include "platform/steamworks/offline_store.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  SteamOfflineStore full;
  full.intStats = {{"KILLS", 12}, {"MONEYLOOTED", -1}};
  full.floatStats = {{"DISTANCE", 3.5f}};
  full.achievements = {"ACH_FIRST_BLOOD", "ACH_ONIOMANIA"};
  SteamOfflineStore achievementsOnly;
  achievementsOnly.achievements = {"A"};
  std::vector<std::vector<uint8_t>> seeds = {SteamOfflineWriteStore(full), SteamOfflineWriteStore({}),
                                             SteamOfflineWriteStore(achievementsOnly)};
  std::vector<uint8_t> cut = seeds[0];
  // Half the bytes are gone, and with them the checksum at the end, until the target seals the
  // input again.
  cut.resize(cut.size() / 2);
  seeds.push_back(cut);
  return seeds;
}
