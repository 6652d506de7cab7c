#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/light.h"
#include "code_shared/display/shaders/generated_shaders.h"

class CDspContext;
class CDspView;
class CScnList;

namespace PatchGround {

class CBuffer;
class CCachePagePool;
class CLightMapManager;
class CPatch;
struct CPatchInstance;

// Draws the visible patches of one view from their baked pages, with the
// lights that reach each patch and, where the level has them, light maps.
class CRender {
 public:
  CRender(CCachePagePool* pagePool, CBuffer* buffer, float cellSize, float heightRange);
  virtual ~CRender();
  CRender(const CRender&) = delete;
  CRender& operator=(const CRender&) = delete;

  void SetVisible(const std::vector<CPatchInstance*>& list);
  // For when the instances go before the next draw.
  void ClearVisible() { m_visible.clear(); }
  // Draws the visible list and empties it.
  void Render(CDspView& view, const CDspContext& baseContext, const CLightMapManager* lightMaps, CScnList* scene);
  void SetUpPatchLights(CDspContext& context, CScnList& scene, const CPatch& patch);
  const std::vector<CPatchInstance*>& GetVisible() const { return m_visible; }

 private:
  CCachePagePool* m_pagePool;
  CBuffer* m_buffer;
  float m_cellSize;
  float m_heightRange;
  CShdPS_PGRFinal m_pixelShader;
  CShdVS_PGRFinal m_vertexShader;
  std::vector<CPatchInstance*> m_visible;
  std::vector<CDspSpotLight> m_lights;
};

}  // namespace PatchGround
