#pragma once

#include <cstdint>
#include <string>

#include "code_shared/sound/sound_template.h"
#include "platform/fmodex/fmod.h"

class CSndMainFMODEx;

// Loaded sound data in the mixer; counts the channels its sounds hold so
// that one sound cannot take every channel.
class CSndSoundTemplateFMODEx final : public CSndSoundTemplate {
 public:
  // bankOwned: a sub-sound of a preloaded bank, never released here.
  CSndSoundTemplateFMODEx(CSndMainFMODEx* main, FMOD::Sound* sound, std::string fileName, int32_t maxChannels,
                          bool is3D, bool bankOwned, int32_t extra);
  ~CSndSoundTemplateFMODEx() override;

  CSndSound* CreateSound() override;
  int32_t GetSampleRate() const override { return m_sampleRate; }
  float GetLength() const override { return m_length; }
  void Unregister() override;
  uint32_t GetLengthInSamples() const;
  float GetDefaultFrequency() const { return m_defaultFrequency; }

  // A paused channel in the template's group, or null when the limit is
  // reached or the mixer has none free.
  FMOD::Channel* AcquireChannel();
  // A channel of this template has ended.
  void ChannelReleased() { --m_playing; }

  CSndMainFMODEx* GetMain() const { return m_main; }
  int32_t GetPlaying() const { return m_playing; }
  int32_t GetMaxChannels() const { return m_maxChannels; }
  const std::string& GetFileName() const { return m_fileName; }
  bool IsBankOwned() const { return m_bankOwned; }
  int32_t GetExtra() const { return m_extra; }

 private:
  CSndMainFMODEx* m_main;
  FMOD::Sound* m_sound;
  std::string m_fileName;
  int32_t m_maxChannels;
  int32_t m_playing = 0;
  int32_t m_sampleRate = 0;
  float m_defaultFrequency = 0.0f;
  float m_length = 0.0f;
  bool m_bankOwned;
  int32_t m_extra;
};
