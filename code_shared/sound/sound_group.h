#pragma once

#include <cstdint>

// Volume, pitch and mute applied to every sound, stream and playlist routed
// into one of the eight groups (0 2D sounds, 1 3D sounds, 2 ambient channels,
// 3 music, 4 voices, 5 to 7 unused).
class CSndSoundGroup {
 public:
  static constexpr int32_t kCount = 8;

  virtual void SetPitch(float pitch) = 0;
  virtual void SetVolume(float volume) = 0;
  virtual void SetMute(bool mute) = 0;
  virtual ~CSndSoundGroup() = default;
};

// What back ends without groups hand out for every index: ignores everything.
class CSndSoundGroupNull final : public CSndSoundGroup {
 public:
  void SetPitch(float) override {}
  void SetVolume(float) override {}
  void SetMute(bool) override {}
};
