#pragma once

#include <cstdint>

#include "code_shared/base/referenceable.h"
#include "code_shared/sound/channel_owner.h"

// A sound streamed from a file or a memory block (music, ambient loops);
// plays in group 3. Released through ReleaseReference.
class CSndStream : public CBaseReferenceable, public CSndChannelOwner {
 public:
  CSndStream() : CBaseReferenceable(1) {}

  virtual bool Play(bool /*loop*/) { return false; }
  virtual void Stop() {}
  virtual bool IsPlaying() { return false; }
  virtual void SetVolume(float) {}
  virtual float GetVolume() { return 0.0f; }
  // Seconds.
  virtual float GetTime(bool /*buffered*/) { return 0.0f; }
  virtual float GetLength() { return 0.0f; }
  virtual void Reserved8() {}
  virtual void Reserved9(int32_t) {}
};
