#pragma once

#include <cstdint>

#include "code_shared/sound/sound.h"
#include "platform/fmodex/fmod.h"

class CSndSoundTemplateFMODEx;

// One instance of a template on a mixer channel.
class CSndSoundFMODEx final : public CSndSound {
 public:
  explicit CSndSoundFMODEx(CSndSoundTemplateFMODEx* soundTemplate);
  // Stops the channel (its end is handled first).
  ~CSndSoundFMODEx() override;

  void ReleaseChannel() override;
  bool Play(bool loop, bool linearRollOff, uint64_t startClock) override;
  void Stop(uint64_t stopClock) override;
  bool IsPlaying() override;
  bool IsLooping() override { return m_loop; }
  float GetTime() override;
  uint64_t GetEndClock() override;
  uint64_t GetStartClock() override;
  void ApplyVolume() override;
  void ApplyPitch() override;
  void SetDopplerLevel(float level) override;
  void ApplyMinMaxDistance() override;
  void ApplyPosition() override;
  void ApplyGroup() override;

  FMOD::Channel* GetChannel() const { return m_channel; }

  // End hook of sound channels.
  static FMOD_RESULT ChannelEnd(FMOD::Channel* channel, int32_t type, void*, void*);

 private:
  CSndSoundTemplateFMODEx* Template() const;

  FMOD::Channel* m_channel = nullptr;
  // A channel told to stop at a later clock: it still counts against the
  // template until it ends.
  FMOD::Channel* m_stopping = nullptr;
  bool m_loop = false;
};
