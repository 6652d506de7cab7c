#pragma once

// Base of every object that holds a playback channel. The back end calls
// ReleaseChannel when the channel ends by itself or is stopped; the owner then
// forgets it and may play again on a new one.
class CSndChannelOwner {
 public:
  virtual void ReleaseChannel() = 0;
  virtual ~CSndChannelOwner() = default;
};
