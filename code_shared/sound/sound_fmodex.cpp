/*
 * Plays one instance of a template on a mixer channel borrowed from the template's limited count.
 * Play gets the channel paused, writes the stored volume, pitch, group and position into it and
 * lets it run; the Apply methods write the same values while it plays. The channel goes back
 * through the end callback, which finds the sound by the user data set in Play. The template is
 * used even in the destructor, so it must outlive the sound.
 */
#include "code_shared/sound/sound_fmodex.h"

#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/sound_template_fmodex.h"

namespace sound_fmodex {

FMOD_VECTOR ToVector(const CMatVector3& v) { return FMOD_VECTOR{v.x, v.y, v.z}; }

}  // namespace sound_fmodex

CSndSoundFMODEx::CSndSoundFMODEx(CSndSoundTemplateFMODEx* soundTemplate) : CSndSound(soundTemplate) {}

CSndSoundFMODEx::~CSndSoundFMODEx() {
  // Stopping runs ChannelEnd while the object is still whole, and that lowers the template's
  // count.
  if (m_channel != nullptr) m_channel->stop();
  m_channel = nullptr;
  if (m_stopping != nullptr) {
    // It plays on to its end clock, but must no longer call back into us.
    m_stopping->setCallback(nullptr);
    m_stopping->setUserData(nullptr);
    // With the callback gone, nothing else would lower the count for this channel.
    Template()->ChannelReleased();
    m_stopping = nullptr;
  }
}

CSndSoundTemplateFMODEx* CSndSoundFMODEx::Template() const { return static_cast<CSndSoundTemplateFMODEx*>(m_template); }

FMOD_RESULT CSndSoundFMODEx::ChannelEnd(FMOD::Channel* channel, int32_t type, void*, void*) {
  if (type != FMOD_CHANNEL_CALLBACKTYPE_END) return FMOD_OK;
  void* data = nullptr;
  channel->getUserData(&data);
  auto* sound = static_cast<CSndSoundFMODEx*>(data);
  if (sound == nullptr) return FMOD_OK;
  // A channel in delayed stop and a newly started one can exist at once, so the handle decides
  // which of the two has ended.
  if (channel == sound->m_stopping) {
    sound->m_stopping = nullptr;
    sound->Template()->ChannelReleased();
  } else {
    sound->ReleaseChannel();
  }
  return FMOD_OK;
}

void CSndSoundFMODEx::ReleaseChannel() {
  // The null check keeps the count right when the hook has already run: a second call changes
  // nothing.
  if (m_channel == nullptr) return;
  Template()->ChannelReleased();
  m_channel = nullptr;
}

bool CSndSoundFMODEx::Play(bool loop, bool linearRollOff, uint64_t startClock) {
  CSndSoundTemplateFMODEx* soundTemplate = Template();
  m_loop = loop;
  if (m_channel != nullptr && !IsPlaying()) {
    // Ended in the mixer, the end not yet delivered by Update: deliver it now
    // (the end hook forgets the channel), so that the replay takes a fresh one.
    m_channel->stop();
    ReleaseChannel();
  }
  // Still playing: the same channel is rewound and reused, so the template's count stays as it is.
  if (m_channel != nullptr) {
    m_channel->setPosition(0, FMOD_TIMEUNIT_MS);
    m_channel->setPaused(true);
  } else {
    m_channel = soundTemplate->AcquireChannel();
    if (m_channel != nullptr) {
      m_channel->setUserData(this);
      m_channel->setCallback(ChannelEnd);
    }
  }
  if (m_channel == nullptr) return false;
  m_channel->setChannelGroup(soundTemplate->GetMain()->GetChannelGroup(m_group));
  m_channel->setMode((linearRollOff ? FMOD_3D_LINEARROLLOFF : 0) | (loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
  m_channel->setVolume(m_volume);
  // A pitch of 1.5 on 44100 Hz data gives 66150 Hz.
  m_channel->setFrequency(soundTemplate->GetDefaultFrequency() * m_pitch);
  // The mixer takes the 64-bit clock as two halves: 0x100000002 goes in as high 1 and low 2.
  if (startClock != 0) {
    m_channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<uint32_t>(startClock >> 32),
                        static_cast<uint32_t>(startClock));
  }
  if (soundTemplate->Is3D()) {
    const FMOD_VECTOR position = sound_fmodex::ToVector(m_position);
    m_channel->set3DAttributes(&position, nullptr);
    m_channel->set3DMinMaxDistance(m_minDistance, m_maxDistance);
    m_channel->set3DDopplerLevel(m_dopplerLevel);
  }
  // Unpaused last, so that nothing is heard before the settings are in place.
  m_channel->setPaused(false);
  return true;
}

void CSndSoundFMODEx::Stop(uint64_t stopClock) {
  if (m_channel == nullptr) return;
  if (stopClock != 0) {
    m_channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, static_cast<uint32_t>(stopClock >> 32),
                        static_cast<uint32_t>(stopClock));
    // Kept aside so that its end still gives the channel back to the
    // template's count.
    if (m_stopping != nullptr) {
      // Only one delayed stop is tracked; cutting the older one short runs its hook, which gives
      // its channel back before the slot is reused.
      m_stopping->stop();
    }
    m_stopping = m_channel;
    m_channel = nullptr;
    return;
  }
  m_channel->stop();
  m_channel = nullptr;
}

bool CSndSoundFMODEx::IsPlaying() {
  bool playing = false;
  if (m_channel != nullptr) m_channel->isPlaying(&playing);
  return playing;
}

float CSndSoundFMODEx::GetTime() {
  if (m_channel == nullptr) return 0.0f;
  uint32_t position = 0;
  float frequency = 0.0f;
  m_channel->getPosition(&position, FMOD_TIMEUNIT_PCM | FMOD_TIMEUNIT_BUFFERED);
  m_channel->getFrequency(&frequency);
  // Pitch is part of the channel frequency: at pitch 2, 88200 samples of 44100 Hz data count as 1
  // second.
  return frequency > 0.0f ? static_cast<float>(position) / frequency : 0.0f;
}

uint64_t CSndSoundFMODEx::GetStartClock() {
  uint32_t high = 0, low = 0;
  if (m_channel != nullptr) m_channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
  return (static_cast<uint64_t>(high) << 32) | low;
}

uint64_t CSndSoundFMODEx::GetEndClock() {
  if (m_channel == nullptr) return 0;
  float frequency = 0.0f;
  m_channel->getFrequency(&frequency);
  const uint64_t rate = static_cast<uint64_t>(Template()->GetMain()->GetSampleRate());
  const uint64_t channelFrequency = static_cast<uint64_t>(frequency);
  // A channel at frequency 0 never ends; answer the start clock.
  if (channelFrequency == 0) return GetStartClock();
  // Converts the length from channel samples to output samples, multiplying first in 64 bits:
  // 44100 samples at 22050 Hz on a 48000 Hz mixer end 96000 ticks after the start.
  return GetStartClock() + static_cast<uint64_t>(Template()->GetLengthInSamples()) * rate / channelFrequency;
}

void CSndSoundFMODEx::ApplyVolume() {
  if (m_channel != nullptr) m_channel->setVolume(m_volume);
}

void CSndSoundFMODEx::ApplyPitch() {
  if (m_channel != nullptr) m_channel->setFrequency(Template()->GetDefaultFrequency() * m_pitch);
}

void CSndSoundFMODEx::SetDopplerLevel(float level) {
  if (m_channel != nullptr) m_channel->set3DDopplerLevel(level);
}

void CSndSoundFMODEx::ApplyMinMaxDistance() {
  if (m_channel != nullptr) m_channel->set3DMinMaxDistance(m_minDistance, m_maxDistance);
}

void CSndSoundFMODEx::ApplyPosition() {
  if (m_channel == nullptr) return;
  const FMOD_VECTOR position = sound_fmodex::ToVector(m_position);
  m_channel->set3DAttributes(&position, nullptr);
}

void CSndSoundFMODEx::ApplyGroup() {
  if (m_channel != nullptr) m_channel->setChannelGroup(Template()->GetMain()->GetChannelGroup(m_group));
}
