#pragma once

#include <cstdint>
#include <string>

#include "client/game_settings.h"
#include "client/screen_fader.h"

namespace Client {

class CCursor;
class CNetwork;

// The client system as far as the shell needs it until the game systems
// arrive: it starts physics, holds the game options and the screen fader,
// and ends the game when Escape is pressed.
class CSystem {
 public:
  // The game system's eight options with a changed mark each.
  class CGameOptions final : public CGameOptionValues {
   public:
    CGameOptions();
    int32_t GetOptionValue(int32_t index) const override;
    void SetOptionValue(int32_t index, int32_t value) override;
    bool IsChanged(int32_t index) const;
    // Takes the values over and clears the marks.
    void ApplyOptions();

   private:
    int32_t m_values[kOptionCount];
    uint8_t m_changed[kOptionCount] = {};
  };

  // Gravity of the physics world, in the game's units.
  static constexpr float kGravity[3] = {0.0f, -92.0f, 0.0f};

  CSystem(const std::string& dataRoot, const std::string& userFolder, CCursor* cursor, CNetwork* network);
  ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Mode 1 is the main campaign.
  void StartCampaign(int32_t mode);
  // False ends the game.
  bool Update(float timeStep);
  void Render();
  void OnDeviceRestored() {}

  CGameOptions& GetGameOptions() { return m_options; }
  CScreenFader& GetFader() { return m_fader; }
  int32_t GetCampaignMode() const { return m_campaignMode; }
  const std::string& GetDataRoot() const { return m_dataRoot; }
  const std::string& GetUserFolder() const { return m_userFolder; }
  CCursor* GetCursor() const { return m_cursor; }
  CNetwork* GetNetwork() const { return m_network; }

 private:
  std::string m_dataRoot;
  std::string m_userFolder;
  CCursor* m_cursor;
  CNetwork* m_network;
  CGameOptions m_options;
  CScreenFader m_fader;
  int32_t m_campaignMode = 0;
};

}  // namespace Client
