#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/network/orphanable.h"

namespace Network {
namespace Leaderboard {

// A request for leaderboard rows. Offline none are ever delivered.
class CDownloader : public CBaseOrphanable<CBaseInstanceLevelLockable> {
 public:
  explicit CDownloader(float parameter) : m_parameter(parameter) {}
  void OnOrphaned() override {}
  virtual void Update(float timeStep) = 0;
  float GetParameter() const { return m_parameter; }

 private:
  float m_parameter;
};

class CDownloaderWin32 : public CDownloader {
 public:
  using CDownloader::CDownloader;
  void Update(float /*timeStep*/) override {}
};

class CManager {
 public:
  virtual ~CManager() = default;
  // Leaves `handle` owning a new downloader; 0 (done).
  virtual int32_t CreateDownloader(float parameter, CBaseOrphanableHandle& handle) = 0;

  // Updates the downloaders still owned elsewhere and drops the orphaned.
  void Update(float timeStep);
  size_t GetDownloaderCount() const { return m_downloaders.size(); }

 protected:
  std::vector<CBaseOrphanableHandle> m_downloaders;
};

// Leaderboards without a service: downloaders that never deliver rows.
class CManagerWin32 : public CManager {
 public:
  int32_t CreateDownloader(float parameter, CBaseOrphanableHandle& handle) override;
};

}  // namespace Leaderboard
}  // namespace Network
