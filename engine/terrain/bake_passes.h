#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "code_shared/display/indices.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/vertices.h"

class CDspRenderStateCache;
class CDspRendertargetTexture;
class CDspStdTexture;
class CDspView;

namespace PatchGround {

class CBakeItem;
class CBuffer;
class CCachePagePool;
class CLayerMaskManager;
class CTextureManager;
struct CBakeOverlay;

using CRect4 = std::array<float, 4>;

// Entry `field` of a shader's register record, -1 without one.
inline int32_t RecordField(const int32_t* record, int field) { return record != nullptr ? record[field] : -1; }

// Decals drawn onto a page as screen quads: mode 0 colour, 1 normal, 2 the
// direct-light scale in the normal page's alpha.
class COverlayShaders {
 public:
  COverlayShaders();
  ~COverlayShaders();
  COverlayShaders(const COverlayShaders&) = delete;
  COverlayShaders& operator=(const COverlayShaders&) = delete;

  void SetMode(int32_t mode);
  // Constants, textures and samplers of one overlay inside the output
  // rectangle r; scale turns patch metres into patch units.
  void Prepare(const CBakeOverlay& overlay, const CRect4& r, float scaleX, float scaleY);
  int32_t GetMode() const { return m_mode; }

 private:
  CShdVS_BakeOverlayColor m_colourVertex;
  CShdVS_BakeOverlayNormal m_normalVertex;
  CShdPS_BakeOverlayColor m_colourPixel;
  CShdPS_BakeOverlayNormal m_normalPixel;
  CShdPS_BakeOverlayDirectLightScale m_lightPixel;
  std::unique_ptr<CDspPixelShaderSelect> m_select;
  int32_t m_mode = 0;
};

// The bake draws into a scratch target; each finished rectangle is copied
// into its page with a 3-pixel border that repeats its edge texels, so that
// filtering at the edge never reaches a neighbouring patch.
class CEdgeDilation {
 public:
  CEdgeDilation();
  ~CEdgeDilation();
  CEdgeDilation(const CEdgeDilation&) = delete;
  CEdgeDilation& operator=(const CEdgeDilation&) = delete;

  void SetActive(bool on);
  // True when the copy was made and the scratch view begun again: the
  // caller then sets its pass states anew.
  bool Queue(CDspView* pageView, const CRect4& inner, const CRect4& outer);
  bool IsActive() const { return m_active; }
  CDspView* GetScratchView() const { return m_scratchView; }
  CDspRendertargetTexture* GetScratchTarget() const { return m_scratch.get(); }

  // Per vertex: page position (x, y) and source (u, v) in page units.
  static std::array<CRect4, 16> Mesh(const CRect4& inner, const CRect4& outer);
  static const std::array<uint16_t, 54>& MeshIndices();

 private:
  void Flush();

  bool m_active = false;
  std::unique_ptr<CDspRendertargetTexture> m_scratch;
  CDspView* m_scratchView = nullptr;
  std::vector<std::pair<CRect4, CRect4>> m_queue;
  CDspView* m_target = nullptr;
  CDspFixedVertices<0x00000008u, 4> m_vertices;
  CDspStdIndices m_indices;
  int32_t m_declaration = -1;
  CShdVS_BakeEdgeDilation m_vertexShader;
  CShdPS_BakeEdgeDilation m_pixelShader;
};

// What both bake passes share: the pool, the overlays, the grid buffer and
// the per-item constants and draws.
class CBakePassBase {
 protected:
  CBakePassBase(CCachePagePool* pagePool, COverlayShaders* overlays, CBuffer* buffer, float cellSize)
      : m_pagePool(pagePool), m_overlays(overlays), m_buffer(buffer), m_cellSize(cellSize) {}
  ~CBakePassBase() = default;

  // Vertex constants of the item's layers, layer mask and output; binds the
  // layer-mask texture at the stage. Answers the output rectangle.
  CRect4 SetItemConstants(const CBakeItem& item, const int32_t* vertexRecord, const CLayerMaskManager* layerMasks,
                          int32_t layerMaskStage) const;
  // Binds the mesh grid's indices; false when there is none for the patch.
  bool BindIndices(CDspView& view, const CBakeItem& item) const;
  // The layers' textures of one kind (0 colour, 1 normal) and the masks of
  // layers 1-3.
  static void BindLayerTextures(CDspRenderStateCache& cache, const CBakeItem& item, const CTextureManager* textures,
                                int kind, const std::array<int32_t, 4>& layerStages,
                                const std::array<int32_t, 3>& maskStages);
  static void DrawGrid(CDspView& view, const CBakeItem& item);
  static void DrawOverlay(CBuffer& buffer);
  // Hands the finished rectangle to the dilation; true when the pass states
  // must be set again.
  bool Finish(CEdgeDilation& dilation, CDspView* pageView, const CBakeItem& item) const;

  CCachePagePool* m_pagePool;
  COverlayShaders* m_overlays;
  CBuffer* m_buffer;
  float m_cellSize;
};

class CColorBakePass : private CBakePassBase {
 public:
  CColorBakePass(CCachePagePool* pagePool, COverlayShaders* overlays, CBuffer* buffer, float cellSize);
  ~CColorBakePass();
  CColorBakePass(const CColorBakePass&) = delete;
  CColorBakePass& operator=(const CColorBakePass&) = delete;

  void SetLayerMask(uint8_t mask);
  uint8_t GetLayerMask() const { return m_layerMask; }
  void Bake(const std::vector<CBakeItem*>& items, const CLayerMaskManager* layerMasks, const CTextureManager* textures,
            CEdgeDilation& dilation);

 private:
  void SetUp();

  uint8_t m_layerMask = 255;
  CShdVS_BakeColor m_vertexShader;
  CShdPS_BakeColor m_pixelShader;
  CShdPS_BakeSingleLayerColor m_singleLayerShader;
  // Stages: colour layers 0-3, masks of layers 1-3, the layer mask.
  std::array<int32_t, 4> m_layerStages{-1, -1, -1, -1};
  std::array<int32_t, 3> m_maskStages{-1, -1, -1};
  int32_t m_layerMaskStage = -1;
  std::unique_ptr<CDspPixelShaderSelect> m_select;
};

class CNormalBakePass : private CBakePassBase {
 public:
  CNormalBakePass(CCachePagePool* pagePool, COverlayShaders* overlays, CBuffer* buffer, float cellSize);
  ~CNormalBakePass();
  CNormalBakePass(const CNormalBakePass&) = delete;
  CNormalBakePass& operator=(const CNormalBakePass&) = delete;

  void Bake(const std::vector<CBakeItem*>& items, const CLayerMaskManager* layerMasks, const CTextureManager* textures,
            float heightRange, CEdgeDilation& dilation);

 private:
  void SetUp();

  CShdVS_BakeNormal m_vertexShader;
  CShdPS_BakeNormal m_pixelShader;
  std::array<int32_t, 4> m_layerStages{-1, -1, -1, -1};
  std::array<int32_t, 3> m_maskStages{-1, -1, -1};
  int32_t m_layerMaskStage = -1;
  bool m_stagesKnown = false;
  std::unique_ptr<CDspPixelShaderSelect> m_select;
};

// The texture a layer's pattern names, or the manager's default of that kind.
const CDspStdTexture* LayerTexture(const CTextureManager* textures, const CBakeItem& item, size_t layer, int kind);

}  // namespace PatchGround
