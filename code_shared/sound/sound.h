#pragma once

#include <cstdint>

#include "code_shared/base/referenceable.h"
#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/vector3.h"
#include "code_shared/sound/channel_owner.h"

class CSndSoundTemplate;

// One playing instance of a template. Setters store and then call the
// matching apply slot, so that a playing channel follows at once and the
// stored state is applied again at the next Play. Released through
// ReleaseReference; the destructor of a back end stops the channel first.
class CSndSound : public CSndChannelOwner, public CBaseSmallObject<>, public CBaseReferenceable {
 public:
  explicit CSndSound(CSndSoundTemplate* soundTemplate);

  // startClock / stopClock: mixer clock in output samples, 0 = now. False
  // when no channel can be had; the sound stays idle then.
  virtual bool Play(bool loop, bool linearRollOff, uint64_t startClock) = 0;
  virtual void Stop(uint64_t stopClock) = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsLooping() { return false; }
  // Seconds played.
  virtual float GetTime() { return 0.0f; }
  virtual float GetLength();
  virtual uint64_t GetEndClock() { return 0; }
  virtual uint64_t GetStartClock() { return 0; }
  virtual void SetGroup(int32_t group) {
    m_group = group;
    ApplyGroup();
  }
  virtual void ApplyVolume() {}
  virtual void ApplyPitch() {}
  virtual void SetDopplerLevel(float) {}
  virtual void ApplyMinMaxDistance() {}
  virtual void ApplyPosition() {}
  virtual void Reserved() {}
  virtual void ApplyGroup() {}

  // Clamped to 0..1.
  void SetVolume(float volume);
  void SetPitch(float pitch) {
    m_pitch = pitch;
    ApplyPitch();
  }
  void SetPosition(const CMatVector3& position) {
    m_position = position;
    ApplyPosition();
  }
  void SetMinMaxDistance(float minimum, float maximum) {
    m_minDistance = minimum;
    m_maxDistance = maximum;
    ApplyMinMaxDistance();
  }

  float GetVolume() const { return m_volume; }
  float GetPitch() const { return m_pitch; }
  float GetDopplerLevel() const { return m_dopplerLevel; }
  float GetMinDistance() const { return m_minDistance; }
  float GetMaxDistance() const { return m_maxDistance; }
  const CMatVector3& GetPosition() const { return m_position; }
  int32_t GetGroup() const { return m_group; }
  CSndSoundTemplate* GetTemplate() const { return m_template; }

 protected:
  float m_volume = 1.0f;
  float m_pitch = 1.0f;
  float m_dopplerLevel = 0.0f;
  float m_minDistance = 1.0f;
  float m_maxDistance = 10.0f;
  CMatVector3 m_position;
  int32_t m_group = 0;
  CSndSoundTemplate* m_template;
};
