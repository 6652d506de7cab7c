#pragma once
// Display elements for quads the interface's 16-bit image format cannot
// carry: video frames (float positions in screen fractions, two textures,
// shader factors and a blend mode per quad) and textured quads with float
// positions whose texture window can turn about a pivot.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/vertices.h"
#include "code_shared/ui/color.h"
#include "code_shared/ui/display_element.h"
#include "code_shared/ui/vertex_group.h"

class CDspTexture;
class CShdVS_RGBQuad;
class CShdPS_RGBQuad;
class CShdVS_TextureQuad3D_Standard;
class CShdVS_TextureQuad3D_MonoColor;
class CShdPS_TextureQuad3D_Standard;
class CShdPS_TextureQuad3D_MonoColor;
class CShdPS_TextureQuad3D_Trans;

#pragma pack(push, 1)
// Position in fractions of the screen (z 1.0) and texture coordinate.
struct CUIVideoVertex {
  float x, y, z;
  float u, v;
};
// Position in fractions of the screen, z the homogeneous w; two colours;
// texture coordinate in texels.
struct CUITextureVertex3D {
  float x, y, z;
  CUIColor color;
  CUIColor color2;
  float u, v;
};
#pragma pack(pop)
static_assert(sizeof(CUIVideoVertex) == 20 && sizeof(CUITextureVertex3D) == 28);

class CUIVideoVertices final : public CDspFixedVertices<0x20001u, 20> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};
class CUITextureVertices3D final : public CDspFixedVertices<0x38001u, 28> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};

class CUIDisplayVideoElement : public CUIDisplayElement {
 public:
  struct RGBBatch {
    CDspTexture* texture = nullptr;
    CDspTexture* second = nullptr;
    float firstFactor[4] = {};
    float secondFactor[4] = {};
    int32_t blend = 5;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint8_t layer = 0;
  };

  CUIDisplayVideoElement(CUIDisplay& display, uint32_t quads);
  ~CUIDisplayVideoElement() override;

  // Every quad is its own batch.
  void AddRGBQuad(CDspTexture* texture, CDspTexture* second, const CUIVideoVertex* vertices, const float* firstFactor,
                  const float* secondFactor, int32_t blend, uint8_t layerOffset, CUIPoint offset);

  // Drops this frame's quads drawn with the texture, which is going away
  // before the frame is rendered (a clip closed or replaced by a click).
  void ForgetTexture(const CDspTexture* texture);

  void RenderLayer(uint8_t layer, const float* mapping, const float* fractionMapping) override;
  uint8_t MarkLayers(uint8_t* usedLayers) override;
  void FinishFrame() override;
  void ResetFrame() override;
  void MarkQueue() override;
  void ReturnToMark() override;

  const std::vector<RGBBatch>& GetBatches() const { return m_batches; }
  const CUIVideoVertex* GetVertices() const { return reinterpret_cast<const CUIVideoVertex*>(m_group.write); }

 private:
  CUIVertexGroup m_group;
  std::vector<RGBBatch> m_batches;
  CUIQueueMark m_mark;
  std::unique_ptr<CShdVS_RGBQuad> m_vs;
  std::unique_ptr<CShdPS_RGBQuad> m_ps;
};

class CUIDisplayQuad3DElement : public CUIDisplayElement {
 public:
  struct Batch {
    CDspTexture* texture = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint8_t blend = 0;
    uint8_t layer = 0;
    int32_t kind = 0;  // 0 standard, 1 threshold quads
  };

  CUIDisplayQuad3DElement(CUIDisplay& display, uint32_t quads);
  ~CUIDisplayQuad3DElement() override;

  virtual void AddQuad(CDspTexture* texture, const CUITextureVertex3D* vertices, uint8_t blend, uint8_t layerOffset);
  virtual void AddTransQuad(CDspTexture* texture, const CUITextureVertex3D* vertices, uint8_t layerOffset);
  // The destination's corners stay; the source corners turn about the
  // pivot (in texels).
  virtual void DrawRotated(CDspTexture* texture, const float* destination, const CUIRect& source, CUIColor color,
                           uint8_t blend, uint8_t layerOffset, CUIPoint pivot, float angle);

  void RenderLayer(uint8_t layer, const float* mapping, const float* fractionMapping) override;
  uint8_t MarkLayers(uint8_t* usedLayers) override;
  void FinishFrame() override;
  void ResetFrame() override;
  void MarkQueue() override;
  void ReturnToMark() override;

  const std::vector<Batch>& GetBatches() const { return m_batches; }
  const CUITextureVertex3D* GetVertices() const { return reinterpret_cast<const CUITextureVertex3D*>(m_group.write); }
  static uint64_t BatchKey(const Batch& batch);

 private:
  Batch& GetBatch(int32_t kind, CDspTexture* texture, uint8_t layerOffset, uint8_t blend);
  void Append(int32_t kind, CDspTexture* texture, const CUITextureVertex3D* vertices, uint8_t blend,
              uint8_t layerOffset);

  CUIVertexGroup m_group;
  std::vector<Batch> m_batches;
  CUIQueueMark m_mark;
  std::unique_ptr<CShdVS_TextureQuad3D_Standard> m_vs;
  std::unique_ptr<CShdVS_TextureQuad3D_MonoColor> m_vsMono;
  std::unique_ptr<CShdPS_TextureQuad3D_Standard> m_ps;
  std::unique_ptr<CShdPS_TextureQuad3D_MonoColor> m_psMono;
  std::unique_ptr<CShdPS_TextureQuad3D_Trans> m_psTrans;
};
