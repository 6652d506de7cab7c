#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/sound/stream.h"
#include "platform/fmodex/fmod.h"

class CSndMainFMODEx;
class CSndWaveFile;

// A stream of the mixer (music files, ambient loops held in memory); plays
// in group 3.
class CSndStreamFMODEx final : public CSndStream {
 public:
  // copy false: the block is used in place and must outlive the stream.
  CSndStreamFMODEx(CSndMainFMODEx* main, const void* data, uint32_t size, bool copy);
  // The path is read through the file system.
  CSndStreamFMODEx(CSndMainFMODEx* main, const std::string& path);
  ~CSndStreamFMODEx() override;

  void ReleaseChannel() override { m_channel = nullptr; }
  bool Play(bool loop) override;
  void Stop() override;
  bool IsPlaying() override;
  void SetVolume(float volume) override;
  float GetVolume() override { return m_volume; }
  float GetTime(bool buffered) override;
  float GetLength() override;

  FMOD::Sound* GetSound() const { return m_sound; }
  FMOD::Channel* GetChannel() const { return m_channel; }

  static FMOD_RESULT StreamEnd(FMOD::Channel* channel, int32_t type, void*, void*);

 private:
  FMOD::System* m_system;
  CSndMainFMODEx* m_main;
  // A WAV stream reads its file as it plays; the reader lives as long as
  // the sound (released first, in the destructor).
  std::unique_ptr<CSndWaveFile> m_wave;
  FMOD::Sound* m_sound = nullptr;
  FMOD::Channel* m_channel = nullptr;
  bool m_loop = false;
  float m_volume = 1.0f;
};
