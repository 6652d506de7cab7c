#pragma once
// The scene node of one water patch: a mesh grid drawn with a water
// material. It owns the per-draw block that tells the water shaders the
// grid's cell size and column count (vector 1), the texture-coordinate scale
// (vector 0) and the patch's two light maps (vectors 2 and 3 with their ids),
// keeps its bounds in line with the water's wave height and stores its
// settings in saved scenes. Main thread only.

#include <cstdint>
#include <memory>

#include "code_shared/display/material_dynamic_data.h"
#include "code_shared/scene/node.h"

class CDspMeshGrid;
class CMtlWater;

class CScnWaterMeshNode : public CScnNode {
 public:
  static constexpr uint32_t kWaterFlag = 0x4000;
  static constexpr uint8_t kVersion = 5;

  CScnWaterMeshNode(const CMatTransform& transform, CMtlWater* material, CDspMeshGrid* grid);
  ~CScnWaterMeshNode() override;

  void SetGrid(float cellSize, uint32_t columns, uint32_t rows);
  // Transforms are (scale u, scale v, offset u, offset v); the scales are
  // taken relative to the grid's extent.
  void SetLightMaps(int32_t id0, int32_t id1, const float (&transform0)[4], const float (&transform1)[4]);

  void Save(CBaseStreamOut& stream) const override;
  bool Load(CBaseStreamIn& stream) override;
  void UpdateLocalBounds() override;
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;
  CScnNode* Clone() const override;

  CMtlWater* GetMaterial() const { return m_material; }
  CDspMeshGrid* GetGrid() const { return m_grid; }
  CDspMaterialDynamicData& GetDrawBlock() { return *m_data; }
  const CDspMaterialDynamicData& GetDrawBlock() const { return *m_data; }
  float GetUScale() const { return m_uScale; }
  float GetVScale() const { return m_vScale; }

 private:
  CMtlWater* m_material;
  CDspMeshGrid* m_grid;
  std::unique_ptr<CDspMaterialDynamicData> m_data;
  float m_uScale = 1.0f;
  float m_vScale = 1.0f;
};
