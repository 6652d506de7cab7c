/*
 * Acts as the root window of the interface: it owns the registered textures, fonts, styles, text
 * tables and sounds, and drives each frame. Update reads the input and sends it into the window
 * tree through OnMouse; Render has the tree draw into m_display and then renders that. Resources
 * are added first and looked up later, names without regard to case, and adding a key twice keeps
 * the first entry. A style takes its font when it is created, so the font has to be added before
 * it.
 */
#include "code_shared/ui/desktop.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/system_info.h"
#include "code_shared/base/text_util.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/input/main.h"
#include "code_shared/math/vector3.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/drag_drop.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/font.h"
#include "code_shared/ui/key_names.h"
#include "code_shared/ui/text.h"

namespace ui_desktop {

// Copies of each sound, so that it can overlap itself up to four times.
constexpr int kSoundInstances = 4;

// The name maps are keyed by this form, so adding and finding must both go through it: "Title" and
// "TITLE" are one entry.
std::string Lower(const std::string& name) {
  std::string key = name;
  MakeLowerCase(key);
  return key;
}

// A point at the eye itself (0 / 0) lands on the corner rather than on NaN.
float Clamp(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, -32000.0f, 32000.0f); }

}  // namespace ui_desktop

CUIDesktop::CUIDesktop(const CUIRect& rect, uint16_t textQuads, uint16_t imageQuads, uint16_t lines, uint16_t points)
    : CUIWindow(rect, UIW_TRANSPARENT) {
  m_controls.input = CCntrlMain::GetInstance();
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  m_keyNames = std::make_unique<CUIKeyNames>(info != nullptr ? info->m_language : 0);
  m_display = std::make_unique<CUIDisplay>(textQuads, imageQuads, lines, points);
}

CUIDesktop::~CUIDesktop() {
  m_keyNames.reset();
  m_display.reset();
  ReleaseResources();
  m_controls.draggedItem.reset();
  // Windows still look up styles while they go: delete the tree before the
  // registries' owners vanish with this object's members.
  DeleteAllChildren();
}

// g++ 12 guesses the dynamic type of a sound during the release and then
// warns about deleting a base at an offset, which the virtual destructor
// handles; the warning is a false positive here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif
void CUIDesktop::ReleaseResources() {
  // Styles go before fonts because they were built with plain pointers to them.
  m_styles.clear();
  m_fonts.clear();
  m_textures.clear();
  m_texts.clear();
  for (auto& entry : m_sounds) {
    // Sounds are reference counted: the desktop gives back its own reference instead of deleting
    // them.
    for (CSndSound* sound : entry.second) sound->ReleaseReference();
  }
  m_sounds.clear();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool CUIDesktop::GetKeyName(int32_t key, std::u16string& name) { return m_keyNames->GetKeyName(key, name); }

void CUIDesktop::Update(float timeStep) {
  // Runs before m_controls.Update, which masks this frame's directions with the result. The mask
  // belongs to the cell the user is leaving, so it is taken from the position before the move.
  if (m_controls.mode == 1)
    m_controls.allowedDirections = GetNeighbourMask(static_cast<int16_t>(m_controls.x - m_controls.originX),
                                                    static_cast<int16_t>(m_controls.y - m_controls.originY));
  m_controls.Update();
  // Follows the input update, so a drag that ended in this frame gains no more time.
  if (m_controls.Dragging()) m_controls.draggedItem->DragTime += timeStep;
  OnMouse(m_controls, timeStep);
}

void CUIDesktop::Render(float width, float height) {
  OnBeginDraw(*m_display);
  DrawAll(*m_display, 0);
  if (m_controls.Dragging()) {
    // The dragged item is drawn after the tree and on the highest layer in use, so that windows do
    // not cover it.
    m_display->SetDepthLayer(m_display->GetHighestLayer());
    m_controls.draggedItem->Draw(*m_display);
  }
  OnEndDraw(*m_display);
  m_display->Render(width, height);
}

bool CUIDesktop::AddTexture(const std::string& fileName, const std::string& name) {
  const std::string key = ui_desktop::Lower(name);
  // A name already taken keeps its texture, even when the file name differs; the answer is true in
  // both cases.
  if (m_textures.count(key) == 0)
    m_textures[key] = std::make_unique<CDspStdTexture>(fileName, 128, 0u, static_cast<CDspTextureFormat>(26));
  return true;
}

CDspTexture* CUIDesktop::FindTexture(const std::string& name) const {
  auto it = m_textures.find(ui_desktop::Lower(name));
  return it != m_textures.end() ? it->second.get() : nullptr;
}

bool CUIDesktop::AddFont(const std::string& path, const std::string& name) {
  const std::string key = ui_desktop::Lower(name);
  if (m_fonts.count(key) == 0) m_fonts[key] = std::make_unique<CUIFont>(path);
  return true;
}

CUIFont* CUIDesktop::FindFont(const std::string& name) const {
  auto it = m_fonts.find(ui_desktop::Lower(name));
  return it != m_fonts.end() ? it->second.get() : nullptr;
}

CUIElementStyle* CUIDesktop::AddFontStyle(const std::string& styleName, const std::string& fontName) {
  const std::string key = ui_desktop::Lower(styleName);
  auto it = m_styles.find(key);
  // An existing style is returned as it is, and fontName is then ignored.
  if (it != m_styles.end()) return it->second.get();
  // FindFont answers null for an unknown font, and the style is created with that null.
  auto style = std::make_unique<CUIElementStyle>(FindFont(fontName), m_display.get());
  CUIElementStyle* result = style.get();
  m_styles[key] = std::move(style);
  return result;
}

CUIElementStyle* CUIDesktop::GetElementStyle(const std::string& name) const {
  auto it = m_styles.find(ui_desktop::Lower(name));
  return it != m_styles.end() ? it->second.get() : nullptr;
}

bool CUIDesktop::AddTextTable(const std::string& path, const std::string& language, int32_t id) {
  if (m_texts.count(id) == 0) m_texts[id] = std::make_unique<CUIText>(path, language);
  return true;
}

CUIText* CUIDesktop::GetTextTable(int32_t id) const {
  auto it = m_texts.find(id);
  return it != m_texts.end() ? it->second.get() : nullptr;
}

void CUIDesktop::AddSound(int32_t id, const std::string& fileName) {
  if (m_sounds.count(id) != 0) return;
  // The entry is made before any sound is loaded, so an id counts as added even if its list stays
  // empty.
  std::vector<CSndSound*>& instances = m_sounds[id];
  if (CSndMain::Instance == nullptr) return;
  for (int i = 0; i < ui_desktop::kSoundInstances; ++i) {
    CSndSound* sound = CSndMain::Instance->CreateSound(fileName, false, 0, 4);
    // A copy that fails to load is left out, so the list may hold fewer than four but has no null
    // entries.
    if (sound == nullptr) continue;
    sound->SetGroup(0);
    instances.push_back(sound);
  }
}

const std::vector<CSndSound*>* CUIDesktop::GetSoundInstances(int32_t id) const {
  auto it = m_sounds.find(id);
  return it != m_sounds.end() ? &it->second : nullptr;
}

void CUIDesktop::PlaySound(int32_t sound) {
  if (sound == -1) return;
  auto it = m_sounds.find(sound);
  if (it == m_sounds.end()) return;
  // Starts the first copy that is idle. When all of them are playing, the request is dropped and
  // none is cut off.
  for (CSndSound* instance : it->second) {
    if (instance->IsPlaying()) continue;
    instance->Play(false, false, 0);
    return;
  }
}

void CUIDesktop::StopSound(int32_t id) {
  if (id == -1) return;
  auto it = m_sounds.find(id);
  if (it == m_sounds.end()) return;
  // Stops every copy, since it is not recorded which call to PlaySound started which one.
  for (CSndSound* instance : it->second) instance->Stop(0);
}

void CUIDesktop::WorldToScreen(const CDspView& view, const CMatVector3& p, float& x, float& y) const {
  WorldToScreen(view.GetMatrices(), p, x, y);
}

void CUIDesktop::WorldToScreen(const CDspViewMatrices& matrices, const CMatVector3& p, float& x, float& y) const {
  const CMatMatrix44& m = matrices.ViewProjection;
  const float X = p.x * m.m00 + p.y * m.m10 + p.z * m.m20 + m.m30;
  const float Y = p.x * m.m01 + p.y * m.m11 + p.z * m.m21 + m.m31;
  // The absolute value keeps a point behind the eye on the side its X and Y signs give; dividing
  // by a negative W would mirror it through the centre.
  const float W = std::fabs(p.x * m.m03 + p.y * m.m13 + p.z * m.m23 + m.m33);
  // Half the desktop's width serves both as centre and as scale: at width 1280, X / W = 0.5 gives
  // 640 + 320 = 960. Y is subtracted because screen rows grow downward.
  const float h = static_cast<float>(m_rect.right - m_rect.left) * 0.5f;
  const float v = static_cast<float>(m_rect.bottom - m_rect.top) * 0.5f;
  // W close to 0 gives huge or infinite results; the clamp to 32000 either way keeps them within a
  // signed 16-bit coordinate.
  x = ui_desktop::Clamp(h + X * h / W);
  y = ui_desktop::Clamp(v - Y * v / W);
}
