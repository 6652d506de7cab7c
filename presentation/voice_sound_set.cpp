#include "presentation/voice_sound_set.h"

#include "code_shared/base/random_source.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template.h"

namespace Game::KS {

namespace voice_sound_set {

// The sound system's "voices" group, whose volume is the speech setting.
constexpr int32_t kVoicesGroup = 4;

}  // namespace voice_sound_set

// g++ 12 guesses the dynamic type of a sound during the release and warns
// about deleting a base at an offset, which the virtual destructor handles.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif
void ReleaseSoundObject(CBaseReferenceable* object) {
  if (object != nullptr) object->ReleaseReference();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

CSoundSet::~CSoundSet() {
  // The sound holds its template by plain pointer: it goes first.
  for (CEntry& entry : m_entries) {
    ReleaseSoundObject(entry.sound);
    entry.soundTemplate->Release();
  }
}

CSndSound* CSoundSet::Add(const std::string& fileName, bool positional) {
  CSndMain* main = CSndMain::Instance;
  if (main == nullptr || !CFsFileSystem::Instance()->FileExists(fileName)) return nullptr;
  CSndSoundTemplate* soundTemplate = main->GetSoundTemplate(fileName, positional, 0, 1);
  if (soundTemplate == nullptr) return nullptr;
  CSndSound* sound = soundTemplate->CreateSound();
  if (sound == nullptr) {
    soundTemplate->Release();
    return nullptr;
  }
  sound->SetGroup(voice_sound_set::kVoicesGroup);
  m_entries.push_back(CEntry{sound, soundTemplate});
  return sound;
}

CSndSound* CSoundSet::Pick(int32_t index) const {
  if (m_entries.empty()) return nullptr;
  const auto count = static_cast<int64_t>(m_entries.size());
  const int64_t drawn = index == -1 ? BaseRand() : index;
  CSndSound* sound = m_entries[static_cast<size_t>(((drawn % count) + count) % count)].sound;
  return sound->IsPlaying() ? nullptr : sound;
}

std::unique_ptr<CSoundSet> LoadSoundSet(int32_t first, int32_t count, bool positional,
                                        const std::function<std::string(int32_t)>& nameOf) {
  auto set = std::make_unique<CSoundSet>();
  for (int32_t i = 0; i < count; ++i) set->Add(nameOf(first + i), positional);
  if (set->IsEmpty()) return nullptr;
  return set;
}

}  // namespace Game::KS
