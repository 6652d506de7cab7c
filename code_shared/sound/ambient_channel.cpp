/*
 * Plays one ambient channel, either as a looping playlist or as single sounds with random pauses
 * between them. The constructor prepares streams only for a playlist template, and each Update
 * follows the branch that the template's flag selects. Release ends the current playback, and a
 * later Update starts a new one from the state that was kept. The channel holds a plain pointer to
 * its template, whose memory the streams read, so the template must outlive it.
 */
#include "code_shared/sound/ambient_channel.h"

#include <algorithm>
#include <utility>

#include "code_shared/sound/ambient_channel_template.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/playlist.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template.h"
#include "code_shared/sound/stream.h"

namespace SndAmbientChannel {

constexpr int32_t kAmbientGroup = 2;

}  // namespace SndAmbientChannel

CSndAmbientChannel::CSndAmbientChannel(const CSndAmbientChannelTemplate* channelTemplate)
    : m_template(channelTemplate) {
  const uint8_t mode = m_template->GetSelectionMode();
  // This counter is never advanced in keep-one mode, so ChooseEntry returns the same entry each
  // time: 500 with three entries always gives index 2.
  if (mode == CSndAmbientChannelTemplate::kSelectKeepOne) m_counter = SndRand() % 1000;
  if (!m_template->IsPlaylist()) return;
  CSndMain* main = CSndMain::Instance;
  if (main == nullptr) return;

  // The streams play the template's blocks in place. A stream the back end
  // cannot make is left out of the loop.
  auto addStream = [&](const CSndAmbientSoundEntry& entry) {
    if (entry.memory.empty()) return;
    CSndStream* stream =
        main->CreateStreamFromMemory(entry.memory.data(), static_cast<uint32_t>(entry.memory.size()), false);
    if (stream != nullptr) m_streams.push_back(stream);
  };
  if (mode == CSndAmbientChannelTemplate::kSelectKeepOne) {
    if (const CSndAmbientSoundEntry* entry = m_template->ChooseEntry(m_counter)) addStream(*entry);
    return;
  }
  for (const CSndAmbientSoundEntry& entry : m_template->GetEntries()) addStream(entry);
  // Both random modes shuffle the loop once, by sorting on random keys; the weights play no part
  // here. In-turn mode keeps the order of the entries.
  if (mode == CSndAmbientChannelTemplate::kSelectWeighted || mode == CSndAmbientChannelTemplate::kSelectUniform) {
    std::vector<std::pair<uint32_t, CSndStream*>> keyed;
    keyed.reserve(m_streams.size());
    for (CSndStream* stream : m_streams) keyed.emplace_back(SndRand(), stream);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) m_streams[i] = keyed[i].second;
  }
}

CSndAmbientChannel::~CSndAmbientChannel() {
  // Playback ends before the streams it uses lose this channel's references.
  Release();
  for (CSndStream* stream : m_streams) stream->ReleaseReference();
}

void CSndAmbientChannel::Release() {
  if (m_sound != nullptr) {
    m_sound->Stop(0);
    m_sound->ReleaseReference();
    m_sound = nullptr;
  }
  if (m_playlist != nullptr) {
    m_playlist->Stop();
    m_playlist->ReleaseReference();
    m_playlist = nullptr;
  }
}

void CSndAmbientChannel::Update(float dt, const CMatVector3& centre, float radius, float scale) {
  if (m_template->IsPlaylist()) {
    UpdatePlaylist(centre, radius, scale);
  } else {
    UpdateOneShot(dt, centre, radius, scale);
  }
}

void CSndAmbientChannel::UpdatePlaylist(const CMatVector3& centre, float radius, float scale) {
  // Place, volume and distances are set once, when the playlist is made. After a Release the next
  // Update makes another at a new random place; a failed creation is tried again on the next
  // Update.
  if (m_playlist != nullptr) return;
  CSndMain* main = CSndMain::Instance;
  if (main == nullptr) return;
  m_playlist = main->CreatePlaylist(m_streams, true);
  if (m_playlist == nullptr) return;
  const CMatVector3 position = m_template->RandomPosition(centre, radius);
  m_playlist->SetGroup(SndAmbientChannel::kAmbientGroup);
  m_playlist->SetPosition(position);
  m_playlist->SetVolume(m_template->GetVolume());
  m_playlist->SetMinMaxDistance(m_template->GetMinDistance() * scale, m_template->GetMaxDistance() * scale);
  m_playlist->Play(true);
}

void CSndAmbientChannel::UpdateOneShot(float dt, const CMatVector3& centre, float radius, float scale) {
  // The timer waits while a sound plays.
  if (m_sound != nullptr && m_sound->IsPlaying()) return;
  // The timer starts at 0, so the first Update with a positive dt already plays a sound.
  m_timer -= dt;
  if (m_timer >= 0.0f) return;
  const float low = m_template->GetIntervalMin();
  // Drawn before a sound is chosen, so a failed choice also waits a full interval. An interval of
  // 2 to 6 with a draw of 0.5 gives 4 seconds.
  m_timer = low + (m_template->GetIntervalMax() - low) * SndRandomUnit();
  const CMatVector3 position = m_template->RandomPosition(centre, radius);

  const uint8_t mode = m_template->GetSelectionMode();
  // Keep-one mode replays its sound object; the other modes pick a new one each time. If no entry
  // is found, the previous sound is kept and played again at the new place.
  if (m_sound == nullptr || mode != CSndAmbientChannelTemplate::kSelectKeepOne) {
    const CSndAmbientSoundEntry* entry = m_template->ChooseEntry(m_counter);
    if (entry != nullptr && entry->soundTemplate != nullptr) {
      // No Stop is needed, because the check at the top has returned if this sound was still
      // playing.
      if (m_sound != nullptr) m_sound->ReleaseReference();
      m_sound = entry->soundTemplate->CreateSound();
    }
    if (mode == CSndAmbientChannelTemplate::kSelectInTurn) ++m_counter;
  }
  if (m_sound == nullptr) return;
  m_sound->SetGroup(SndAmbientChannel::kAmbientGroup);
  m_sound->SetPosition(position);
  m_sound->SetVolume(m_template->GetVolume());
  m_sound->SetMinMaxDistance(m_template->GetMinDistance() * scale, m_template->GetMaxDistance() * scale);
  // A refused play (template at its channel limit) waits for the next interval.
  m_sound->Play(false, true, 0);
}
