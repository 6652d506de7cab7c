#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector2.h"

class CBaseStreamIn;

namespace PatchGround {
struct CMaterial;
class CMaterialLibrary;
class CPatch;
class CWorld;
}  // namespace PatchGround

namespace Game::Ground::DynamicDecal {

// One image of a decal's animation: a ground material of the terrain's
// library shown for a number of seconds.
struct CFrame {
  const PatchGround::CMaterial* material = nullptr;
  float duration = 0.0f;
};

struct CAnimation {
  std::vector<CFrame> frames;
  float blendA = 0.0f;
  float blendB = 0.0f;
  bool looping = false;
};

// A ground a decal may not (forbidden) or must (required) lie on, by the
// physics material of the terrain layer, and the share of the decal's cells
// that decides.
struct CMaterialRule {
  std::string name;
  uint32_t id = 0;
  float share = 0.0f;
};

// One way of realising a decal: its animations, fades, opacity and size, and
// the grounds it may lie on.
class CItem {
 public:
  // Whether the ground around (x, z) between the heights suits the item:
  // no forbidden material reaches its share and every required one does.
  // A spot where no cell counts suits every item.
  bool MatchesGround(const PatchGround::CWorld& world, float x, float z, float low, float high);

  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  float opacity = 0.0f;
  float progressFadeLength = 0.0f;
  float materialRadius = 0.0f;
  CMatVector2 xzScale{0.0f, 0.0f};
  // Only animations with at least one frame are kept.
  std::vector<CAnimation> animations;
  std::vector<CMaterialRule> forbidden;
  std::vector<CMaterialRule> required;
  std::string name;

 private:
  friend class CTemplates;
  std::vector<uint32_t> m_forbiddenCounts;
  std::vector<uint32_t> m_requiredCounts;
  std::vector<PatchGround::CPatch*> m_patches;
};

// A kind of mark: how long it lives, whether the terrain keeps it, how it
// sorts, and the items that may realise it (tried in order).
class CTemplate {
 public:
  bool persistent = false;
  int32_t sortKeyBase = 0;
  float lifetimeMin = 0.0f;
  float lifetimeMax = 0.0f;
  std::vector<CItem*> items;
  std::string name;
};

// The campaign's dynamic-decal rules, read once from its rule text. Ground
// materials are found by exact name in the terrain's library, physics
// materials through the physics system.
class CTemplates {
 public:
  explicit CTemplates(const PatchGround::CMaterialLibrary* library) : m_library(library) {}
  ~CTemplates();
  CTemplates(const CTemplates&) = delete;
  CTemplates& operator=(const CTemplates&) = delete;

  // Adds the definitions of the text; false when the stream cannot be read.
  bool Load(CBaseStreamIn& stream);
  void LoadText(const std::string& text);

  // By exact name; null when absent.
  CTemplate* FindTemplate(const std::string& name) const;
  CItem* FindItem(const std::string& name) const;
  const std::map<std::string, CTemplate*>& GetTemplates() const { return m_templates; }

 private:
  const PatchGround::CMaterialLibrary* m_library;
  std::map<std::string, CTemplate*> m_templates;
  std::map<std::string, CItem*> m_items;
  // Every definition read stays until the table goes: one that a later
  // definition of its name replaced may still be named by a template.
  std::vector<std::unique_ptr<CTemplate>> m_ownedTemplates;
  std::vector<std::unique_ptr<CItem>> m_ownedItems;
};

}  // namespace Game::Ground::DynamicDecal
