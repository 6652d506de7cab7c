#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/sound/playlist.h"
#include "platform/fmodex/fmod.h"

class CSndMainFMODEx;

// Streams joined into one sentence of the mixer, so that they play back to
// back, without a gap, on one channel. Streams whose format, channel count
// or frequency differ from the first are left out.
class CSndPlaylistFMODEx final : public CSndPlaylist {
 public:
  CSndPlaylistFMODEx(CSndMainFMODEx* main, const std::vector<CSndStream*>& streams, bool is3D);
  ~CSndPlaylistFMODEx() override;

  void ReleaseChannel() override { m_channel = nullptr; }
  int32_t GetCurrentIndex(bool buffered) override;
  bool SetStream(uint32_t index, CSndStream* stream) override;
  bool SetOrder(const std::vector<int32_t>& order) override;
  void GetOrder(std::vector<int32_t>& order) override { order = m_order; }
  float GetTime(bool buffered) override;
  float GetEntryTime(bool buffered) override;
  CSndStream* GetStream(uint32_t index) override { return index < m_streams.size() ? m_streams[index] : nullptr; }
  uint32_t GetCount() override { return static_cast<uint32_t>(m_streams.size()); }
  bool Play(bool loop) override;
  void Stop() override;
  void Pause(bool rewind) override;
  void SetVolume(float volume) override;
  float GetVolume() override { return m_volume; }
  void ReleaseStreams() override;
  void ApplyPosition() override;
  void ApplyGroup() override;
  void ApplyMinMaxDistance() override;

  FMOD::Channel* GetChannel() const { return m_channel; }

  static FMOD_RESULT ChannelEnd(FMOD::Channel* channel, int32_t type, void*, void*);

 private:
  float PositionSeconds(FMOD_TIMEUNIT unit, bool buffered);

  FMOD::System* m_system;
  CSndMainFMODEx* m_main;
  FMOD::Sound* m_sentence = nullptr;
  FMOD::Channel* m_channel = nullptr;
  bool m_loop = false;
  bool m_is3D;
  float m_volume = 1.0f;
  std::vector<CSndStream*> m_streams;
  std::vector<int32_t> m_order;
};
