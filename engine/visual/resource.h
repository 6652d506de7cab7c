#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "engine/visual/template_instance.h"

class CBaseStreamIn;
class CDspMaterial;
class CDspPointLight;
class CDspShadowVolumeMesh;
class CMtlMaterialModifier;
struct CMtlMaterialModifierSettings;
class CScnMaterialOverrides;
class CScnMeshNode;
class CScnResource;
struct CAniBlendNode;

namespace Visual {

class CResourceTemplate;

// The mesh nodes of one placed copy of a resource template, by part. Nodes
// start hidden; enabling a part shows its nodes.
class CResource : public CTemplateInstance {
 public:
  static constexpr uint8_t kUseModifiers = 0x01;
  static constexpr uint8_t kUseOverride = 0x02;

  CResource(CResourceTemplate* templ, uint32_t variant);
  ~CResource() override;

  // Makes the nodes of every part of the template, then shows the named one.
  void AddPart(const char* name) override;
  void InstantiatePart(uint16_t part);
  void EnablePart(const char* name, bool on) override;
  void ShowOnlyPart(const char* name) override;
  uint32_t GetPartNodeCount(const char* name) const;
  void SetTransform(const CMatTransform& transform) override;
  void SetNodeFlags(uint32_t bits, bool on);
  // (-1, -1, -1) to (1, 1, 1) without nodes.
  CMatBoundingBox GetBoundingBox() const;
  void CollectVisible(CScnList& list, bool shadowView, const CDspContext* context) override;
  void CollectShadowCasters(CScnList& list, bool shadowView) override;

  // With a material every node draws it; null returns to the other tables.
  void SetOverrideMaterial(CDspMaterial* material);
  // Wraps every material of the base tables with the settings (null:
  // none); takes effect through EnableModifiedMaterials.
  void SetMaterialModifier(const CMtlMaterialModifierSettings* settings);
  void EnableModifiedMaterials(bool on);
  void RefreshMaterials();
  // Poses every shown animated node by the playback's blend tree.
  void ApplyAnimation(CAniBlendNode* tree);

  // Drops every prebuilt shadow volume; with build, makes one per node whose
  // resource has CPU geometry, cast by the light (standing for the sun) and
  // kept in world space, which the lists then draw instead of the node.
  void BuildShadowVolumes(bool build, uint8_t tag, const CDspPointLight& light, float extrusion, float bias);
  const CDspShadowVolumeMesh* GetShadowVolume(size_t node) const {
    return node < m_shadowVolumes.size() && m_shadowVolumes[node] ? m_shadowVolumes[node]->mesh.get() : nullptr;
  }

  // The saved material-group states of the "default" part's nodes, copied
  // to the "damaged" part's nodes where that part has as many. Every record
  // the stream holds is consumed, also those no node takes; false when the
  // stream is cut short.
  bool ReadState(CBaseStreamIn& stream);

  uint8_t GetMaterialMode() const { return m_materialMode; }
  const std::vector<CScnMeshNode*>& GetNodes() const { return m_allNodes; }

 private:
  struct NodeRecord {
    CScnMeshNode* node;
    CMatTransform partTransform;
  };
  // One node's resource and its three material tables, made on first need.
  struct MaterialRecord {
    CScnResource* resource = nullptr;
    std::unique_ptr<CScnMaterialOverrides> modifier;
    std::unique_ptr<CScnMaterialOverrides> base;
    std::unique_ptr<CScnMaterialOverrides> override;
  };

  struct ShadowVolume {
    std::unique_ptr<CDspShadowVolumeMesh> mesh;
    uint8_t nearClip = 0;
    uint8_t tag = 0;
  };
  void Collect(CScnList& list, const CDspContext* context);

  const std::vector<NodeRecord>* FindNodes(const char* name) const;
  static void MakeTables(MaterialRecord& record);

  uint32_t m_variant;
  CResourceTemplate* m_resourceTemplate;
  uint8_t m_materialMode = 0;
  std::vector<std::unique_ptr<CMtlMaterialModifier>> m_modifiers;
  std::map<uint16_t, std::vector<NodeRecord>> m_parts;
  std::vector<CScnMeshNode*> m_animatedNodes;
  std::vector<MaterialRecord> m_animatedMaterials;
  std::vector<CScnMeshNode*> m_staticNodes;
  std::vector<MaterialRecord> m_staticMaterials;
  std::vector<CScnMeshNode*> m_allNodes;
  // One entry per element of m_allNodes.
  std::vector<std::unique_ptr<ShadowVolume>> m_shadowVolumes;
};

}  // namespace Visual
