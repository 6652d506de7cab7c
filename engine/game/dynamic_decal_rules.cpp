/*
 * Reads decal rules from text and decides whether a decal item suits the ground at a spot.
 * LoadText fills a table of items, with their images and material rules, and a table of templates
 * that point to those items. MatchesGround then counts the terrain cells around the spot by
 * physics material and compares each rule's part of the total with its share. Names are resolved
 * while reading, so the material library and the physics system must be ready before loading, and
 * an item must come before the templates that use it.
 */
#include "engine/game/dynamic_decal_rules.h"

#include <cmath>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/sphere.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"
#include "engine/game/rule_text.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/pattern_manager.h"
#include "engine/terrain/world.h"

namespace Game::Ground::DynamicDecal {

namespace {

// These numbers are what the reading loops compare against, so a new word needs an enumerator, a
// table row and a branch in its loop.
enum : int32_t { kDecalTemplate, kDecalItem };
const CBaseKeyword kDecalTopLevel[] = {{"Template", kDecalTemplate}, {"Item", kDecalItem}, {"end", -1}};

enum : int32_t { kDecalTemplateItem, kDecalLifetime, kDecalPersistent, kDecalSortKeyBase, kDecalTemplateEnd };
const CBaseKeyword kDecalTemplateWords[] = {{"Item", kDecalTemplateItem},     {"Lifetime", kDecalLifetime},
                                            {"Persistent", kDecalPersistent}, {"SortKeyBase", kDecalSortKeyBase},
                                            {"End", kDecalTemplateEnd},       {"end", -1}};

enum : int32_t {
  kDecalDecal,
  kDecalAnimatedDecal,
  kDecalForbiddenMaterial,
  kDecalRequiredMaterial,
  kDecalXZScale,
  kDecalProgressFadeLength,
  kDecalOpacity,
  kDecalFadeDuration,
  kDecalMaterialRadius,
  kDecalItemEnd
};
const CBaseKeyword kDecalItemWords[] = {{"Decal", kDecalDecal},
                                        {"AnimatedDecal", kDecalAnimatedDecal},
                                        {"ForbiddenMaterial", kDecalForbiddenMaterial},
                                        {"RequiredMaterial", kDecalRequiredMaterial},
                                        {"XZScale", kDecalXZScale},
                                        {"ProgressFadeLength", kDecalProgressFadeLength},
                                        {"Opacity", kDecalOpacity},
                                        {"FadeDuration", kDecalFadeDuration},
                                        {"MaterialRadius", kDecalMaterialRadius},
                                        {"End", kDecalItemEnd},
                                        {"end", -1}};

enum : int32_t { kDecalLooping, kDecalBlendDuration, kDecalFrame, kDecalAnimationEnd };
const CBaseKeyword kDecalAnimationWords[] = {{"Looping", kDecalLooping},
                                             {"BlendDuration", kDecalBlendDuration},
                                             {"Frame", kDecalFrame},
                                             {"End", kDecalAnimationEnd},
                                             {"end", -1}};

// Without a library no name is found, so items still load but get no images.
const PatchGround::CMaterial* FindGround(const PatchGround::CMaterialLibrary* library, const std::string& name) {
  return library != nullptr ? library->FindMaterial(name) : nullptr;
}

// A physics material rule: the name, then its share; appended only when the
// physics system knows the material.
void ReadMaterialRule(CUtlScriptParser& parser, std::vector<CMaterialRule>& rules) {
  std::string name;
  // Name and share are both read before the lookup, so the parser has moved past them even when
  // the rule is dropped.
  parser.ReadName(name);
  float share = 0.0f;
  parser.ReadFloat(share);
  CPskMain* physics = CPskMain::Instance;
  CPskMaterial* material = physics != nullptr && !name.empty() ? physics->FindMaterial(name) : nullptr;
  if (material == nullptr) return;
  // The id is the material's user value, which MatchesGround compares with the value of a terrain
  // pattern. The share is a fraction of the counted cells, so 0.25 means a quarter.
  rules.push_back({material->GetName(), static_cast<uint32_t>(material->m_userValue), share});
}

void ReadAnimation(CUtlScriptParser& parser, const PatchGround::CMaterialLibrary* library, CItem& item) {
  CAnimation animation;
  for (;;) {
    const int32_t word = ReadRuleKeyword(parser, kDecalAnimationWords);
    // A block may stop at its End word or at kRuleEnd. Whatever was read by then is kept.
    if (word == kRuleEnd || word == kDecalAnimationEnd) break;
    if (word == kDecalLooping) {
      int32_t value = 0;
      parser.ReadInt(value);
      animation.looping = value != 0;
    } else if (word == kDecalBlendDuration) {
      parser.ReadFloat(animation.blendA);
      parser.ReadFloat(animation.blendB);
    } else if (word == kDecalFrame) {
      float duration = 0.0f;
      std::string name;
      // The duration stands before the name. The name is read even if the duration fails, but the
      // frame is added only when both were read and the library knows the material.
      const bool timed = parser.ReadFloat(duration);
      if (parser.ReadName(name) && timed && !name.empty()) {
        if (const PatchGround::CMaterial* material = FindGround(library, name))
          animation.frames.push_back({material, duration});
      }
    }
  }
  // An animation without an image would leave its decal nothing to show.
  if (!animation.frames.empty()) item.animations.push_back(std::move(animation));
}

}  // namespace

CTemplates::~CTemplates() = default;

bool CTemplates::Load(CBaseStreamIn& stream) { return LoadRuleTable(stream, *this); }

// Reads blocks until no word is left. An unknown word at the top level is passed over. Items and
// templates live on the heap behind owning pointers, so the plain pointers in the maps and in the
// templates stay valid as the owning lists grow.
void CTemplates::LoadText(const std::string& text) {
  CUtlScriptParser parser(text);
  for (;;) {
    std::string word;
    const int32_t top = parser.ReadKeyword(kDecalTopLevel, word);
    if (word.empty()) break;
    if (top == kDecalItem) {
      auto item = std::make_unique<CItem>();
      parser.ReadIdentifier(item->name);
      for (bool open = true; open;) {
        switch (ReadRuleKeyword(parser, kDecalItemWords)) {
          case kRuleEnd:
          case kDecalItemEnd: open = false; break;
          case kDecalDecal: {
            std::string name;
            parser.ReadName(name);
            if (const PatchGround::CMaterial* material = FindGround(m_library, name)) {
              // A still image is stored as a looping animation with one frame of the longest
              // duration, so items hold a single kind of image.
              CAnimation still;
              still.frames.push_back({material, kRuleHighest});
              still.looping = true;
              item->animations.push_back(std::move(still));
            }
            break;
          }
          case kDecalAnimatedDecal: ReadAnimation(parser, m_library, *item); break;
          case kDecalForbiddenMaterial: ReadMaterialRule(parser, item->forbidden); break;
          case kDecalRequiredMaterial: ReadMaterialRule(parser, item->required); break;
          case kDecalXZScale:
            parser.ReadFloat(item->xzScale.x);
            parser.ReadFloat(item->xzScale.y);
            break;
          case kDecalProgressFadeLength: parser.ReadFloat(item->progressFadeLength); break;
          case kDecalOpacity: parser.ReadFloat(item->opacity); break;
          case kDecalFadeDuration:
            parser.ReadFloat(item->fadeIn);
            parser.ReadFloat(item->fadeOut);
            break;
          case kDecalMaterialRadius: parser.ReadFloat(item->materialRadius); break;
          default: break;
        }
      }
      // One counter for each rule, sized once all rules are read. MatchesGround uses a rule's
      // index for its counter without a further check, so rules added later would need counters
      // too.
      item->m_forbiddenCounts.assign(item->forbidden.size(), 0u);
      item->m_requiredCounts.assign(item->required.size(), 0u);
      // A repeated name makes the map point to the newer item. The older one stays owned, so
      // templates that already refer to it keep a valid pointer. The pointer is taken here because
      // the next line empties item.
      m_items[item->name] = item.get();
      m_ownedItems.push_back(std::move(item));
    } else if (top == kDecalTemplate) {
      auto templ = std::make_unique<CTemplate>();
      parser.ReadIdentifier(templ->name);
      for (bool open = true; open;) {
        switch (ReadRuleKeyword(parser, kDecalTemplateWords)) {
          case kRuleEnd:
          case kDecalTemplateEnd: open = false; break;
          case kDecalTemplateItem: {
            std::string name;
            parser.ReadName(name);
            // Looked up at once: a name not yet defined is left out of the template, and an item
            // named twice is listed twice.
            if (CItem* item = FindItem(name)) templ->items.push_back(item);
            break;
          }
          case kDecalLifetime:
            parser.ReadFloat(templ->lifetimeMin);
            parser.ReadFloat(templ->lifetimeMax);
            break;
          case kDecalPersistent: {
            int32_t value = 0;
            parser.ReadInt(value);
            templ->persistent = value != 0;
            break;
          }
          case kDecalSortKeyBase: parser.ReadInt(templ->sortKeyBase); break;
          default: break;
        }
      }
      // As with items, the last template of a name is the one FindTemplate returns.
      m_templates[templ->name] = templ.get();
      m_ownedTemplates.push_back(std::move(templ));
    }
  }
}

CTemplate* CTemplates::FindTemplate(const std::string& name) const {
  const auto found = m_templates.find(name);
  return found != m_templates.end() ? found->second : nullptr;
}

CItem* CTemplates::FindItem(const std::string& name) const {
  const auto found = m_items.find(name);
  return found != m_items.end() ? found->second : nullptr;
}

// Returns whether the ground within materialRadius of (x, z) meets both rule lists; low and high
// bound the height in which patches are collected. The counters and the patch list are members
// reused from call to call, so two calls on the same item must not overlap.
bool CItem::MatchesGround(const PatchGround::CWorld& world, float x, float z, float low, float high) {
  for (uint32_t& count : m_forbiddenCounts) count = 0;
  for (uint32_t& count : m_requiredCounts) count = 0;
  m_patches.clear();
  const float r = materialRadius;
  const float c = world.GetCellSize();
  uint32_t total = 0;
  // Without a usable cell size or spot no cell can be counted.
  if (std::isfinite(r) && std::isfinite(x) && std::isfinite(z) && std::isfinite(c) && c > 0.0f) {
    world.CollectPatchesInBox(CMatBoundingBox(CMatVector3(x - r, low, z - r), CMatVector3(x + r, high, z + r)),
                              m_patches);
    // The walk reaches at least one cell to each side. With a radius smaller than a cell it still
    // takes a step at the spot itself, so the cell under it is visited.
    const float m = std::max(r, c);
    const PatchGround::CPatternManager* patterns = world.GetPatternManager();
    for (PatchGround::CPatch* patch : m_patches) {
      CMatBoundingBox flat = patch->GetBounds();
      // Heights are set to zero in the box and in the sphere, which turns the test into a circle
      // against a rectangle on the ground. It drops patches that touch just the corners of the
      // search box.
      flat.min.y = 0.0f;
      flat.max.y = 0.0f;
      if (!SphereOverlapsBox(CMatSphere(CMatVector3(x, 0.0f, z), r), flat)) continue;
      // The rule that decides for each of the patch's four layers; a
      // required rule wins over a forbidden one, the last of a list wins.
      int32_t layerRule[4] = {-1, -1, -1, -1};
      bool layerForbidden[4] = {false, false, false, false};
      for (int i = 0; i < 4; ++i) {
        const PatchGround::CPattern* pattern =
            patterns != nullptr ? patterns->GetPattern(patch->GetPatterns()[static_cast<size_t>(i)]) : nullptr;
        if (pattern == nullptr) continue;
        // Converted the same way as the id in ReadMaterialRule, so the two compare equal for the
        // same value.
        const uint32_t id = static_cast<uint32_t>(pattern->physicsMaterialValue);
        for (size_t j = 0; j < forbidden.size(); ++j) {
          if (forbidden[j].id != id) continue;
          layerRule[i] = static_cast<int32_t>(j);
          layerForbidden[i] = true;
        }
        for (size_t j = 0; j < required.size(); ++j) {
          if (required[j].id != id) continue;
          layerRule[i] = static_cast<int32_t>(j);
          layerForbidden[i] = false;
        }
      }
      // From here on positions are relative to the patch's origin, and cu and cv give the cell
      // under the spot.
      const float lx = x - patch->GetOrigin().x;
      const float lz = z - patch->GetOrigin().z;
      const int32_t cu = static_cast<int32_t>(lx / c);
      const int32_t cv = static_cast<int32_t>(lz / c);
      const int32_t width = patch->GetColumns();
      const int32_t height = patch->GetRows();
      const std::vector<uint8_t>& layers = patch->GetCellLayers();
      // Steps far before the patch only reach columns below 0: start just
      // before it.
      const auto firstStep = [c](float start) {
        if (start >= -2.0f * c) return start;
        return start + std::floor((-2.0f * c - start) / c) * c;
      };
      // Ends the walk one cell past the patch. Together with firstStep this ties the number of
      // steps to the patch's size, however large the radius is.
      const float uLimit = static_cast<float>(width + 1) * c;
      const float vLimit = static_cast<float>(height + 1) * c;
      for (float a = firstStep(lx - m); a <= lx + m && a < uLimit; a += c) {
        const int32_t u = static_cast<int32_t>(a / c);
        if (u < 0 || u >= width) continue;
        for (float b = firstStep(lz - m); b <= lz + m && b < vLimit; b += c) {
          const int32_t v = static_cast<int32_t>(b / c);
          if (v < 0 || v >= height) continue;
          const float du = (static_cast<float>(u) + 0.5f) * c - lx;
          const float dv = (static_cast<float>(v) + 0.5f) * c - lz;
          // A cell counts when its centre lies within the radius, or when it is the cell under the
          // spot. With c = 2, r = 1 and the spot at (0.2, 0.2), the centre (1, 1) has a squared
          // distance of 1.28, above 1, yet the cell counts.
          if (!(u == cu && v == cv) && du * du + dv * dv > r * r) continue;
          // Counted before the layer is looked up, so cells whose material no rule names still
          // lower every rule's fraction.
          ++total;
          // Rows are stored in reverse order, v = 0 being the last. In a patch 8 wide and 4 high,
          // u = 3 and v = 0 give 3 * 8 + 3 = 27.
          const size_t index =
              static_cast<size_t>(height - v - 1) * static_cast<size_t>(width) + static_cast<size_t>(u);
          if (index >= layers.size()) continue;
          const uint8_t layer = layers[index];
          if (layer > 3 || layerRule[layer] < 0) continue;
          if (layerForbidden[layer]) {
            ++m_forbiddenCounts[static_cast<size_t>(layerRule[layer])];
          } else {
            ++m_requiredCounts[static_cast<size_t>(layerRule[layer])];
          }
        }
      }
    }
  }
  // With no cell counted the item is accepted, even if it has required rules. This also keeps the
  // divisions below from dividing by zero.
  if (total == 0) return true;
  const float cells = static_cast<float>(total);
  for (size_t j = 0; j < forbidden.size(); ++j) {
    // Reaching the share is enough to reject: 10 of 40 cells is 0.25, which fails a forbidden
    // share of 0.25. A forbidden share of 0 rejects wherever cells were counted.
    if (static_cast<float>(m_forbiddenCounts[j]) / cells >= forbidden[j].share) return false;
  }
  for (size_t j = 0; j < required.size(); ++j) {
    // Here an equal share passes: the same 10 of 40 cells satisfy a required share of 0.25, while
    // 9 do not. Every required rule must hold, not just one of them.
    if (static_cast<float>(m_requiredCounts[j]) / cells < required[j].share) return false;
  }
  return true;
}

}  // namespace Game::Ground::DynamicDecal
