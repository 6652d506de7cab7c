/*
 * Plays several streams back to back by joining them as sub-sounds of one FMOD stream, m_sentence.
 * The constructor picks the streams that fit together, builds the sentence and reserves a paused
 * channel, which Play starts or replaces. A null m_channel means that nothing can be controlled at
 * the moment: setters then only store their values and Play applies them later. Index i in
 * m_streams is also sub-sound i of the sentence, and the two have to change together.
 */
#include "code_shared/sound/playlist_fmodex.h"

#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/stream_fmodex.h"

namespace playlist_fmodex {

constexpr FMOD_MODE kSentence2D = 0x44A;
constexpr FMOD_MODE kSentence3D = 0x452;

FMOD::Sound* SoundOf(CSndStream* stream) {
  // Every stream this back end makes is one of ours.
  auto* ours = static_cast<CSndStreamFMODEx*>(stream);
  return ours != nullptr ? ours->GetSound() : nullptr;
}

}  // namespace playlist_fmodex

// The first stream sets the format, and later ones that differ or have no sound are left out, so
// indices can shift. Given A at 44100 Hz, B at 22050 Hz and C at 44100 Hz, otherwise alike, the
// list holds A and C, with C at index 1. An empty list makes no sentence.
CSndPlaylistFMODEx::CSndPlaylistFMODEx(CSndMainFMODEx* main, const std::vector<CSndStream*>& streams, bool is3D)
    : m_system(main->GetSystem()), m_main(main), m_is3D(is3D) {
  if (streams.empty()) return;
  FMOD::Sound* first = playlist_fmodex::SoundOf(streams[0]);
  FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
  int32_t channels = 0;
  float frequency = 0.0f;
  if (first != nullptr) {
    first->getFormat(nullptr, &format, &channels, nullptr);
    first->getDefaults(&frequency, nullptr);
  }
  m_streams.push_back(streams[0]);
  for (size_t i = 1; i < streams.size(); ++i) {
    FMOD::Sound* sound = playlist_fmodex::SoundOf(streams[i]);
    if (sound == nullptr) continue;
    FMOD_SOUND_FORMAT otherFormat = FMOD_SOUND_FORMAT_NONE;
    int32_t otherChannels = 0;
    float otherFrequency = 0.0f;
    sound->getFormat(nullptr, &otherFormat, &otherChannels, nullptr);
    sound->getDefaults(&otherFrequency, nullptr);
    // All three must match exactly, because the sentence is created with a single format, channel
    // count and frequency.
    if (otherFormat == format && otherChannels == channels && otherFrequency == frequency)
      m_streams.push_back(streams[i]);
  }
  // Counted only after the selection, so ReleaseStreams gives back exactly the references taken
  // here.
  for (CSndStream* stream : m_streams) {
    if (stream != nullptr) stream->AddReference();
  }
  FMOD_CREATESOUNDEXINFO info;
  info.cbsize = sizeof(info);
  info.numchannels = channels;
  info.defaultfrequency = static_cast<int32_t>(frequency);
  info.format = format;
  info.numsubsounds = static_cast<int32_t>(m_streams.size());
  m_system->createStream(nullptr, is3D ? playlist_fmodex::kSentence3D : playlist_fmodex::kSentence2D, &info,
                         &m_sentence);
  m_order.resize(m_streams.size());
  for (size_t i = 0; i < m_order.size(); ++i) m_order[i] = static_cast<int32_t>(i);
  // Success is judged by the pointer, not the result code. The streams stay referenced without a
  // sentence, until ReleaseStreams.
  if (m_sentence == nullptr) return;
  // The slots are filled before the sentence puts them in playing order.
  for (size_t i = 0; i < m_streams.size(); ++i) {
    m_sentence->setSubSound(static_cast<int32_t>(i), playlist_fmodex::SoundOf(m_streams[i]));
  }
  m_sentence->setSubSoundSentence(m_order.data(), static_cast<int32_t>(m_order.size()));
  // Started paused, so the channel is reserved but silent until Play.
  if (m_system->playSound(FMOD_CHANNEL_FREE, m_sentence, true, &m_channel) == FMOD_OK) {
    m_channel->setChannelGroup(m_main->GetChannelGroup(m_group));
    // ChannelEnd is static and finds its playlist through this pointer.
    m_channel->setUserData(this);
  } else {
    m_channel = nullptr;
  }
}

CSndPlaylistFMODEx::~CSndPlaylistFMODEx() { CSndPlaylistFMODEx::ReleaseStreams(); }

FMOD_RESULT CSndPlaylistFMODEx::ChannelEnd(FMOD::Channel* channel, int32_t type, void*, void*) {
  if (type != FMOD_CHANNEL_CALLBACKTYPE_END) return FMOD_OK;
  void* data = nullptr;
  channel->getUserData(&data);
  // The pointer was stored as a CSndPlaylistFMODEx, so it must be cast back to that type first;
  // with several base classes, going straight to CSndChannelOwner could give a wrong address.
  if (data != nullptr) static_cast<CSndChannelOwner*>(static_cast<CSndPlaylistFMODEx*>(data))->ReleaseChannel();
  return FMOD_OK;
}

float CSndPlaylistFMODEx::PositionSeconds(FMOD_TIMEUNIT unit, bool buffered) {
  if (m_channel == nullptr) return -1.0f;
  uint32_t position = 0;
  m_channel->getPosition(&position, unit | (buffered ? FMOD_TIMEUNIT_BUFFERED : 0));
  // Expects a unit in milliseconds: 2500 becomes 2.5 seconds.
  return static_cast<float>(position) * 0.001f;
}

int32_t CSndPlaylistFMODEx::GetCurrentIndex(bool buffered) {
  if (m_channel == nullptr) return -1;
  uint32_t index = 0;
  m_channel->getPosition(&index, FMOD_TIMEUNIT_SENTENCE_SUBSOUND | (buffered ? FMOD_TIMEUNIT_BUFFERED : 0));
  return static_cast<int32_t>(index);
}

float CSndPlaylistFMODEx::GetTime(bool buffered) { return PositionSeconds(FMOD_TIMEUNIT_MS, buffered); }

float CSndPlaylistFMODEx::GetEntryTime(bool buffered) { return PositionSeconds(FMOD_TIMEUNIT_SENTENCE_MS, buffered); }

bool CSndPlaylistFMODEx::SetStream(uint32_t index, CSndStream* stream) {
  // Only existing slots can be replaced; the list never grows here. Unlike the constructor, this
  // doesn't compare formats.
  if (index >= m_streams.size()) return false;
  // The new reference first, so that setting the stream already held keeps it alive.
  if (stream != nullptr) stream->AddReference();
  if (m_streams[index] != nullptr) m_streams[index]->ReleaseReference();
  m_streams[index] = stream;
  if (m_sentence != nullptr) m_sentence->setSubSound(static_cast<int32_t>(index), playlist_fmodex::SoundOf(stream));
  return true;
}

// An order may repeat or leave out entries: {0, 0, 1} plays the first stream twice and then the
// second. Without a sentence the old order is kept.
bool CSndPlaylistFMODEx::SetOrder(const std::vector<int32_t>& order) {
  if (m_sentence == nullptr) return false;
  m_order = order;
  m_sentence->setSubSoundSentence(m_order.data(), static_cast<int32_t>(m_order.size()));
  return true;
}

bool CSndPlaylistFMODEx::Play(bool loop) {
  m_loop = loop;
  bool playing = false;
  // A paused channel still counts as playing, so the one reserved at construction or left by Pause
  // is reused.
  if (m_channel != nullptr) m_channel->isPlaying(&playing);
  if (m_channel != nullptr && !playing) {
    // Ended in the mixer, the end not yet delivered by Update: deliver it now
    // (the end hook forgets the channel), so that the replay takes a fresh one.
    m_channel->stop();
    ReleaseChannel();
  }
  if (m_channel != nullptr) {
    // Play starts from the beginning even after Pause(false), so it doesn't resume.
    m_channel->setPosition(0, FMOD_TIMEUNIT_MS);
    m_channel->setPaused(true);
  } else if (m_sentence != nullptr && m_system->playSound(FMOD_CHANNEL_FREE, m_sentence, true, &m_channel) == FMOD_OK) {
    m_channel->setChannelGroup(m_main->GetChannelGroup(m_group));
    m_channel->setUserData(this);
  } else {
    m_channel = nullptr;
  }
  if (m_channel == nullptr) return false;
  // Also on the channel taken at construction: without the hook its end
  // would leave us holding a channel the mixer hands to someone else.
  m_channel->setCallback(ChannelEnd);
  m_channel->setMode(FMOD_3D_LINEARROLLOFF | (loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
  // A fresh channel knows nothing of earlier SetVolume calls, so the stored value is applied on
  // each Play.
  m_channel->setVolume(m_volume);
  m_channel->setPaused(false);
  if (m_is3D) {
    const FMOD_VECTOR position{m_position.x, m_position.y, m_position.z};
    m_channel->set3DAttributes(&position, nullptr);
    m_channel->set3DMinMaxDistance(m_minDistance, m_maxDistance);
    // Doppler is switched off, so movement doesn't bend the pitch; no velocity is passed either.
    m_channel->set3DDopplerLevel(0.0f);
  }
  return true;
}

void CSndPlaylistFMODEx::Stop() {
  if (m_channel != nullptr) m_channel->stop();
  // Cleared by hand because a channel that was reserved but never played has no end hook to do it.
  m_channel = nullptr;
}

void CSndPlaylistFMODEx::Pause(bool rewind) {
  if (m_channel == nullptr) return;
  // The channel is kept, so it stays taken while paused.
  m_channel->setPaused(true);
  if (rewind) m_channel->setPosition(0, FMOD_TIMEUNIT_MS);
}

void CSndPlaylistFMODEx::SetVolume(float volume) {
  m_volume = volume;
  if (m_channel != nullptr) m_channel->setVolume(volume);
}

// The order matters: playback stops, the sub-sounds are detached so that releasing the sentence
// doesn't take the streams' sounds with it, and only then are the references given back, as the
// last one may destroy a stream. A second call finds nothing left to do.
void CSndPlaylistFMODEx::ReleaseStreams() {
  CSndPlaylistFMODEx::Stop();
  if (m_sentence != nullptr) {
    for (size_t i = 0; i < m_streams.size(); ++i) m_sentence->setSubSound(static_cast<int32_t>(i), nullptr);
    m_sentence->release();
    m_sentence = nullptr;
  }
  for (CSndStream* stream : m_streams) {
    if (stream != nullptr) stream->ReleaseReference();
  }
  m_streams.clear();
}

// SetPosition has stored the value already, so without a channel nothing is lost; Play passes it
// on.
void CSndPlaylistFMODEx::ApplyPosition() {
  if (m_channel == nullptr || !m_is3D) return;
  const FMOD_VECTOR position{m_position.x, m_position.y, m_position.z};
  m_channel->set3DAttributes(&position, nullptr);
}

void CSndPlaylistFMODEx::ApplyGroup() {
  // Without a channel the group waits in m_group and is used when Play takes a new one.
  if (m_channel != nullptr) m_channel->setChannelGroup(m_main->GetChannelGroup(m_group));
}

void CSndPlaylistFMODEx::ApplyMinMaxDistance() {
  if (m_channel != nullptr && m_is3D) m_channel->set3DMinMaxDistance(m_minDistance, m_maxDistance);
}
