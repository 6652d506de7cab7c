/*
 * Owns the interface's desktop and its post-effect sequences and drives both once per frame.
 * Update steps the desktop first, then follows the game's plan mode and advances the sequences;
 * Render and AddPostEffects then hand the result to the drawing side. The two halves share the
 * device-lost flag, which Update sets and Render reads, so Update has to run before Render in a
 * frame.
 */
#include "client/interface.h"

#include "client/interface/desktop.h"
#include "code_shared/display/main.h"
#include "code_shared/display/post_effect_sequence.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/ui/display.h"
#include "presentation/system.h"

namespace client_interface {

// The texture search slot of the interface's pictures.
constexpr int32_t kTextureSearchSlot = 15;

}  // namespace client_interface

namespace Client {

CInterfacePostEffects::CInterfacePostEffects() = default;

CInterfacePostEffects::~CInterfacePostEffects() = default;

void CInterfacePostEffects::Load(const std::string& dataRoot) {
  for (int32_t i = 0; i < kCount; ++i) {
    // The root is joined without a separator, so it must already end in one: root "data\" and name
    // "x" give "data\postfx\x.pfx".
    CFsFileInput input(dataRoot + "postfx\\" + kNames[i] + ".pfx", 0);
    m_sequences[static_cast<size_t>(i)] = std::make_unique<CDspPostEffectSequence>(input);
  }
}

void CInterfacePostEffects::Destroy() {
  for (auto& sequence : m_sequences) sequence.reset();
}

// Null for an index outside 0..kCount-1 and for a slot not loaded or already destroyed, so callers
// must test the result. The array keeps ownership.
CDspPostEffectSequence* CInterfacePostEffects::Get(int32_t index) const {
  return index >= 0 && index < kCount ? m_sequences[static_cast<size_t>(index)].get() : nullptr;
}

void CInterfacePostEffects::AddActive(std::vector<CDspPostEffect*>& effects) const {
  for (const auto& sequence : m_sequences)
    if (sequence != nullptr) sequence->CollectActiveEffects(effects);
}

void CInterfacePostEffects::Update(float timeStep) {
  for (const auto& sequence : m_sequences)
    if (sequence != nullptr) sequence->Update(timeStep, nullptr);
}

void CInterfacePostEffects::Stop(int32_t index) {
  if (CDspPostEffectSequence* sequence = Get(index)) sequence->Stop();
}

void CInterfacePostEffects::Play(int32_t index, bool looping) {
  CDspPostEffectSequence* sequence = Get(index);
  if (sequence == nullptr) return;
  sequence->SetLooping(looping);
  sequence->Start();
}

CInterface::CInterface(const std::string& dataRoot, const std::string& userFolder, CScreenFader* fader,
                       Game::KS::CSystem* game, Game::KS::CCursor* cursor, Interface::CDesktopCallbacks* callbacks)
    : m_dataRoot(dataRoot), m_game(game) {
  // Set before the desktop is built, so the path is already in place for its constructor.
  if (CDspTextures::Instance != nullptr)
    CDspTextures::Instance->SetSearchPath(dataRoot + "textures\\interface\\", client_interface::kTextureSearchSlot);
  // Without a display the size stays 0 by 0 and the desktop gets an empty rectangle.
  int32_t width = 0, height = 0;
  if (CDspMain::Instance != nullptr) CDspMain::Instance->GetScreenSize(width, height);
  m_desktop = std::make_unique<Interface::CDesktop>(dataRoot, userFolder, CUIRect(0, 0, width, height), cursor, fader,
                                                    game, callbacks);
  // A desktop that could not read its files is not used; its start error
  // ends the start before any sequence would be wanted.
  if (m_desktop->GetStartError().empty()) m_postEffects.Load(dataRoot);
}

CInterface::~CInterface() {
  m_postEffects.Destroy();
  m_desktop.reset();
}

bool CInterface::Update(float timeStep) {
  m_desktop->GetDisplay().DropKept();
  m_desktop->GetDisplay().Clear();
  // A pass without a ready device still returns true, so it does not read as a quit. m_planMode is
  // left alone, so a change made meanwhile is picked up on the next ready pass.
  if (CDspMain::Instance == nullptr || !CDspMain::Instance->IsDeviceReady()) {
    m_deviceLost = true;
    return true;
  }
  m_deviceLost = false;
  // The camera turns with a key held and never captures the pointer, so the
  // world takes input wherever no window does.
  m_desktop->SetWorldInput(true);
  m_desktop->Update(timeStep);
  const bool planMode = m_game != nullptr && m_game->IsPlanMode();
  // Acts on changes only: off, on, on, off gives one Play and one Stop, and the looping sequence
  // is not restarted each frame.
  if (planMode != m_planMode) {
    m_planMode = planMode;
    if (planMode) m_postEffects.Play(kPlanModeSequence, true);
    else m_postEffects.Stop(kPlanModeSequence);
  }
  m_postEffects.Update(timeStep);
  return !m_desktop->IsQuitRequested();
}

void CInterface::Render(float width, float height) {
  if (!m_deviceLost) m_desktop->Render(width, height);
}

void CInterface::AddPostEffects(std::vector<CDspPostEffect*>& effects) const {
  // Sequences keep advancing under other modules, but their effects are handed over only in the
  // combat HUD.
  if (m_desktop->GetCurrentModule() == Interface::CDesktop::kCombatHUD) m_postEffects.AddActive(effects);
}

}  // namespace Client
