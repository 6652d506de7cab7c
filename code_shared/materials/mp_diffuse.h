#pragma once
// The multi-platform diffuse kinds ('md', 'mu', 'mb', 'ms', 'ma', 'mf', 'ml',
// 'mx', 'm#'): a diffuse texture with an alpha mask and, per kind, a
// specular map, a second alpha or fade map or a layer (light) map on the
// second texture coordinates. Their shaders run on shader model 2.0 and
// 3.0 alike. The kinds differ only in data (CMtlMPKindInfo) and in the
// shader pair their handler owns.

#include <cstdint>
#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/materials/material_base.h"

class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

// Texture slots of a kind's record and the parameter code each is read from.
enum : uint32_t {
  MtlMPDiffuseSlot = 0,   // 'dffs'
  MtlMPCustom1Slot = 1,   // 'cst1'
  MtlMPSpecularSlot = 2,  // 'spcl'
  MtlMPCustom2Slot = 3,   // 'cst2'
  MtlMPSlotCount = 4,
};

struct CMtlMPKindInfo {
  enum class VertexInput { None, TextureTransform, LayerTransform };
  enum class PixelInput { None, ColorExponent, Exponent };
  enum class Layer { None, Optional, Required };
  enum class Entry { End, Texture, Color, Float };
  struct Sampler {
    uint32_t slot;
    int32_t filter;   // 0 linear with mipmaps, 2 anisotropic
    int32_t address;  // 0 wrap, 1 clamp
    bool layer;       // the layer map: light maps of the context take its place
  };
  struct DescriptionEntry {
    Entry kind;
    const char* name;
    uint32_t code;
  };

  uint16_t typeCode;
  int32_t transparency;
  const char* handlerName;
  const char* describeName;
  uint32_t vertexMask;
  bool lightMapCapable;  // render flag 0x10
  bool withContext;      // the pixel selection takes the pass's lights
  VertexInput vertexInput;
  PixelInput pixelInput;
  uint32_t pixelInputField;  // its place in the pixel register record
  float exponentDefault;
  Layer layer;
  int32_t blendMode;
  float alphaReference;
  Sampler samplers[4];
  uint32_t samplerCount;
  DescriptionEntry entries[7];
};

// The kind of a type code, null for codes outside the nine.
const CMtlMPKindInfo* MtlMPKindInfo(uint16_t typeCode);
// Fills the kind's description; false for codes outside the nine.
bool MtlDescribeMP(uint16_t typeCode, CDspMaterialDescription& description);

class CMtlMPMaterial : public CMtlMulPlatBase {
 public:
  CMtlMPMaterial(const CMtlMPKindInfo& info, CBaseMemoryStreamIn& stream);

  uint16_t GetTypeCode() const override { return m_info.typeCode; }
  void Describe(CDspMaterialDescription& description) const override;

  // The record the handler draws from.
  std::unique_ptr<CDspStdTexture> Textures[MtlMPSlotCount];
  CMatColor SpecularColor;
  float SpecularExponent = 32.0f;
  float LayerTransform[4] = {1.0f, 1.0f, 0.0f, 0.0f};

 protected:
  uint32_t Apply(CDspGeneratedVertexShader& vertexShader, CDspGeneratedPixelShader& pixelShader, CDspContext& context);

 private:
  const CMtlMPKindInfo& m_info;
};

template <class VS, class PS, uint16_t Code>
class CMtlMPHandler : public CDspMaterialHandlerSingleton<CMtlMPHandler<VS, PS, Code>> {
 public:
  CMtlMPHandler() : CDspMaterialHandlerSingleton<CMtlMPHandler<VS, PS, Code>>(MtlMPKindInfo(Code)->handlerName) {}
  VS VertexShader;
  PS PixelShader;
};

template <class Handler, uint16_t Code>
class CMtlMPKind : public CMtlMPMaterial {
 public:
  static constexpr uint16_t kTypeCode = Code;
  explicit CMtlMPKind(CBaseMemoryStreamIn& stream) : CMtlMPMaterial(*MtlMPKindInfo(Code), stream) {}
  uint32_t Bind(CDspView&, CDspContext& context, CDspMaterialDynamicData*) override {
    Handler* handler = Handler::Get();
    return Apply(handler->VertexShader, handler->PixelShader, context);
  }
};

using CMtlMPDiffuseHandler = CMtlMPHandler<CShdVS_MPDiffuseSpecular, CShdPS_MPDiffuse, 0x6D64>;
using CMtlMPDiffuseUnshadedHandler = CMtlMPHandler<CShdVS_MPDiffuseUnshaded, CShdPS_MPDiffuseUnshaded, 0x6D75>;
using CMtlMPDiffuseBlendedHandler = CMtlMPHandler<CShdVS_MPDiffuseSpecular, CShdPS_MPDiffuseBlended, 0x6D62>;
using CMtlMPDiffuseSpecularHandler = CMtlMPHandler<CShdVS_MPDiffuseSpecular, CShdPS_MPDiffuseSpecular, 0x6D73>;
using CMtlMPDiffuseSpecularAlphaHandler =
    CMtlMPHandler<CShdVS_MPDiffuseSpecular, CShdPS_MPDiffuseSpecularAlpha, 0x6D61>;
using CMtlMPDiffuseSpecularFadeHandler = CMtlMPHandler<CShdVS_MPDiffuseSpecular, CShdPS_MPDiffuseSpecularFade, 0x6D66>;
using CMtlMPDiffuseUnshadedLayeredHandler =
    CMtlMPHandler<CShdVS_MPDiffuseUnshadedLayered, CShdPS_MPDiffuseUnshadedLayered, 0x6D6C>;
using CMtlMPDiffuseUnshadedSpecularLayeredHandler =
    CMtlMPHandler<CShdVS_MPDiffuseUnshadedSpecularLayered, CShdPS_MPDiffuseUnshadedSpecularLayered, 0x6D78>;
using CMtlMPDiffuseUnshadedLayeredBlendedHandler =
    CMtlMPHandler<CShdVS_MPDiffuseUnshadedLayered, CShdPS_MPDiffuseUnshadedLayeredBlended, 0x6D23>;

#define KST_MTL_MP_KIND(Name, Code)                           \
  class Name final : public CMtlMPKind<Name##Handler, Code> { \
   public:                                                    \
    using CMtlMPKind<Name##Handler, Code>::CMtlMPKind;        \
  }

KST_MTL_MP_KIND(CMtlMPDiffuse, 0x6D64);
KST_MTL_MP_KIND(CMtlMPDiffuseUnshaded, 0x6D75);
KST_MTL_MP_KIND(CMtlMPDiffuseBlended, 0x6D62);
KST_MTL_MP_KIND(CMtlMPDiffuseSpecular, 0x6D73);
KST_MTL_MP_KIND(CMtlMPDiffuseSpecularAlpha, 0x6D61);
KST_MTL_MP_KIND(CMtlMPDiffuseSpecularFade, 0x6D66);
KST_MTL_MP_KIND(CMtlMPDiffuseUnshadedLayered, 0x6D6C);
KST_MTL_MP_KIND(CMtlMPDiffuseUnshadedSpecularLayered, 0x6D78);
KST_MTL_MP_KIND(CMtlMPDiffuseUnshadedLayeredBlended, 0x6D23);

#undef KST_MTL_MP_KIND
