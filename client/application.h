#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/content_packages.h"
#include "client/game_application.h"

namespace Client {

class CCursor;
class CNetwork;
class CSystem;

// The game's application: mounts the content packages, creates the
// statistics adaptor and the client system once the window and devices
// exist, and keeps the game settings from one run to the next.
class CApplication final : public CGameApplication {
 public:
  static constexpr const char* kRegistryName = "Kestrano";
  static constexpr const char* kTitle = "Kestrano";
  static constexpr int32_t kIconId = 101;
  static constexpr int32_t kCampaignMain = 1;

  CApplication();
  ~CApplication() override;

  void MountPackages() override;
  // No package and no loose-file folder: there is nothing to play.
  std::string DescribeMissingData() const override;
  bool IsShutdownComplete() override;
  void OnDeviceRestored() override;
  const char* GetTitle() const override { return kTitle; }
  int32_t GetIconId() const override { return kIconId; }
  bool Update(float timeStep) override;
  bool OnFatalFrame() override { return true; }
  void Render() override;
  void BeforeRedraw() override;
  bool InitGame() override;
  void ShutdownGame() override;
  int32_t GetCursorId() override;

  // The package file name below the package root.
  std::string PackageFileName(const std::string& name, bool encrypted) const;
  std::string PackageFileName(const std::string& name) const { return PackageFileName(name, false); }

  // Ends the game by itself after that many frames (0: never).
  void SetFrameLimit(uint64_t frames) { m_frameLimit = frames; }
  uint64_t GetFrameCount() const { return m_frameCount; }

  const std::string& GetUserFolder() const { return m_userFolder; }
  CContentPackages& GetPackages() { return m_packages; }
  CSystem* GetSystem() const { return m_system.get(); }
  CNetwork* GetNetwork() const { return m_network.get(); }
  CCursor* GetCursor() const { return m_cursor.get(); }

 private:
  std::unique_ptr<CNetwork> m_network;
  std::unique_ptr<CSystem> m_system;
  std::unique_ptr<CCursor> m_cursor;
  CContentPackages m_packages;
  std::string m_userFolder;
  uint64_t m_frameLimit = 0;
  // The time the frames have run, in seconds.
  double m_gameSeconds = 0.0;
  // The videos' own clock while they follow the frames.
  std::function<int64_t()> m_steadyVideoClock;
  uint64_t m_frameCount = 0;
};

}  // namespace Client
