#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

class CBaseStreamIn;
class CSndSoundTemplate;

// One sound an ambient channel may pick: a template in one-shot mode, the
// whole file in memory in playlist mode.
struct CSndAmbientSoundEntry {
  std::string fileName;
  float weight = 0.0f;
  CSndSoundTemplate* soundTemplate = nullptr;  // one counted reference
  std::vector<uint8_t> memory;                 // empty when none was read
};

// What the level file says about one channel of an ambient template, and the
// sound data it loaded. Loading goes through CSndMain::Instance; entries whose
// sound does not load are dropped.
class CSndAmbientChannelTemplate {
 public:
  static constexpr uint32_t kFlagOneVoice = 0x1;
  static constexpr uint32_t kFlagPlaylist = 0x2;

  enum ESelection : uint8_t { kSelectWeighted = 0, kSelectUniform = 1, kSelectInTurn = 2, kSelectKeepOne = 3 };
  enum EPosition : uint8_t { kPlaceCentre = 0, kPlaceHorizontal = 1, kPlaceAnywhere = 2 };

  // Reads one channel record and loads its entries. A record cut short
  // leaves the stream failed and the channel without entries.
  explicit CSndAmbientChannelTemplate(CBaseStreamIn& stream);
  virtual ~CSndAmbientChannelTemplate();
  CSndAmbientChannelTemplate(const CSndAmbientChannelTemplate&) = delete;
  CSndAmbientChannelTemplate& operator=(const CSndAmbientChannelTemplate&) = delete;

  // Null when there is nothing to choose (no entries, weights that never
  // cover the drawn target, an unknown mode).
  const CSndAmbientSoundEntry* ChooseEntry(uint32_t counter) const;
  // Random place around `centre` within radius − the unscaled maximum
  // distance, by the position mode.
  CMatVector3 RandomPosition(const CMatVector3& centre, float radius) const;

  uint32_t GetFlags() const { return m_flags; }
  bool IsPlaylist() const { return (m_flags & kFlagPlaylist) != 0; }
  float GetVolume() const { return m_volume; }
  float GetMinDistance() const { return m_minDistance; }
  float GetMaxDistance() const { return m_maxDistance; }
  float GetIntervalMin() const { return m_intervalMin; }
  float GetIntervalMax() const { return m_intervalMax; }
  uint8_t GetSelectionMode() const { return m_selectionMode; }
  uint8_t GetPositionMode() const { return m_positionMode; }
  const std::vector<CSndAmbientSoundEntry>& GetEntries() const { return m_entries; }
  float GetTotalWeight() const { return m_totalWeight; }

 private:
  bool LoadEntry(CSndAmbientSoundEntry& entry) const;

  uint32_t m_flags = 0;
  float m_volume = 1.0f;
  float m_minDistance = 1.0f;
  float m_maxDistance = 10.0f;
  float m_intervalMin = 0.0f;
  float m_intervalMax = 0.0f;
  uint8_t m_selectionMode = 0;
  uint8_t m_positionMode = 0;
  std::vector<CSndAmbientSoundEntry> m_entries;
  float m_totalWeight = 0.0f;
};

// One draw of the ambient sound: 0 to 2^30 − 1 from two draws of the process
// random source, whose 15-bit values alone would favour the low remainders
// mod 10000 (a weight of 1 in 4 would win 30 % of the picks).
uint32_t SndRand();
// (SndRand() mod 10000) × 0.0001: a value in 0..0.9999.
float SndRandomUnit();
