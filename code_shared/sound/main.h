#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "code_shared/math/transform.h"
#include "code_shared/sound/sound_group.h"

class CSndPlaylist;
class CSndSound;
class CSndSoundTemplate;
class CSndStream;

// The sound system: one object per process, made by Create and reached
// through Instance. Back ends implement the pure operations; the base keeps
// the search directories, the muted flag, the listener and the null group.
// Main thread only.
class CSndMain {
 public:
  static constexpr int32_t kKindDirectSound = 0;
  static constexpr int32_t kKindFmodEx = 1;
  static constexpr int32_t kKindSilent = 2;

  // Null before Create and after the instance is destroyed.
  static CSndMain* Instance;

  // Makes the instance once (a second call keeps the first). Kinds 0 and 1 give way
  // to the silent back end when its output cannot start; an unknown kind
  // leaves Instance null. mixedByCaller: the mixer plays nothing and advances
  // only in MixFor, so what sounds when follows the caller's clock, not the
  // wall clock (kind 1; the others play as ever).
  static void Create(int32_t kind, void* window, bool mixedByCaller = false);
  static void Destroy(CSndMain* instance);
  // Destroys Instance.
  static void Destroy() { Destroy(Instance); }

  CSndMain();
  CSndMain(const CSndMain&) = delete;
  CSndMain& operator=(const CSndMain&) = delete;

  virtual void Update() = 0;
  // Mixes this many seconds of sound now, when the instance was made mixed
  // by its caller; nothing otherwise. Fractions of an output sample carry
  // over to the next call.
  virtual void MixFor(float /*seconds*/) {}
  // Mixer clock in output samples.
  virtual uint64_t GetClock() { return 0; }
  virtual float GetSampleRate() { return 48000.0f; }
  // Opens a sound bank whose named sub-sounds later serve as templates.
  virtual void PreloadSound(const std::string& /*fileName*/) {}
  virtual bool IsEnabled() { return true; }
  // True when the template (key: the lower-cased name) is present or could
  // be loaded.
  virtual bool LoadSoundTemplate(const std::string& name, int32_t preloadCount, int32_t maxChannels, bool is3D,
                                 int32_t extra) = 0;
  // One counted template reference for the caller (ended by Release), or null.
  virtual CSndSoundTemplate* GetSoundTemplate(const std::string& name, bool is3D, int32_t extra,
                                              int32_t maxChannels) = 0;
  // A new sound with count 1, or null.
  virtual CSndSound* CreateSound(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) = 0;
  // copy false: the block must outlive the stream.
  virtual CSndStream* CreateStreamFromMemory(const void* /*data*/, uint32_t /*size*/, bool /*copy*/) { return nullptr; }
  virtual CSndStream* OpenStream(const std::string& /*fileName*/) { return nullptr; }
  // The playlist takes its own reference on every stream.
  virtual CSndPlaylist* CreatePlaylist(const std::vector<CSndStream*>& /*streams*/, bool /*is3D*/) { return nullptr; }
  // timeStep in seconds.
  virtual void SetListener(const CMatTransform& listener, float timeStep) = 0;
  virtual void Set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale) = 0;
  virtual void SetMuted(bool muted) = 0;
  virtual void Reserved() {}
  // Index 0..7. Back ends without groups answer the null group for any index.
  virtual CSndSoundGroup* GetSoundGroup(int32_t /*index*/) { return &m_nullGroup; }
  virtual void* GetOutputHandle() = 0;
  // Clears Instance when this is it.
  virtual ~CSndMain();

  // No separator is added: callers pass directories ending in '\'.
  void AddSearchPath(const std::string& path) { m_searchPaths.push_back(path); }
  const std::vector<std::string>& GetSearchPaths() const { return m_searchPaths; }
  // The first search directory whose directory + lower-cased name (with '/'
  // turned into '\') exists in the file system.
  bool FindFile(const std::string& name, std::string& path) const;

  // Says on standard error, once per name, why a sound file is refused.
  void ReportRefused(const std::string& name, const std::string& reason);

  bool IsMuted() const { return m_muted; }
  const CMatTransform& GetListener() const { return m_listener; }

  // Velocity the listener moved at: (position − previous position) / timeStep,
  // or the plain difference when timeStep is not above 0.
  static CMatVector3 ListenerVelocity(const CMatVector3& previous, const CMatVector3& position, float timeStep);

 protected:
  std::vector<std::string> m_searchPaths;
  bool m_muted = false;
  CMatTransform m_listener;
  CSndSoundGroupNull m_nullGroup;
  // Names already reported as refused: users ask for a sound again and again.
  std::set<std::string> m_refused;
};
