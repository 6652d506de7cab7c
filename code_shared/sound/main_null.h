#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/sound/main.h"
#include "code_shared/sound/playlist.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template.h"
#include "code_shared/sound/stream.h"

// The silent back end: keeps the whole object model (templates in a name
// map, sounds, streams and playlists with their counts) so that every user
// runs unchanged, but never opens a file and never makes a noise.
class CSndMainNull : public CSndMain {
 public:
  CSndMainNull() = default;
  // Deletes every template left in the map.
  ~CSndMainNull() override;

  void Update() override {}
  void PreloadSound(const std::string&) override {}
  // Makes a template without touching any file; false only when the search
  // list is empty.
  bool LoadSoundTemplate(const std::string& name, int32_t preloadCount, int32_t maxChannels, bool is3D,
                         int32_t extra) override;
  CSndSoundTemplate* GetSoundTemplate(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) override;
  CSndSound* CreateSound(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) override;
  // A stream whatever the name.
  CSndStream* OpenStream(const std::string& fileName) override;
  CSndPlaylist* CreatePlaylist(const std::vector<CSndStream*>& streams, bool is3D) override;
  void SetListener(const CMatTransform& listener, float) override { m_listener = listener; }
  void Set3DSettings(float, float, float) override {}
  void SetMuted(bool muted) override { m_muted = muted; }
  void* GetOutputHandle() override { return nullptr; }

  // The template of a name, or null; no reference is taken.
  CSndSoundTemplate* FindTemplate(const std::string& name) const;
  size_t GetTemplateCount() const { return m_templates.size(); }

 private:
  std::map<std::string, CSndSoundTemplate*> m_templates;
};

class CSndSoundTemplateNull final : public CSndSoundTemplate {
 public:
  CSndSoundTemplateNull(CSndMainNull* main, int32_t maxChannels, bool is3D)
      : CSndSoundTemplate(is3D), m_main(main), m_maxChannels(maxChannels) {}

  CSndSound* CreateSound() override;
  float GetLength() const override { return m_length; }
  // The name map holds a reference of its own, so the count reaches zero
  // only when the main object deletes the template.
  void Unregister() override {}

  CSndMainNull* GetMain() const { return m_main; }
  // Stored, not enforced.
  int32_t GetMaxChannels() const { return m_maxChannels; }

 private:
  CSndMainNull* m_main;
  int32_t m_maxChannels;
  float m_length = 0.0f;
};

// Always "playing", so a waiting user never sees it end.
class CSndSoundNull final : public CSndSound {
 public:
  explicit CSndSoundNull(CSndSoundTemplateNull* soundTemplate) : CSndSound(soundTemplate) {}

  void ReleaseChannel() override {}
  // False while the main object is muted.
  bool Play(bool loop, bool linearRollOff, uint64_t startClock) override;
  void Stop(uint64_t) override {}
  bool IsPlaying() override { return true; }
};

class CSndStreamNull final : public CSndStream {
 public:
  explicit CSndStreamNull(CSndMainNull* main) : m_main(main) {}

  void ReleaseChannel() override {}
  bool Play(bool) override { return true; }
  bool IsPlaying() override { return true; }
  float GetVolume() override { return 1.0f; }
  float GetTime(bool) override { return 0.0f; }
  float GetLength() override { return 1.0f; }

  CSndMainNull* GetMain() const { return m_main; }

 private:
  CSndMainNull* m_main;
};

class CSndPlaylistNull final : public CSndPlaylist {
 public:
  // Takes a reference on every non-null stream; order 0..n−1.
  explicit CSndPlaylistNull(const std::vector<CSndStream*>& streams);
  ~CSndPlaylistNull() override;

  void ReleaseChannel() override {}
  int32_t GetCurrentIndex(bool) override { return 0; }
  bool SetStream(uint32_t index, CSndStream* stream) override;
  // Copies the indices; answers false.
  bool SetOrder(const std::vector<int32_t>& order) override;
  void GetOrder(std::vector<int32_t>& order) override { order = m_order; }
  float GetTime(bool) override { return 0.0f; }
  float GetEntryTime(bool) override { return 0.0f; }
  CSndStream* GetStream(uint32_t index) override { return index < m_streams.size() ? m_streams[index] : nullptr; }
  uint32_t GetCount() override { return static_cast<uint32_t>(m_streams.size()); }
  bool Play(bool) override { return true; }
  float GetVolume() override { return 1.0f; }
  void ReleaseStreams() override;

 private:
  std::vector<CSndStream*> m_streams;
  std::vector<int32_t> m_order;
};
