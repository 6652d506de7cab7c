/*
 * Loads a fixed table of event sounds and plays a random variant of a row at a place in the world.
 * The constructor creates one sound object per variant file, and PlayAt reuses these objects
 * instead of creating new ones. Whether an event is heard depends on the listener position last
 * set, so that has to be kept current before PlayAt is called. Without a sound system the rows
 * stay empty and PlayAt returns false.
 */
#include "presentation/audio_events.h"

#include <cstdio>

#include "code_shared/base/random_source.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template.h"
#include "presentation/voice_sound_set.h"

namespace Game::KS {

namespace audio_events {

// One row of the table: the file name without number and extension, the number of variants to look
// for, and the distance at which the event is no longer played.
struct CEventRow {
  const char* name;
  int32_t variants;
  float reach;
};

// A row's number is its position here, and m_rows uses the same index; inserting a row in the
// middle renumbers those after it.
const CEventRow kRows[CAudioEvents::kRowCount] = {
    {"door_open_jail_sliding", 1, 375.0f},
    {"door_close_jail_sliding", 1, 375.0f},
    {"door_open_metal", 1, 375.0f},
    {"door_open_standard", 1, 375.0f},
    {"door_open_standard_kick", 1, 375.0f},
    {"door_big_open", 1, 375.0f},
    {"door_close_metal", 1, 375.0f},
    {"door_close_standard", 2, 375.0f},
    {"door_big_close", 1, 375.0f},
    {"door_locked", 1, 300.0f},
    {"door_crowbar_start", 1, 300.0f},
    {"door_crowbar_success", 1, 300.0f},
    {"door_crowbar_fail", 1, 300.0f},
    {"door_picklock_start", 1, 300.0f},
    {"door_picklock_success", 1, 300.0f},
    {"door_picklock_fail", 1, 300.0f},
    {"door_key", 1, 300.0f},
    {"door_key_fail", 1, 300.0f},
    {"defuse", 1, 300.0f},
    {"defuse_success", 1, 300.0f},
    {"defuse_fail", 1, 300.0f},
    {"player_repair_start", 1, 300.0f},
    {"player_repair_success", 1, 300.0f},
    {"player_repair_fail", 1, 300.0f},
    {"player_heal_start", 1, 300.0f},
    {"player_heal_success", 1, 300.0f},
    {"player_heal_fail", 1, 300.0f},
    {"player_weapon_store", 1, 300.0f},
    {"player_weapon_pull", 1, 300.0f},
    {"gun_jammed_01", 1, 300.0f},
    {"mine_plant", 1, 300.0f},
    {"mine_pickup", 1, 300.0f},
    {"explosive_plant", 1, 300.0f},
    {"explosive_plant_alarm", 1, 300.0f},
    {"grenade_throwing", 1, 300.0f},
    {"loot_start", 1, 300.0f},
    {"reload_weapon_standard", 1, 300.0f},
    {"player_ladder_step", 2, 150.0f},
    {"player_ladder_fall", 1, 300.0f},
    {"player_dying_falling_on_ground", 1, 300.0f},
    {"player_cloth_change", 1, 300.0f},
    {"player_weapon_change", 1, 300.0f},
    {"player_melee_weapon_change", 1, 300.0f},
};

// The sound system's group of sounds placed in the world.
constexpr int32_t kWorldGroup = 1;
// Attenuation runs from 0.6 to 1.5 times the row's reach.
constexpr float kMinDistanceFactor = 0.6f;
constexpr float kMaxDistanceFactor = 1.5f;

bool IsRow(int32_t row) { return row >= 0 && row < CAudioEvents::kRowCount; }

}  // namespace audio_events

CAudioEvents::CAudioEvents() {
  CSndMain* main = CSndMain::Instance;
  if (main == nullptr) return;
  for (int32_t index = 0; index < kRowCount; ++index) {
    const audio_events::CEventRow& row = audio_events::kRows[index];
    for (int32_t variant = 1; variant <= row.variants; ++variant) {
      char name[256];
      // A single variant has no number in its file name: "door_locked.wav", but
      // "door_close_standard_01.wav" and "door_close_standard_02.wav".
      if (row.variants == 1) {
        std::snprintf(name, sizeof(name), "%s.wav", row.name);
      } else {
        std::snprintf(name, sizeof(name), "%s_%2.2d.wav", row.name, variant);
      }
      CSndSoundTemplate* soundTemplate = main->GetSoundTemplate(name, true, 0, 1);
      if (soundTemplate == nullptr) continue;
      CSndSound* sound = soundTemplate->CreateSound();
      if (sound == nullptr) {
        // Without a sound the template is not stored in the row, so the destructor would not
        // release it; it has to be given back here.
        soundTemplate->Release();
        continue;
      }
      sound->SetGroup(audio_events::kWorldGroup);
      // A reach of 300 gives 180 to 450. PlayAt refuses at 300 already, so an event at the edge of
      // its reach starts before the far end of the attenuation range.
      sound->SetMinMaxDistance(audio_events::kMinDistanceFactor * row.reach,
                               audio_events::kMaxDistanceFactor * row.reach);
      // Both lists grow together, so a file that is missing leaves no gap and the size of sounds
      // is the number of usable variants.
      m_rows[static_cast<size_t>(index)].templates.push_back(soundTemplate);
      m_rows[static_cast<size_t>(index)].sounds.push_back(sound);
    }
  }
}

CAudioEvents::~CAudioEvents() {
  // Sounds hold their templates by plain pointer: they go first.
  for (CRow& row : m_rows) {
    for (CSndSound* sound : row.sounds) ReleaseSoundObject(sound);
    for (CSndSoundTemplate* soundTemplate : row.templates) soundTemplate->Release();
  }
}

bool CAudioEvents::PlayAt(int32_t row, const CMatVector3& position) {
  if (!audio_events::IsRow(row)) return false;
  // A listener exactly at the reach hears nothing: for a row of 300, a distance of 299 passes and
  // 300 does not.
  if ((m_listenerPosition - position).Length() >= audio_events::kRows[row].reach) return false;
  const std::vector<CSndSound*>& sounds = m_rows[static_cast<size_t>(row)].sounds;
  // Must precede the random choice, which would otherwise divide by zero for a row whose files are
  // missing.
  if (sounds.empty()) return false;
  CSndSound* sound = sounds[static_cast<size_t>(BaseRand()) % sounds.size()];
  // There is one sound object per variant, so playing it again would disturb the one still heard,
  // and moving it would drag that sound to the new place.
  if (sound->IsPlaying()) return false;
  // Placed before it starts, so that it does not begin at the position of its previous event.
  sound->SetPosition(position);
  sound->Play(false, true, 0);
  return true;
}

void CAudioEvents::StopAll() {
  for (CRow& row : m_rows) {
    for (CSndSound* sound : row.sounds) sound->Stop(0);
  }
}

size_t CAudioEvents::GetVariantCount(int32_t row) const {
  return audio_events::IsRow(row) ? m_rows[static_cast<size_t>(row)].sounds.size() : 0;
}

}  // namespace Game::KS
