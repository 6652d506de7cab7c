#pragma once
// One skeletal animation as stored in an animation file: tracks, each a run
// of keys animating one channel (0 position, 1 rotation) of one bone, with
// the key times and the 32-byte key values (value, then tangent) in their own
// packed arrays so that key searches touch only the times. Loaded whole and
// afterwards only read, by the curve players and the playback.

#include <cstdint>
#include <string>
#include <string_view>

#include "code_shared/display/array.h"

class CBaseStreamIn;

struct CAniTrack {
  uint32_t firstKey = 0;
  uint32_t keyCount = 0;
  uint32_t channel = 0;
  uint32_t boneHash = 0;
};
static_assert(sizeof(CAniTrack) == 16);

struct CAniKeyValue {
  float value[4];
  float tangent[4];
};
static_assert(sizeof(CAniKeyValue) == 32);

class CAniAnimation {
 public:
  static constexpr uint32_t kTimeClamp = 0;
  static constexpr uint32_t kTimeWrap = 1;

  // Empty: no tracks, no keys, length 0.
  CAniAnimation() = default;
  // Reads the file through the file system, which reports a missing file.
  // A file that does not hold a whole, consistent animation leaves the
  // animation empty; IsLoaded and GetError tell.
  explicit CAniAnimation(std::string_view fileName);

  // The whole file: tracks and keys, then the length and the time mode. On
  // failure the animation is empty and GetError names the fault.
  bool Read(CBaseStreamIn& stream);
  // Tracks and keys only. Every track must lie within the keys and drive
  // channel 0 or 1; otherwise nothing is kept and the answer is false.
  bool ReadKeys(CBaseStreamIn& stream);

  // Key number within the track of the last key at or before `time`, or -1.
  int32_t SearchKey(float time, uint32_t track) const;
  // The same answer, first trying the three keys from `hint` on.
  int32_t FindKey(float time, uint32_t track, int32_t hint) const;

  uint32_t GetTimeMode() const { return m_timeMode; }
  uint32_t GetTrackCount() const { return m_trackCount; }
  float GetLength() const { return m_length; }
  const CAniTrack& GetTrack(uint32_t index) const { return m_tracks[index]; }
  const float* GetKeyTimes() const { return m_keyTimes.GetData(); }
  const CAniKeyValue* GetKeyValues() const { return m_keyValues.GetData(); }
  uint32_t GetKeyCount() const { return m_keyTimes.GetCount(); }
  bool IsLoaded() const { return m_loaded; }
  const std::string& GetError() const { return m_error; }

  // For building animations in code (the content kit and tests).
  void SetTimeMode(uint32_t mode) { m_timeMode = mode; }
  void SetLength(float length) { m_length = length; }
  // Appends a track over the given keys; false when a track would be invalid.
  bool AddTrack(uint32_t channel, uint32_t boneHash, const float* times, const CAniKeyValue* values, uint32_t count);

 private:
  void Empty();
  bool Fail(const char* message);

  uint32_t m_timeMode = 0;
  uint32_t m_trackCount = 0;
  float m_length = 0.0f;
  CDspArray<CAniTrack, true> m_tracks;
  CDspArray<float, true> m_keyTimes;
  CDspArray<CAniKeyValue, true> m_keyValues;
  bool m_loaded = false;
  std::string m_error;
};
