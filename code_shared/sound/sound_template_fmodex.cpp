/*
 * Wraps one loaded mixer sound, reads its length and frequency once, and starts channels on it for
 * the sounds it creates. AcquireChannel raises the playing count and the sounds lower it through
 * ChannelReleased, so the two must stay in balance.
 */
#include "code_shared/sound/sound_template_fmodex.h"

#include <new>

#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/sound_fmodex.h"

CSndSoundTemplateFMODEx::CSndSoundTemplateFMODEx(CSndMainFMODEx* main, FMOD::Sound* sound, std::string fileName,
                                                 int32_t maxChannels, bool is3D, bool bankOwned, int32_t extra)
    : CSndSoundTemplate(is3D), m_main(main), m_sound(sound), m_fileName(std::move(fileName)),
      m_maxChannels(maxChannels), m_bankOwned(bankOwned), m_extra(extra) {
  // Without mixer data, length and rate stay 0 and AcquireChannel gives null.
  if (m_sound == nullptr) return;
  uint32_t milliseconds = 0;
  m_sound->getLength(&milliseconds, FMOD_TIMEUNIT_MS);
  m_length = static_cast<float>(milliseconds) * 0.001f;
  m_sound->getDefaults(&m_defaultFrequency, nullptr);
  m_sampleRate = static_cast<int32_t>(m_defaultFrequency);
}

CSndSoundTemplateFMODEx::~CSndSoundTemplateFMODEx() {
  if (m_sound != nullptr && !m_bankOwned) m_sound->release();
}

CSndSound* CSndSoundTemplateFMODEx::CreateSound() { return new CSndSoundFMODEx(this); }

void CSndSoundTemplateFMODEx::Unregister() { m_main->RemoveTemplate(this); }

uint32_t CSndSoundTemplateFMODEx::GetLengthInSamples() const {
  uint32_t samples = 0;
  if (m_sound != nullptr) m_sound->getLength(&samples, FMOD_TIMEUNIT_PCM);
  return samples;
}

FMOD::Channel* CSndSoundTemplateFMODEx::AcquireChannel() {
  // With a limit of 2, a third request gets null until one of the two channels ends; one in
  // delayed stop still counts.
  if (m_playing >= m_maxChannels || m_sound == nullptr) return nullptr;
  FMOD::Channel* channel = nullptr;
  if (m_main->GetSystem()->playSound(FMOD_CHANNEL_FREE, m_sound, true, &channel) != FMOD_OK || channel == nullptr) {
    return nullptr;
  }
  channel->setChannelGroup(m_main->GetChannelGroup(Is3D() ? 1 : 0));
  // Counted only after playSound has succeeded, so a failed start needs no undoing.
  ++m_playing;
  return channel;
}
