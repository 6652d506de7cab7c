#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/material.h"
#include "code_shared/display/vertices.h"
#include "code_shared/scene/node.h"
#include "engine/visual/level.h"
#include "engine/visual/volume_fx_material.h"

class CBaseStreamIn;
class CDspStdIndices;

namespace Visual::VolumeFX {

// Slice corners: one position each.
class CVertices final : public CDspFixedVertices<1, 12> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};

// The material under which instances are queued with the transparent
// items; the instances draw themselves.
class CTemplateDspMaterial final : public CDspMaterial {
 public:
  CTemplateDspMaterial() : CDspMaterial(3) {}
  bool SetupPass(CDspView&, CDspContext&, int32_t) override { return false; }
  void EndPasses(int32_t, bool) override {}
  uint16_t GetTypeCode() const override { return kFogCode; }
  uint32_t GetPassMask() const override { return 1; }
  CDspTexture* GetTextureByCode(uint32_t) const override { return nullptr; }
  void Describe(CDspMaterialDescription&) const override {}
  uint32_t Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) override { return 0; }
};

// Slicing kinds: across X, Y or Z of the box, or facing the viewer.
enum : uint32_t { kSliceX = 0, kSliceY = 1, kSliceZ = 2, kSliceView = 3 };

// One kind of volume effect of a level: its material and the slices that
// cut the unit box. Read from the stream; a damaged record leaves the
// stream failed, and a slice count past what 16-bit indices address is
// refused (GetError).
class CTemplate : public CBaseReferenceable {
 public:
  // The most slices whose corners 16-bit indices can reach for every kind.
  static constexpr uint32_t kMaxSlices = 0x10000 / 6;

  CTemplate(CBaseStreamIn& stream, CMaterialFactory& factory);
  ~CTemplate() override;

  // Draws one instance box.
  void Render(CDspView& view, CDspContext& context, const CRenderRecord& record);
  void CollectRenderItems(CScnList& list, int32_t passArgument, const CRenderRecord& record);
  // The view direction in the box frame (d), where kind 3 cuts its slices;
  // the depth they span. False leaves the vertices as they were.
  float BuildViewSlices(const CMatVector3& viewDirection, const CMatVector3& size);
  // The first index of the half drawn for this view direction.
  uint32_t StartIndex(const CMatVector3& viewDirection) const;

  CDspMaterial* GetDisplayMaterial() { return &m_displayMaterial; }
  const std::string& GetName() const { return m_name; }
  uint16_t GetTypeCode() const { return m_typeCode; }
  uint32_t GetSlicingKind() const { return m_slicingKind; }
  uint32_t GetSliceCount() const { return m_sliceCount; }
  uint32_t GetLayerMask() const { return m_layerMask; }
  const CMaterialParameters& GetParameters() const { return m_parameters; }
  CMaterial* GetMaterial() const { return m_material.Get(); }
  CVertices* GetVertices() const { return m_vertices.get(); }
  CDspStdIndices* GetIndices() const { return m_indices.get(); }
  const std::string& GetError() const { return m_error; }

 private:
  void BuildGeometry();

  std::string m_name;
  uint16_t m_typeCode = 0;
  uint32_t m_slicingKind = 0;
  uint32_t m_sliceCount = 0;
  uint32_t m_layerMask = 0;
  CMaterialParameters m_parameters;
  CRef<CMaterial> m_material;
  std::unique_ptr<CVertices> m_vertices;
  std::unique_ptr<CDspStdIndices> m_indices;
  CTemplateDspMaterial m_displayMaterial;
  int32_t m_declaration = -1;
  std::string m_error;
};

// One placed box of a volume effect: from its corner at the node's origin
// to `size` along the node's axes.
class CInstance final : public CScnNode, public CBaseReferenceable {
 public:
  // Reads the record after the template name.
  CInstance(const CRef<CTemplate>& templ, CBaseStreamIn& stream);
  CInstance(const CRef<CTemplate>& templ, uint32_t id, const std::string& name, const CMatVector3& size,
            const CMatTransform& transform);

  bool GetDistance(const CMatVector3& point, float weight, float& distance) const override;
  void UpdateLocalBounds() override;
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;
  void RenderSelf(CDspView& view, CDspContext& context) override;
  void OnTransformChanged() override { UpdateLocalBounds(); }
  CScnNode* Clone() const override;

  CTemplate* GetTemplate() const { return m_template.Get(); }
  uint32_t GetId() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  const CMatVector3& GetSize() const { return m_size; }
  const CRenderRecord& GetRenderRecord() const { return m_record; }

 private:
  CMatVector3 m_size;
  CRef<CTemplate> m_template;
  std::string m_name;
  uint32_t m_id = 0;
  CRenderRecord m_record;
};

// The level's volume effects, read from its "VolumeFX" section.
class CScene : public CLevelSection {
 public:
  explicit CScene(CMaterialFactory& factory) : m_factory(factory) {}
  ~CScene() override;

  // False, with the reason in GetError, when the section is damaged.
  bool Load(CBaseStreamIn& stream, uint32_t lightingVariant);
  // Offers the instances shown for the level's lighting variant.
  void CollectVisible(CScnList& list) const;

  const std::map<std::string, CRef<CTemplate>>& GetTemplates() const { return m_templates; }
  const std::map<uint32_t, CRef<CInstance>>& GetInstancesById() const { return m_instancesById; }
  const std::vector<CRef<CInstance>>& GetInstances() const { return m_instances; }
  uint32_t GetLightingVariant() const { return m_lightingVariant; }
  const std::string& GetError() const { return m_error; }
  // Instances whose template the section lacks: read and left out.
  uint32_t GetSkippedCount() const { return m_skipped; }

 protected:
  virtual bool ReadBody(CBaseStreamIn& stream);
  // Null when the record is damaged.
  virtual CRef<CTemplate> CreateTemplate(CBaseStreamIn& stream);
  // Null when the record is damaged or names no template of the section.
  virtual CRef<CInstance> CreateInstance(CBaseStreamIn& stream);

 private:
  CMaterialFactory& m_factory;
  std::map<std::string, CRef<CTemplate>> m_templates;
  std::map<uint32_t, CRef<CInstance>> m_instancesById;
  std::vector<CRef<CInstance>> m_instances;
  uint32_t m_lightingVariant = 0;
  uint32_t m_skipped = 0;
  std::string m_error;
};

}  // namespace Visual::VolumeFX
