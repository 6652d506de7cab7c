#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/sound/main.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template.h"
#include "platform/dsound/dsound.h"

class CSndSoundTemplateDX8;
class CSndWaveFile;

// The sound-buffer back end: WAV sounds only, no streams, playlists or
// groups. Every template owns a small pool of buffers ("voices") filled from
// its WAV file; each sound borrows one voice per Play. A failed device start
// leaves IsInitialised false, and the factory then takes the silent back end.
class CSndMainDX8 final : public CSndMain {
 public:
  explicit CSndMainDX8(void* window);
  ~CSndMainDX8() override;

  void Update() override {}
  bool LoadSoundTemplate(const std::string& name, int32_t preloadCount, int32_t maxChannels, bool is3D,
                         int32_t extra) override;
  // Always 2D, whatever the caller asks.
  CSndSoundTemplate* GetSoundTemplate(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) override;
  // Always 2D with three voices, whatever the caller asks.
  CSndSound* CreateSound(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) override;
  // The listener's position only.
  void SetListener(const CMatTransform& listener, float timeStep) override;
  void Set3DSettings(float, float, float) override {}
  // Muting stops and rewinds every voice; unmuting restarts nothing.
  void SetMuted(bool muted) override;
  void* GetOutputHandle() override { return m_device; }

  void RemoveTemplate(CSndSoundTemplateDX8* soundTemplate);
  CSndSoundTemplateDX8* FindTemplate(const std::string& name) const;
  size_t GetTemplateCount() const { return m_templates.size(); }
  bool IsInitialised() const { return m_device != nullptr; }
  // What the device start answered (DS_OK once initialised).
  HRESULT GetInitResult() const { return m_initResult; }
  IDirectSound8* GetDevice() const { return m_device; }

 private:
  void SetPrimaryFormat(WORD channels, DWORD rate, WORD bits);

  // Lower-cased name → template; the map holds one reference of its own.
  std::map<std::string, CSndSoundTemplateDX8*> m_templates;
  IDirectSound8* m_device = nullptr;
  IDirectSound3DListener* m_listenerInterface = nullptr;
  DS3DLISTENER m_listenerParameters;
  HRESULT m_initResult = DSERR_NODRIVER;
};

class CSndSoundTemplateDX8 final : public CSndSoundTemplate {
 public:
  // A voice handle: valid while its generation is the slot's.
  struct Handle {
    uint32_t slot = 0;
    uint32_t generation = 0xFFFFFFFF;
  };

  CSndSoundTemplateDX8(CSndMainDX8* main, const std::string& path, int32_t preloadCount, int32_t maxVoices, bool is3D);
  ~CSndSoundTemplateDX8() override;

  CSndSound* CreateSound() override;
  int32_t GetSampleRate() const override { return static_cast<int32_t>(m_format.nSamplesPerSec); }
  float GetLength() const override { return m_length; }
  void Unregister() override { m_main->RemoveTemplate(this); }

  // A free voice (a new one while below the maximum), or false.
  bool AcquireVoice(Handle& handle);
  // Null for a stale handle.
  IDirectSoundBuffer* GetBuffer(const Handle& handle) const;
  IDirectSound3DBuffer* Get3DBuffer(const Handle& handle) const;
  // Stop and rewind; nothing for a stale handle.
  void StopVoice(const Handle& handle);
  void StopAll();

  CSndMainDX8* GetMain() const { return m_main; }
  DWORD GetFlags() const { return m_description.dwFlags; }
  DWORD GetSamplesPerSecond() const { return m_format.nSamplesPerSec; }
  size_t GetVoiceCount() const { return m_voices.size(); }
  bool HasFormat() const { return m_hasFormat; }

 private:
  struct Voice {
    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    uint32_t generation = 0;
  };

  bool CreateVoice();
  bool FillVoice(IDirectSoundBuffer* buffer);
  // True when the buffer was lost and is back (it must be filled again).
  bool RestoreVoice(IDirectSoundBuffer* buffer);

  CSndMainDX8* m_main;
  std::unique_ptr<CSndWaveFile> m_wave;
  WAVEFORMATEX m_format;
  bool m_hasFormat = false;
  uint32_t m_dataSize = 0;
  DSBUFFERDESC m_description;
  int32_t m_maxVoices;
  std::vector<Voice> m_voices;
  uint32_t m_generation = 0;
  float m_length = 1.0f;
};

class CSndSoundDX8 final : public CSndSound {
 public:
  explicit CSndSoundDX8(CSndSoundTemplateDX8* soundTemplate);
  ~CSndSoundDX8() override;

  void ReleaseChannel() override {}
  // Roll-off and clock are not used.
  bool Play(bool loop, bool linearRollOff, uint64_t startClock) override;
  void Stop(uint64_t) override;
  bool IsPlaying() override;
  void ApplyVolume() override;
  void ApplyPitch() override;
  void ApplyMinMaxDistance() override;

  // Hundredths of a decibel for a volume of 0..1 (full volume 0, silence
  // −4000), the same at Play and while playing.
  static int32_t VolumeOf(float volume);

  const CSndSoundTemplateDX8::Handle& GetHandle() const { return m_handle; }
  const DS3DBUFFER& GetParameters() const { return m_parameters; }

 private:
  CSndSoundTemplateDX8* Template() const { return static_cast<CSndSoundTemplateDX8*>(m_template); }

  CSndSoundTemplateDX8::Handle m_handle;
  DS3DBUFFER m_parameters;
};
