#pragma once
// Interface layouts, their resources and styles from the binary template
// file "interface.cui": eight sections in fixed order, each a 32-bit entry
// count followed by its entries (names, sounds, colour gradients, fonts,
// textures, images, element styles, window layouts). Integers are
// little-endian; strings are a 32-bit length and the bytes; colours are
// stored R, G, B, A.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/ui/color.h"
#include "code_shared/ui/element.h"

class CBaseProgress;
class CBaseStreamIn;
class CUIDesktop;

// One element of a window layout, with its children.
class CUIWindowTemplate {
 public:
  uint8_t layer = 0;
  uint32_t options = 0;  // 0x1, 0x2, 0x4 become the element options 0x1, 0x2, 0x8
  int32_t styleId = -1;
  int32_t imageId = -1;
  uint8_t kind = 1;                                 // 0 frame, 1 text view, 2 image view, 3 button; others: text view
  uint8_t alignment = 3;                            // 3 keeps the style's horizontal alignment
  std::vector<std::pair<int16_t, int32_t>> sounds;  // button sound slot, sound id
  std::string name;
  CUILayoutRect layout;
  int32_t textId = -1, textTable = -1;
  int32_t message = 0, messageUnused = 0;
  int32_t parameter = 0, parameterUnused = 0;
  int32_t toolTipId = -1, toolTipTable = -1;
  int32_t altToolTipId = -1, altToolTipTable = -1;
  std::vector<std::unique_ptr<CUIWindowTemplate>> children;
};

struct CUIStyleTemplate {
  std::string name;
  int32_t fontId = -1;
  int16_t textSize = 14;
  int16_t lineSpacing = 0;
  uint8_t horizontal = 0;
  uint8_t vertical = 1;
  uint8_t shadowMode = 0;
  int16_t shadowX = 0, shadowY = 0;
  int16_t borderX = 2, borderY = 2;
  std::vector<std::pair<int32_t, CUIColorGradient>> gradients;  // state id, gradient
  std::vector<std::pair<int32_t, int32_t>> images;              // image slot, image id
  std::vector<std::pair<int16_t, int32_t>> sounds;              // sound slot 0-13, sound id
};

struct CUILayoutTemplate {
  struct Hotkey {
    int32_t message = 0;
    int32_t parameter = 0;
    int32_t key = -1;
  };
  std::vector<std::unique_ptr<CUIWindowTemplate>> elements;
  std::vector<Hotkey> hotkeys;
};

class CUITemplates {
 public:
  // Reads "fileName" through the file layer; a file that cannot be read
  // leaves the tables empty and GetLoadError names the section.
  explicit CUITemplates(const std::string& fileName);
  explicit CUITemplates(CBaseStreamIn& stream);
  ~CUITemplates();

  // The first name entry, in id order, equal to the name (case matters);
  // -1 when none.
  int32_t FindTemplateId(const std::string& name) const;
  size_t GetElementCount(int32_t id) const;
  uint8_t GetMaxLayer(int32_t id) const;
  // Magenta for an id that is not present.
  CUIColorGradient GetColorGradient(int32_t id) const;
  const CUITemplatesVisitor::ResolvedImage* FindImage(int32_t id) const;
  bool LoadResources(CUIDesktop& desktop, const std::string& dataPath, CBaseProgress* progress);
  bool Apply(int32_t id, CUITemplatesVisitor& visitor, CUIWindow* parent, uint8_t baseLayer) const;

  const std::string& GetLoadError() const { return m_loadError; }
  const std::map<int32_t, std::pair<std::string, std::string>>& GetNames() const { return m_names; }
  const std::map<int32_t, std::string>& GetSounds() const { return m_sounds; }
  const std::map<int32_t, CUIColorGradient>& GetGradients() const { return m_gradients; }
  const std::map<int32_t, std::pair<std::string, std::string>>& GetFonts() const { return m_fonts; }
  const std::map<int32_t, std::pair<std::string, std::string>>& GetTextures() const { return m_textures; }
  const std::map<int32_t, std::pair<int32_t, CUIRect>>& GetImages() const { return m_images; }
  const std::map<int32_t, CUIStyleTemplate>& GetStyles() const { return m_styles; }
  const std::map<int32_t, std::string>& GetStyleNames() const { return m_styleNames; }
  const std::map<int32_t, CUILayoutTemplate>& GetLayouts() const { return m_layouts; }

 private:
  CUITemplates() = default;
  bool Read(CBaseStreamIn& stream);

  std::map<int32_t, std::pair<std::string, std::string>> m_names;
  std::map<int32_t, std::string> m_sounds;
  std::map<int32_t, CUIColorGradient> m_gradients;
  std::map<int32_t, std::pair<std::string, std::string>> m_fonts;
  std::map<int32_t, std::pair<std::string, std::string>> m_textures;
  std::map<int32_t, std::pair<int32_t, CUIRect>> m_images;
  std::map<int32_t, CUIStyleTemplate> m_styles;
  std::map<int32_t, std::string> m_styleNames;
  std::map<int32_t, CUITemplatesVisitor::ResolvedImage> m_resolved;
  std::map<int32_t, CUILayoutTemplate> m_layouts;
  std::string m_loadError;
};
