#pragma once
// The water surfaces of a level, read from its "Water Scene" section: each a
// grid mesh drawn by a water node with the material of one water kind,
// indexed by a scene trie. Per frame it finds the surfaces in view and their
// weighted heights (for the reflection plane) and hands the visible nodes to
// the scene list; the game asks it where an object meets the water and how
// deep it is in. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/texture.h"
#include "code_shared/materials/water_mesh_node.h"
#include "code_shared/math/plane_octant.h"
#include "engine/visual/level.h"
#include "engine/visual/scn_trie.h"

class CBaseStreamIn;
class CDspContext;
class CScnList;

namespace Visual {

class CWaterTemplates;

class CWaterInstance {
 public:
  CWaterInstance(uint16_t templateId, std::unique_ptr<CScnWaterMeshNode> node, std::unique_ptr<CDspMeshGrid> grid,
                 uint32_t key, uint8_t kind);

  CMatBoundingBox GetWorldBoundingBox() const { return m_node->worldBox; }
  CScnWaterMeshNode& GetNode() const { return *m_node; }
  uint16_t GetTemplateId() const { return m_templateId; }
  uint32_t GetKey() const { return m_key; }
  uint8_t GetKind() const { return m_kind; }

 private:
  uint16_t m_templateId;
  std::unique_ptr<CScnWaterMeshNode> m_node;
  std::unique_ptr<CDspMeshGrid> m_grid;
  uint32_t m_key;
  uint8_t m_kind;
};

struct CWaterSurfaceHit {
  CMatVector3 point;
  CMatVector3 normal;
  uint16_t templateId = 0;
  float immersion = 0.0f;
};

class CWaterScene : public CLevelSection {
 public:
  static constexpr uint8_t kNewestVersion = 4;

  // Reads the section; a section that does not read whole keeps what read
  // before the damage, and GetError tells.
  CWaterScene(CWaterTemplates& templates, CDspMeshGrids& grids, CBaseStreamIn& stream, int32_t lightingVariant);
  ~CWaterScene() override;
  CWaterScene(const CWaterScene&) = delete;
  CWaterScene& operator=(const CWaterScene&) = delete;

  // The first view is the camera's (its frustum keeps the view-projection
  // matrix it was made from).
  void Update(float time, const std::vector<CMatFrustum>& views, uint32_t stamp);
  void CollectVisible(int32_t flag, CScnList& list, float waterTime, const CDspContext* context);
  uint32_t GetSurfaceRange(int32_t flag, float& mean, float& lowest, float& base) const;
  bool FindInstanceInBox(const CMatBoundingBox& box, const CMatTransform& transform, CWaterInstance*& out);
  bool FindWaterSurface(const CMatBoundingBox& box, const CMatTransform& transform, CWaterSurfaceHit& hit);
  bool QueryInstance(const CMatSphere& sphere, CWaterInstance*& out);

  const std::map<uint32_t, std::unique_ptr<CWaterInstance>>& GetInstances() const { return m_instances; }
  const std::vector<CWaterInstance*>& GetVisible() const { return m_visible; }
  CDspStdTexture* GetEnvironmentTexture() const { return m_environment.get(); }
  float GetWaterTime() const { return m_waterTime; }
  void SetWaterTime(float time) { m_waterTime = time; }
  const std::string& GetError() const { return m_error; }

 private:
  void Read(CBaseStreamIn& stream, uint8_t version);
  void BuildTrie();
  // The candidates of a box query that pass the box and plane tests.
  void Candidates(const CMatBoundingBox& box, const CMatTransform& transform, CMatBoundingBox& world,
                  std::vector<CWaterInstance*>& out);

  CWaterTemplates& m_templates;
  CDspMeshGrids& m_grids;
  std::unique_ptr<CDspStdTexture> m_environment;
  std::map<uint32_t, std::unique_ptr<CWaterInstance>> m_instances;
  float m_waterTime = 0.0f;
  float m_meanHeight = 0.0f;
  float m_baseHeight = 0.0f;
  float m_lowestHeight = 0.0f;
  std::unique_ptr<CScnTrie<CWaterInstance>> m_trie;
  std::vector<CWaterInstance*> m_visible;
  std::vector<CWaterInstance*> m_candidates;
  std::vector<CMatPlaneOctant> m_planes;
  std::string m_error;
};

}  // namespace Visual
