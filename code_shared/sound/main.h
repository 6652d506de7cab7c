#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sound system: one object per process, made by Create and reached
// through Instance. Back ends implement the per-frame work and the 3D
// settings; the base keeps the folders sounds are looked up in.
class CSndMain {
 public:
  static constexpr int32_t kKindDirectSound = 0;
  static constexpr int32_t kKindFmodEx = 1;
  static constexpr int32_t kKindSilent = 2;

  // Null before Create and after Destroy.
  static CSndMain* Instance;

  // Creates the object once (a second call keeps the first). A back end that
  // cannot start gives way to the silent one, so an object exists afterwards.
  static void Create(int32_t kind, void* window);
  static void Destroy();

  virtual ~CSndMain() = default;
  virtual void Update() = 0;
  virtual void Set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale) = 0;
  // The kind that actually runs.
  virtual int32_t GetKind() const = 0;

  void AddSearchPath(const std::string& path) { m_searchPaths.push_back(path); }
  const std::vector<std::string>& GetSearchPaths() const { return m_searchPaths; }

 private:
  std::vector<std::string> m_searchPaths;
};
