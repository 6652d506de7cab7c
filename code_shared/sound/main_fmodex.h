#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/sound/main.h"
#include "code_shared/sound/sound_group_fmodex.h"

class CSndSoundTemplateFMODEx;

// The audible back end over our software mixer. All mixer file access goes
// through the program's file system (package entries and disk files alike).
// A failed mixer start leaves IsInitialised false, and the factory then takes
// the silent back end.
class CSndMainFMODEx final : public CSndMain {
 public:
  explicit CSndMainFMODEx(FMOD_OUTPUTTYPE output = OutputType);
  ~CSndMainFMODEx() override;

  void Update() override;
  // Only on the null output, which nothing else advances.
  void MixFor(float seconds) override;
  uint64_t GetClock() override;
  float GetSampleRate() override;
  void PreloadSound(const std::string& fileName) override;
  bool LoadSoundTemplate(const std::string& name, int32_t preloadCount, int32_t maxChannels, bool is3D,
                         int32_t extra) override;
  CSndSoundTemplate* GetSoundTemplate(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) override;
  CSndSound* CreateSound(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) override;
  CSndStream* CreateStreamFromMemory(const void* data, uint32_t size, bool copy) override;
  CSndStream* OpenStream(const std::string& fileName) override;
  CSndPlaylist* CreatePlaylist(const std::vector<CSndStream*>& streams, bool is3D) override;
  void SetListener(const CMatTransform& listener, float timeStep) override;
  void Set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale) override;
  void SetMuted(bool muted) override;
  // Indices 0..7; null outside them.
  CSndSoundGroup* GetSoundGroup(int32_t index) override;
  void* GetOutputHandle() override;

  // Erases the first map entry holding this template.
  void RemoveTemplate(CSndSoundTemplateFMODEx* soundTemplate);

  bool IsInitialised() const { return m_initialised; }
  // What the mixer's start answered (FMOD_OK once initialised).
  FMOD_RESULT GetInitResult() const { return m_initResult; }
  FMOD::System* GetSystem() const { return m_system; }
  FMOD::ChannelGroup* GetChannelGroup(int32_t index) const;
  // The template of a name, or null; no reference is taken.
  CSndSoundTemplateFMODEx* FindTemplate(const std::string& name) const;
  size_t GetTemplateCount() const { return m_templates.size(); }

  // Output the next mixer made by the default constructor opens: SDL audio
  // normally; tests and benchmarks choose the null output and render by hand.
  static FMOD_OUTPUTTYPE OutputType;

  // File hooks of the mixer (public for tests of their contract).
  static FMOD_RESULT FileOpen(const char* name, int32_t unicode, uint32_t* fileSize, void** handle, void** userData);
  static FMOD_RESULT FileClose(void* handle, void* userData);
  static FMOD_RESULT FileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
  static FMOD_RESULT FileSeek(void* handle, uint32_t position, void* userData);

 private:
  CSndSoundTemplateFMODEx* LoadFromFile(const std::string& path, int32_t maxChannels, bool is3D);

  // Lower-cased name → template; the map holds one reference of its own.
  std::map<std::string, CSndSoundTemplateFMODEx*> m_templates;
  FMOD::System* m_system = nullptr;
  std::vector<FMOD::Sound*> m_banks;
  CSndSoundGroupFMODEx* m_groups[CSndSoundGroup::kCount] = {};
  bool m_initialised = false;
  FMOD_RESULT m_initResult = FMOD_ERR_INITIALIZATION;
  bool m_mixedByCaller = false;
  // Output samples owed to MixFor's calls, below one.
  double m_mixOwed = 0.0;
  std::vector<float> m_mixScratch;
};
