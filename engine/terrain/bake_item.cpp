/*
 * Gathers what is needed to bake one terrain patch: the texture mapping of its four pattern layers
 * and the decals lying on it. The constructor works out the mapping, then the two Add methods turn
 * the decals found in the patch's bounds into overlays placed relative to the patch. Both append
 * to one list and sort all of it again, so static and dynamic decals end up in a single drawing
 * order. The item keeps plain pointers to the instance, patterns and textures, which must outlive
 * it.
 */
#include "engine/terrain/bake_item.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/texture.h"
#include "engine/terrain/decal.h"
#include "engine/terrain/decal_manager.h"
#include "engine/terrain/dynamic_decal.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/pattern_manager.h"
#include "engine/terrain/world.h"

namespace PatchGround {

namespace {

std::array<float, 4> Rotation(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c, -s, s, c};
}

}  // namespace

CBakeItem::CBakeItem(const CPatternManager* patternManager, CPatchInstance* bakedInstance, float cellSize,
                     const CTextureManager* /*textures*/, const std::array<float, 2>& texel)
    : instance(bakedInstance), texelSize(texel) {
  const CPatch& patch = *instance->patch;
  const float rows = static_cast<float>(patch.GetRows());
  const CMatVector3& origin = patch.GetOrigin();
  // A missing pattern leaves a null entry with scale 1 and angle 0, so the layer still has a
  // usable mapping. As an example, scale 0.5, origin x 8, cell size 4 and a texel of 1/64 give a u
  // scale of 0.515625 and a u offset of 0.9921875: the span 1 to 1.5, widened by 0.0078125 at each
  // end. The v offset starts from the far edge and is negated, since v runs against z.
  for (size_t i = 0; i < 4; ++i) {
    patterns[i] = patternManager != nullptr ? patternManager->GetPattern(patch.GetPatterns()[i]) : nullptr;
    float su = 1.0f, sv = 1.0f, angle = 0.0f;
    if (patterns[i] != nullptr) {
      su = patterns[i]->scaleU;
      sv = patterns[i]->scaleV;
      angle = patterns[i]->angle;
    }
    rotations[i] = Rotation(angle);
    // Texture space follows the world in cells, so neighbours tile without
    // seams; one texel more on each side covers the slot's half-texel rim.
    tilings[i] = {su * (1.0f + 2.0f * texelSize[0]), sv * (1.0f + 2.0f * texelSize[1]),
                  origin.x / cellSize * su - su * texelSize[0],
                  -(rows * cellSize + origin.z) / cellSize * sv - sv * texelSize[1]};
  }
}

CBakeOverlay CBakeItem::Place(float x, float z, float angle, float halfX, float halfZ) const {
  const CMatBoundingBox& bounds = instance->patch->GetBounds();
  CBakeOverlay overlay;
  // With bounds starting at x 10 and ending at z 50, a decal at (12, 45) lands at (2, 5). The z
  // axis is flipped so that it counts from the far edge.
  overlay.x = x - bounds.min.x;
  overlay.z = bounds.max.z - z;
  overlay.halfExtentX = halfX;
  overlay.halfExtentZ = halfZ;
  overlay.rotation = Rotation(-angle);
  return overlay;
}

void CBakeItem::AddStaticDecals(CDecalManager* decals, uint32_t lightingVariant) {
  if (decals == nullptr) return;
  std::vector<CDecal*> found;
  decals->CollectInBox(instance->patch->GetBounds(), found);
  overlays.reserve(overlays.size() + found.size());
  // The modulo keeps the shift within the 32 bits of the mask, so variant 33 tests the same bit as
  // variant 1.
  const uint32_t bit = 1u << (lightingVariant % 32);
  for (const CDecal* decal : found) {
    const CDecalTemplate* decalTemplate = decal->GetTemplate();
    if (decalTemplate == nullptr || (decal->GetLayerMask() & bit) == 0) continue;
    const CDecalManager::TexturePair* pair = decals->FindTexturePair(decalTemplate->texturePairKey);
    // A static decal needs its colour texture and is skipped without one; the normal texture is
    // optional.
    if (pair == nullptr || pair->textures[0] == nullptr) continue;
    CBakeOverlay overlay =
        Place(decal->m_position[0], decal->m_position[1], decal->m_angle,
              decalTemplate->sizeX * decal->m_scale[0] * 0.5f, decalTemplate->sizeZ * decal->m_scale[1] * 0.5f);
    overlay.colourTexture = pair->textures[0].get();
    overlay.normalTexture = decalTemplate->normalFlag == 1 ? pair->textures[1].get() : nullptr;
    overlay.opacity = decal->m_opacity;
    overlay.lightCentre = decal->m_lightCentre;
    overlay.lightWidth = decal->m_lightWidth;
    overlay.kind = static_cast<int32_t>(decalTemplate->kind);
    const float* uv = decalTemplate->uvRect;
    // The v axis starts at the rectangle's last edge and runs backwards: (0.25, 0.5, 0.75, 1)
    // becomes (0.5, -0.5, 0.25, 1).
    overlay.sourceRect = {uv[2] - uv[0], -(uv[3] - uv[1]), uv[0], uv[3]};
    overlay.sortKey = static_cast<int32_t>(decal->m_sortKey);
    // Static decals share order 0, so at an equal sort key a dynamic decal with a positive order
    // is drawn after them.
    overlay.order = 0;
    overlay.heightValue = decal->m_heightRange[1];
    overlays.push_back(overlay);
  }
  Sort();
}

void CBakeItem::AddDynamicDecals(const CDynamicDecals& decals) {
  std::vector<CDynamicDecal*> found;
  decals.CollectInBox(instance->patch->GetBounds(), found);
  overlays.reserve(overlays.size() + found.size());
  for (const CDynamicDecal* decal : found) {
    const CMaterial* decalTemplate = decal->GetTemplate();
    // Dynamic decals are taken whatever the lighting variant; only a missing template leaves one
    // out.
    if (decalTemplate == nullptr) continue;
    CBakeOverlay overlay =
        Place(decal->m_position[0], decal->m_position[1], decal->m_angle,
              decalTemplate->sizeX / 2.0f * decal->m_scale[0], decalTemplate->sizeZ / 2.0f * decal->m_scale[1]);
    overlay.colourTexture = decalTemplate->colourTexture;
    overlay.normalTexture = decalTemplate->hasNormal != 0 ? decalTemplate->normalTexture : nullptr;
    overlay.opacity = decal->m_opacity;
    overlay.lightCentre = decal->m_lightCentre;
    overlay.lightWidth = decal->m_lightWidth;
    overlay.kind = static_cast<int32_t>(decalTemplate->kind);
    float w = 1.0f, h = 1.0f;
    if (decalTemplate->colourTexture != nullptr) {
      const CDspTextureInfo& info = decalTemplate->colourTexture->GetInfo();
      // A texture without size keeps the raw pixel values rather than dividing by 0.
      if (info.width != 0) w = static_cast<float>(info.width);
      if (info.height != 0) h = static_cast<float>(info.height);
    }
    // The template's rectangle is in pixels and is divided by the texture size. Left 64, top 32,
    // width 128 and height 64 on a 256 by 128 texture give (0.5, -0.5, 0.25, 0.75).
    overlay.sourceRect = {static_cast<float>(decalTemplate->width) / w, -static_cast<float>(decalTemplate->height) / h,
                          static_cast<float>(decalTemplate->left) / w,
                          static_cast<float>(decalTemplate->top + decalTemplate->height) / h};
    overlay.sortKey = static_cast<int32_t>(decal->m_sortKey);
    overlay.order = static_cast<int32_t>(decal->GetOrder());
    overlay.heightValue = decal->m_heightRange[1];
    overlays.push_back(overlay);
  }
  Sort();
}

void CBakeItem::Sort() {
  // The sort is stable, so overlays equal in all three keys stay in the order they were added, and
  // the order of the Add calls decides between them. Height values must not be NaN, which would
  // break the ordering the sort relies on.
  std::stable_sort(overlays.begin(), overlays.end(), [](const CBakeOverlay& a, const CBakeOverlay& b) {
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    if (a.order != b.order) return a.order < b.order;
    return a.heightValue < b.heightValue;
  });
}

}  // namespace PatchGround
