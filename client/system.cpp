#include "client/system.h"

#include "code_shared/input/direct_x_main.h"
#include "code_shared/input/main.h"
#include "code_shared/physics/main.h"
#include "platform/dinput/dik_codes.h"

namespace client_system {

// The input counter of a key, by its DIK code; 0 when the table lacks it.
int32_t KeyCounter(uint8_t dikCode) {
  CCntrlMain* input = CCntrlMain::GetInstance();
  if (input == nullptr) return 0;
  for (int32_t i = 0; i < CCntrlMain::kKeyCount; ++i) {
    if (CCntrlDirectXMain::kKeyTable[i] == dikCode) return input->GetValue(i);
  }
  return 0;
}

}  // namespace client_system

namespace Client {

CSystem::CGameOptions::CGameOptions() {
  for (int32_t i = 0; i < kOptionCount; ++i) m_values[i] = kGameOptionDefaults[i];
}

int32_t CSystem::CGameOptions::GetOptionValue(int32_t index) const {
  return index >= 0 && index < kOptionCount ? m_values[index] : 0;
}

void CSystem::CGameOptions::SetOptionValue(int32_t index, int32_t value) {
  if (index < 0 || index >= kOptionCount) return;
  if (m_values[index] != value) m_changed[index] = 1;
  m_values[index] = value;
}

bool CSystem::CGameOptions::IsChanged(int32_t index) const {
  return index >= 0 && index < kOptionCount && m_changed[index] != 0;
}

void CSystem::CGameOptions::ApplyOptions() {
  for (uint8_t& changed : m_changed) changed = 0;
}

CSystem::CSystem(const std::string& dataRoot, const std::string& userFolder, CCursor* cursor, CNetwork* network)
    : m_dataRoot(dataRoot), m_userFolder(userFolder), m_cursor(cursor), m_network(network) {
  CPskMain::Create(false, CMatVector3(kGravity[0], kGravity[1], kGravity[2]));
}

CSystem::~CSystem() = default;

void CSystem::StartCampaign(int32_t mode) { m_campaignMode = mode; }

bool CSystem::Update(float timeStep) {
  m_fader.Update(timeStep);
  // Escape's first frame down: the menus that would handle it are not here.
  return client_system::KeyCounter(DIK_ESCAPE) != 1;
}

void CSystem::Render() { m_fader.Render(nullptr); }

}  // namespace Client
