#pragma once

// Inside the mixer: where a streamed sound's frames come from.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fmodex/fmod.h"

// Frames decoded as asked. Read may deliver fewer than asked only at the end.
class FmodStreamSource {
 public:
  virtual ~FmodStreamSource();
  // Next Read starts at `frame`.
  virtual bool Seek(uint32_t frame) = 0;
  // Interleaved float frames; 0 at the end or on a failure.
  virtual uint32_t Read(float* out, uint32_t frames) = 0;

  int32_t channelCount = 1;
  int32_t frequency = 0;
  uint32_t frames = 0;
};

struct FmodFileHooks {
  FMOD_FILE_OPENCALLBACK open = nullptr;
  FMOD_FILE_CLOSECALLBACK close = nullptr;
  FMOD_FILE_READCALLBACK read = nullptr;
  FMOD_FILE_SEEKCALLBACK seek = nullptr;
};

uint32_t FmodBytesPerSample(FMOD_SOUND_FORMAT format);
// `count` samples of `format` to floats in −1..1.
void FmodConvertPcm(FMOD_SOUND_FORMAT format, const uint8_t* bytes, size_t count, float* out);
// copy false: the block is read in place and must outlive the source.
std::unique_ptr<FmodStreamSource> FmodOpenMp3Memory(const uint8_t* data, uint32_t size, bool copy);
// The file stays open through the hooks for the life of the source.
std::unique_ptr<FmodStreamSource> FmodOpenMp3File(const FmodFileHooks& hooks, const char* name);
// FMOD_OPENUSER with a read callback.
std::unique_ptr<FmodStreamSource> FmodOpenUser(const FMOD_CREATESOUNDEXINFO& info);
bool FmodReadWhole(FmodStreamSource& source, std::vector<float>& samples);
