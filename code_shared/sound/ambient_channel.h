#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"

class CSndAmbientChannelTemplate;
class CSndPlaylist;
class CSndSound;
class CSndStream;

// The per-instance state of one ambient channel: in one-shot mode the sound
// last started, a wait timer and a turn counter; in playlist mode an endless
// loop of streams made when the instance comes into range.
class CSndAmbientChannel {
 public:
  explicit CSndAmbientChannel(const CSndAmbientChannelTemplate* channelTemplate);
  virtual ~CSndAmbientChannel();
  CSndAmbientChannel(const CSndAmbientChannel&) = delete;
  CSndAmbientChannel& operator=(const CSndAmbientChannel&) = delete;

  // While the instance is in range: dt in seconds, the instance centre, its
  // scaled radius and its scale.
  void Update(float dt, const CMatVector3& centre, float radius, float scale);
  // Stops and drops what plays; timer, counter and streams stay.
  void Release();

  CSndSound* GetSound() const { return m_sound; }
  CSndPlaylist* GetPlaylist() const { return m_playlist; }
  const std::vector<CSndStream*>& GetStreams() const { return m_streams; }
  float GetTimer() const { return m_timer; }
  uint32_t GetCounter() const { return m_counter; }

 private:
  void UpdatePlaylist(const CMatVector3& centre, float radius, float scale);
  void UpdateOneShot(float dt, const CMatVector3& centre, float radius, float scale);

  const CSndAmbientChannelTemplate* m_template;
  CSndSound* m_sound = nullptr;
  CSndPlaylist* m_playlist = nullptr;
  std::vector<CSndStream*> m_streams;
  float m_timer = 0.0f;
  uint32_t m_counter = 0;
};
