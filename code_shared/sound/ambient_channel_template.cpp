/*
 * Reads one channel record, loads its sounds and makes the random choices that channels ask for.
 * The constructor settles the playlist flag first, because LoadEntry uses it to decide between
 * reading a whole file and fetching a sound template. Entries that load are kept and their weights
 * summed, and ChooseEntry and RandomPosition then draw on this data without changing it.
 */
#include "code_shared/sound/ambient_channel_template.h"

#include "code_shared/base/random_source.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound_template.h"

namespace SndAmbientChannelTemplate {

// Both intervals at or below this make a channel of two or more entries a
// playlist.
constexpr float kNoInterval = 0.00001f;
// A file that cannot be read only drops its entry.
constexpr int32_t kReadSeverity = 1;

}  // namespace SndAmbientChannelTemplate

uint32_t SndRand() {
  // The first draw has its own statement because the order of two calls within one expression is
  // not fixed. The masks keep the halves apart: draws of 1 and 2 give 32770.
  const uint32_t high = static_cast<uint32_t>(BaseRand()) & 0x7FFFu;
  return (high << 15) | (static_cast<uint32_t>(BaseRand()) & 0x7FFFu);
}

float SndRandomUnit() { return static_cast<float>(SndRand() % 10000) * 0.0001f; }

CSndAmbientChannelTemplate::CSndAmbientChannelTemplate(CBaseStreamIn& stream) {
  uint8_t reserved = 0;
  uint8_t entryCount = 0;
  // The value is not used, but its byte has to be consumed for the next fields to line up.
  StreamReadU8(stream, reserved);
  StreamReadU32(stream, m_flags);
  StreamReadF32(stream, m_volume);
  StreamReadF32(stream, m_minDistance);
  StreamReadF32(stream, m_maxDistance);
  StreamReadF32(stream, m_intervalMin);
  StreamReadF32(stream, m_intervalMax);
  StreamReadU8(stream, m_selectionMode);
  StreamReadU8(stream, m_positionMode);
  StreamReadU8(stream, entryCount);
  if (stream.HasFailed()) return;

  const bool playlist = m_intervalMin <= SndAmbientChannelTemplate::kNoInterval &&
                        m_intervalMax <= SndAmbientChannelTemplate::kNoInterval && entryCount >= 2;
  // The record's own playlist bit is overridden either way. The count is the one in the record, so
  // a playlist may end up with fewer than two entries if some fail to load.
  m_flags = playlist ? (m_flags | kFlagPlaylist) : (m_flags & ~kFlagPlaylist);

  // All entries are read before any is loaded, so a record cut short leaves no sound references
  // behind.
  std::vector<CSndAmbientSoundEntry> entries(entryCount);
  for (CSndAmbientSoundEntry& entry : entries) {
    StreamReadF32(stream, entry.weight);
    StreamReadString(stream, entry.fileName);
  }
  if (stream.HasFailed()) return;
  for (CSndAmbientSoundEntry& entry : entries) {
    if (!LoadEntry(entry)) continue;
    // Dropped entries add no weight, so the rest share the whole draw: with weights 1, 1 and 2 and
    // the last one dropped, each remaining entry gets half.
    m_totalWeight += entry.weight;
    m_entries.push_back(std::move(entry));
  }
}

CSndAmbientChannelTemplate::~CSndAmbientChannelTemplate() {
  for (CSndAmbientSoundEntry& entry : m_entries) {
    // Gives back the reference taken in LoadEntry; playlist entries have none.
    if (entry.soundTemplate != nullptr) entry.soundTemplate->Release();
  }
}

bool CSndAmbientChannelTemplate::LoadEntry(CSndAmbientSoundEntry& entry) const {
  CSndMain* main = CSndMain::Instance;
  if (entry.fileName.empty() || main == nullptr) return false;
  if (IsPlaylist()) {
    std::string path;
    if (!main->FindFile(entry.fileName, path)) return false;
    CFsFileInput input(path, SndAmbientChannelTemplate::kReadSeverity);
    if (!input.IsOpen() || input.GetSize() == 0) return false;
    entry.memory.resize(input.GetSize());
    if (!input.Read(entry.memory.data(), input.GetSize())) {
      entry.memory.clear();
      return false;
    }
    return true;
  }
  entry.soundTemplate = main->GetSoundTemplate(entry.fileName, true, 1, (m_flags & kFlagOneVoice) != 0 ? 1 : 6);
  return entry.soundTemplate != nullptr;
}

const CSndAmbientSoundEntry* CSndAmbientChannelTemplate::ChooseEntry(uint32_t counter) const {
  const size_t count = m_entries.size();
  // Also keeps the remainders below from dividing by zero.
  if (count == 0) return nullptr;
  switch (m_selectionMode) {
    case kSelectWeighted: {
      const float target = SndRandomUnit() * m_totalWeight;
      float sum = 0.0f;
      for (const CSndAmbientSoundEntry& entry : m_entries) {
        // Each entry owns the span from sum up to, but not including, sum + weight. Weights 1 and
        // 3 with a draw of 0.25 give a target of 1, which picks the second; an entry of weight 0
        // is never picked.
        if (sum <= target && sum + entry.weight > target) return &entry;
        sum += entry.weight;
      }
      return nullptr;
    }
    case kSelectUniform: return &m_entries[SndRand() % count];
    case kSelectInTurn:
    case kSelectKeepOne: return &m_entries[counter % count];
    default: return nullptr;
  }
}

CMatVector3 CSndAmbientChannelTemplate::RandomPosition(const CMatVector3& centre, float radius) const {
  // Each axis is drawn on its own, so places fill a square or a cube, not a circle or sphere.
  // Radius 50 and maximum distance 10 give a reach of 40, and a draw of 0.25 an offset of 20. A
  // negative reach only swaps the direction of the offsets.
  const float reach = radius - m_maxDistance;
  CMatVector3 position = centre;
  switch (m_positionMode) {
    case kPlaceHorizontal:
      position.x = centre.x + (1.0f - 2.0f * SndRandomUnit()) * reach;
      position.z = centre.z + (1.0f - 2.0f * SndRandomUnit()) * reach;
      break;
    case kPlaceAnywhere:
      position.y = centre.y + (1.0f - 2.0f * SndRandomUnit()) * reach;
      position.x = centre.x + (1.0f - 2.0f * SndRandomUnit()) * reach;
      position.z = centre.z + (1.0f - 2.0f * SndRandomUnit()) * reach;
      break;
    default: break;
  }
  return position;
}
