#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseReferenceable;
class CSndSound;
class CSndSoundTemplate;

namespace Game::KS {

// The sounds of one speech group, in the order their files were added. Each
// entry owns one sound and one reference on the template it was made from;
// destroying the set releases both.
//
// Main thread only.
class CSoundSet {
 public:
  CSoundSet() = default;
  ~CSoundSet();
  CSoundSet(const CSoundSet&) = delete;
  CSoundSet& operator=(const CSoundSet&) = delete;

  // Loads the file when it exists and makes a sound of it in the voices
  // group; positional sounds are placed in the world. The new sound, or null
  // when the file is missing or the sound system refuses it.
  CSndSound* Add(const std::string& fileName, bool positional);
  // Index −1 picks at random; other indices wrap around the count (negative
  // ones count back from the end). Null when the set is empty or the chosen
  // sound is still playing: no other variant is tried.
  CSndSound* Pick(int32_t index) const;

  size_t GetCount() const { return m_entries.size(); }
  bool IsEmpty() const { return m_entries.empty(); }
  CSndSound* GetSound(size_t index) const { return index < m_entries.size() ? m_entries[index].sound : nullptr; }

 private:
  struct CEntry {
    CSndSound* sound;
    CSndSoundTemplate* soundTemplate;
  };
  std::vector<CEntry> m_entries;
};

// Drops the caller's reference on a sound, stream or playlist of the sound
// system.
void ReleaseSoundObject(CBaseReferenceable* object);

// A set of the files that `nameOf` gives for the numbers first to
// first + count − 1, added in that order; null when none of them loads.
std::unique_ptr<CSoundSet> LoadSoundSet(int32_t first, int32_t count, bool positional,
                                        const std::function<std::string(int32_t)>& nameOf);

}  // namespace Game::KS
