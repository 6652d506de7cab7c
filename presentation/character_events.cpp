/*
 * Routes the game events of one character to the sound or to the action camera, depending on its
 * side. Characters of other sides may shout and never reach the camera; those of side 0 reach it
 * only while controlled, and the camera's answer is passed back as the reaction slot.
 */
#include "presentation/character_events.h"

#include "presentation/action_camera.h"
#include "presentation/audio_manager.h"
#include "presentation/audio_shouting.h"

namespace Game::KS {

namespace {

constexpr int32_t kFirstShoutVoice = 200;
// Event kind -> shout group, searched in this order for every event.
constexpr int32_t kShouts[][2] = {{74, 0}, {17, 1}, {1, 2}, {9, 3}, {0, 4}, {3, 5}, {73, 6}, {8, 7}, {75, 8}, {51, 9}};

}  // namespace

bool PlayEnemyShout(CAudioManager& audio, int32_t voiceId, const CMatVector3& point,
                    const std::vector<Logic::KS::CCharacterEvent>& events) {
  CAudioShouting* voice = audio.FindShouting(voiceId);
  if (voice == nullptr || voice->IsShouting()) return false;
  for (const Logic::KS::CCharacterEvent& event : events) {
    for (const auto& [kind, group] : kShouts) {
      // The order of the events decides, not that of the table, since each kind occurs in the
      // table once. A group that cannot sound does not end the search: a later event may still get
      // its shout.
      if (event.kind == kind && voice->Shout(group, point) > 0.0f) return true;
    }
  }
  return false;
}

int32_t DeliverGameEvents(const std::vector<Logic::KS::CCharacterEvent>& events, const CEventSpeaker& speaker,
                          CActionCamera& camera, CAudioManager* audio) {
  if (events.empty()) return CActionCamera::kNoSlot;
  if (speaker.side != 0) {
    if (speaker.voiceId >= kFirstShoutVoice && audio != nullptr)
      PlayEnemyShout(*audio, speaker.voiceId, speaker.position, events);
    return CActionCamera::kNoSlot;
  }
  if (!speaker.controlled) return CActionCamera::kNoSlot;
  std::vector<CGameEvent> queued;
  queued.reserve(events.size());
  for (const Logic::KS::CCharacterEvent& event : events) queued.push_back({event.kind, event.position});
  return camera.QueueEvents(queued);
}

}  // namespace Game::KS
