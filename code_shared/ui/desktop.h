#pragma once
// The root window of the interface: it owns the frame's input record, the
// interface display, and the registries of fonts, element styles, textures,
// text tables and interface sounds that templates and elements look up by
// name (lower-cased) or id. The interface root of the game derives from it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/ui/controls.h"
#include "code_shared/ui/window.h"

class CDspStdTexture;
class CDspTexture;
class CDspView;
class CDspViewMatrices;
class CSndSound;
class CUIDisplay;
class CUIElementStyle;
class CUIFont;
class CUIKeyNames;
class CUIText;
struct CMatVector3;

class CUIDesktop : public CUIWindow {
 public:
  // The four capacities go to the interface display (text quads, image
  // quads, lines, points).
  CUIDesktop(const CUIRect& rect, uint16_t textQuads, uint16_t imageQuads, uint16_t lines, uint16_t points);
  ~CUIDesktop() override;

  bool GetKeyName(int32_t key, std::u16string& name) override;
  // The first of the id's four instances that is not playing starts; when
  // all four play, nothing happens.
  void PlaySound(int32_t sound) override;
  virtual void OnBeginDraw(CUIDisplay&) {}
  virtual void OnEndDraw(CUIDisplay&) {}

  // Once per frame before rendering.
  void Update(float timeStep);
  void Render(float width, float height);

  // Each registration keeps the first entry of a name or id and does not
  // read the new file.
  bool AddTexture(const std::string& fileName, const std::string& name);
  CDspTexture* FindTexture(const std::string& name) const;
  bool AddFont(const std::string& path, const std::string& name);
  CUIFont* FindFont(const std::string& name) const;
  CUIElementStyle* AddFontStyle(const std::string& styleName, const std::string& fontName);
  // Null for a name that is not registered.
  CUIElementStyle* GetElementStyle(const std::string& name) const;
  bool AddTextTable(const std::string& path, const std::string& language, int32_t id);
  CUIText* GetTextTable(int32_t id) const;
  void AddSound(int32_t id, const std::string& fileName);
  void StopSound(int32_t id);
  const std::vector<CSndSound*>* GetSoundInstances(int32_t id) const;
  // The screen position of a world point in the view, each coordinate held
  // to -32000..32000.
  void WorldToScreen(const CDspView& view, const CMatVector3& point, float& x, float& y) const;
  // The same with the view's matrices kept by the caller.
  void WorldToScreen(const CDspViewMatrices& matrices, const CMatVector3& point, float& x, float& y) const;

  CUIControls& GetControls() { return m_controls; }
  CUIDisplay& GetDisplay() { return *m_display; }

 private:
  void ReleaseResources();

  CUIControls m_controls;
  std::unique_ptr<CUIKeyNames> m_keyNames;
  std::map<std::string, std::unique_ptr<CUIFont>> m_fonts;
  std::map<std::string, std::unique_ptr<CUIElementStyle>> m_styles;
  std::map<std::string, std::unique_ptr<CDspStdTexture>> m_textures;
  std::map<int32_t, std::unique_ptr<CUIText>> m_texts;
  std::map<int32_t, std::vector<CSndSound*>> m_sounds;
  std::unique_ptr<CUIDisplay> m_display;
};
