#pragma once
// What the scene's material kinds share: the base with a render-pass target
// and the "No Shadow" option, the base of the multi-platform kinds with the
// "No Fog" option, and the small steps their constructors and Apply
// operations have in common.

#include <cstdint>
#include <memory>

#include "code_shared/display/material.h"
#include "code_shared/display/texture.h"

class CBaseMemoryStreamIn;

class CMtlMaterialBase : public CDspMaterial {
 public:
  // The pass mask comes from the choice value at `targetIndex`.
  CMtlMaterialBase(int32_t transparency, CBaseMemoryStreamIn& stream, uint32_t targetIndex);

  uint32_t GetPassMask() const override { return PassMask; }

  // The choice "Target" and the flag "No Shadow".
  static void DescribeTarget(CDspMaterialDescription& description);

  uint32_t PassMask = 1;  // 1 Default, 2 Background, 4 Foreground, 8 Interface
  bool NoShadow = false;
};

class CMtlMulPlatBase : public CDspMaterial {
 public:
  CMtlMulPlatBase(int32_t transparency, CBaseMemoryStreamIn& stream);

  // The flag "No Fog".
  static void DescribeFog(CDspMaterialDescription& description);
};

// The choice "Alpha Mode" that the specular kinds add before "Target"; its
// value is their pass mask.
void MtlDescribeAlphaMode(CDspMaterialDescription& description);

// The texture parameter `code` of the material loaded as a 2D texture of the
// file's own format; null when the definition has none.
std::unique_ptr<CDspStdTexture> MtlLoadTexture(const CDspMaterial& material, uint32_t code);
// The colour parameter, or the colour default (1, 0, 1) when missing.
CMatColor MtlReadColor(const CDspMaterial& material, uint32_t code);
// The float parameter, or `fallback` when missing.
float MtlReadFloat(const CDspMaterial& material, uint32_t code, float fallback);

// Sampler filters and address modes of the state cache.
constexpr int32_t MtlFilterLinear = 0;  // linear with mipmaps
constexpr int32_t MtlFilterAnisotropic = 2;
constexpr int32_t MtlAddressWrap = 0;
constexpr int32_t MtlAddressClamp = 1;

// Sampler set-up of Apply: filter (0 linear with mipmaps, 2 anisotropic) and
// address mode (0 wrap, 1 clamp) of the stage, then the texture. A missing
// texture clears the stage rather than leaving another draw's texture there.
void MtlBindSampler(int32_t stage, const CDspTexture* texture, int32_t filter, int32_t address);
