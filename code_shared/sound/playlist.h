#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/referenceable.h"
#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/vector3.h"
#include "code_shared/sound/channel_owner.h"

class CSndStream;

// A sequence of streams played as one. It holds one counted reference on
// every stream (taken at construction and by SetStream, given back by
// ReleaseStreams and the destructor). Released through ReleaseReference.
class CSndPlaylist : public CSndChannelOwner, public CBaseSmallObject<>, public CBaseReferenceable {
 public:
  CSndPlaylist() : CBaseReferenceable(1) {}

  virtual int32_t GetCurrentIndex(bool /*buffered*/) { return -1; }
  virtual bool SetStream(uint32_t /*index*/, CSndStream* /*stream*/) { return false; }
  virtual bool SetOrder(const std::vector<int32_t>& /*order*/) { return true; }
  virtual void GetOrder(std::vector<int32_t>& order) { order.clear(); }
  // Seconds into the whole sequence / into the current entry.
  virtual float GetTime(bool /*buffered*/) { return -1.0f; }
  virtual float GetEntryTime(bool /*buffered*/) { return -1.0f; }
  virtual CSndStream* GetStream(uint32_t /*index*/) { return nullptr; }
  virtual uint32_t GetCount() { return 0; }
  virtual bool Play(bool /*loop*/) { return false; }
  virtual void Stop() {}
  virtual void Pause(bool /*rewind*/) {}
  virtual void SetVolume(float) {}
  virtual float GetVolume() { return 0.0f; }
  virtual void ReleaseStreams() {}
  virtual void ApplyPosition() {}
  virtual void ApplyGroup() {}
  virtual void ApplyMinMaxDistance() {}

  void SetMinMaxDistance(float minimum, float maximum) {
    m_minDistance = minimum;
    m_maxDistance = maximum;
    ApplyMinMaxDistance();
  }
  void SetGroup(int32_t group) {
    m_group = group;
    ApplyGroup();
  }
  void SetPosition(const CMatVector3& position) {
    m_position = position;
    ApplyPosition();
  }

  const CMatVector3& GetPosition() const { return m_position; }
  int32_t GetGroup() const { return m_group; }
  float GetMinDistance() const { return m_minDistance; }
  float GetMaxDistance() const { return m_maxDistance; }

 protected:
  CMatVector3 m_position;
  int32_t m_group = 3;
  float m_minDistance = 1.0f;
  float m_maxDistance = 10.0f;
};
