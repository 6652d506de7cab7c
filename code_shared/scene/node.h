#pragma once
// Anything a render list can be offered in a frame: a world transform, local
// and world bounds, the flags word that tells the list how to treat it, and
// the operations through which the list asks for render items, ray tests and
// persistence. The mesh kinds draw the parts of a scene resource's mesh
// file; the animated kind skins them with its own skeleton pose. Nodes are
// owned by whoever made them, never by a list. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/ray.h"
#include "code_shared/math/transform.h"

class CBaseStreamIn;
class CBaseStreamOut;
class CDspMaterial;
class CDspMesh;
class CDspShadowMap;
class CDspView;
class CScnList;
class CScnMaterialOverrides;
class CScnResource;
struct CScnListEntry;

// The three per-draw words a render item carries into its entry's context.
struct CScnPerDrawWords {
  const CDspSkinBones* skinRecord = nullptr;
  int32_t reserved = 0;
  const CScnPartLightMap* lightMapRecord = nullptr;
};

class CScnPartLightMap {
 public:
  float transformA[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  float transformB[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  int32_t handleA = -1;
  int32_t handleB = -1;
};

class CScnPartLightMaps {
 public:
  explicit CScnPartLightMaps(uint8_t count) : m_count(count) {}
  // The first call makes the table; an index past the part count is ignored.
  void Set(uint32_t part, const CScnPartLightMap& record);
  // The part's record when it has a light map (handle A set), else null.
  const CScnPartLightMap* GetMapped(uint32_t part) const;
  uint8_t GetCount() const { return m_count; }

 private:
  uint8_t m_count;
  std::unique_ptr<CScnPartLightMap[]> m_records;
};

// One mesh-file part's bones: the joint-map list and the pose's packed
// matrices, with the skeleton's flag choosing the skinning variant.
struct CScnNodeSkinRecord : CDspSkinBones {};

// Nodes come from the small-object pools, as many thousands live and die
// with the world.
class CScnNode : public CBaseSmallObject<CBaseClassLevelLockable, 16384, 256, 4, CBaseDefaultLifetime> {
 public:
  static constexpr uint32_t kDrawn = 0x1;
  static constexpr uint32_t kAlwaysOffered = 0x2;
  static constexpr uint32_t kUnlit = 0x8;
  static constexpr uint32_t kShadowCaster = 0x10;
  static constexpr uint32_t kAfterOverlay = 0x20;
  static constexpr uint32_t kFirstShadowGroup = 0x80;
  static constexpr uint32_t kRendersSelf = 0x40;
  static constexpr uint32_t kFoggedUnlit = 0x100;
  static constexpr uint32_t kLateTransparent = 0x200;
  static constexpr uint32_t kHidden = 0x8000;
  static constexpr uint32_t kDefaultFlags = 0xFFFF0200u;

  CScnNode();
  explicit CScnNode(const CMatTransform& transform);
  ~CScnNode() override = default;
  CScnNode(const CScnNode&) = delete;
  CScnNode& operator=(const CScnNode&) = delete;

  void SetTransform(const CMatTransform& transform, bool notify);
  void UpdateBounds();
  void CopyFrom(const CScnNode& other);
  void AddRenderItem(CScnList& list, CScnListEntry* entry, CDspMesh* mesh, CDspMaterial* material, void* drawData,
                     const CScnPerDrawWords* words);

  virtual CMatRayPlaneHit RayIntersect(const CMatRay& ray);
  virtual int32_t GetTypeId() const { return -1; }
  virtual void Save(CBaseStreamOut& stream) const;
  // False (and the node unchanged) when the record is cut short.
  virtual bool Load(CBaseStreamIn& stream);
  virtual bool GetDistance(const CMatVector3& point, float weight, float& distance) const;
  virtual void Update(float /*elapsed*/, float /*unused*/) {}
  virtual CScnPartLightMaps* GetPartLightMaps() { return nullptr; }
  virtual CScnResource* GetResource() const { return nullptr; }
  virtual CDspSkeletonPose* GetPose() { return nullptr; }
  virtual void* GetDrawData() const { return nullptr; }
  virtual void UpdateLocalBounds() = 0;
  virtual void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) = 0;
  // Offers what the node draws to a shadow map as casters; nothing here.
  virtual void AddShadowCaster(CDspShadowMap& map) { (void)map; }
  virtual void RenderSelf(CDspView& /*view*/, CDspContext& /*context*/) {}
  virtual void OnTransformChanged() {}
  // Null when the pool has no memory for the copy.
  virtual CScnNode* Clone() const = 0;

  CMatTransform transform;
  uint8_t loadVersion = 0;
  CMatBoundingBox localBox{CMatVector3(-1.0f, -1.0f, -1.0f), CMatVector3(1.0f, 1.0f, 1.0f)};
  CMatBoundingBox worldBox{CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)};
  uint32_t flags = kDefaultFlags;
  float shadowLength = 0.0f;

 protected:
  void UpdateWorldBox();
};

// What the two mesh kinds share: the resource, the override table and the
// light maps of its parts.
class CScnMeshNode : public CScnNode {
 public:
  ~CScnMeshNode() override;

  CScnResource* GetResource() const override { return m_resource; }
  CScnPartLightMaps* GetPartLightMaps() override { return &m_lightMaps; }
  void UpdateLocalBounds() override;
  // Takes the table; answers the previous one, which the caller then owns.
  CScnMaterialOverrides* SetMaterialOverrides(CScnMaterialOverrides* overrides);
  uint32_t GetPartCount() const;
  // One caster per part, drawn with the map's own caster material.
  void AddShadowCaster(CDspShadowMap& map) override;

 protected:
  CScnMeshNode(CScnResource& resource, const CMatTransform& transform);
  void FinishConstruction();
  void AddPartItems(CScnList& list, CScnListEntry* entry, const CScnNodeSkinRecord* skins, void* drawData);
  // The skin record of the part for the animated kind, null for the static.
  virtual const CScnNodeSkinRecord* GetPartSkin(uint32_t part) const {
    (void)part;
    return nullptr;
  }

  CScnResource* m_resource;
  CScnMaterialOverrides* m_overrides = nullptr;
  CScnPartLightMaps m_lightMaps;
};

class CScnStaticMeshNode : public CScnMeshNode {
 public:
  CScnStaticMeshNode(CScnResource& resource, const CMatTransform& transform);

  CMatRayPlaneHit RayIntersect(const CMatRay& ray) override;
  void* GetDrawData() const override { return m_drawData; }
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;
  CScnNode* Clone() const override;

 private:
  void* m_drawData = nullptr;
};

class CScnAnimatedMeshNode : public CScnMeshNode {
 public:
  // The resource must have a skeleton.
  CScnAnimatedMeshNode(CScnResource& resource, const CMatTransform& transform);

  CMatRayPlaneHit RayIntersect(const CMatRay& ray) override;
  CDspSkeletonPose* GetPose() override { return &m_pose; }
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;
  CScnNode* Clone() const override;
  const std::vector<CScnNodeSkinRecord>& GetSkinRecords() const { return m_skinRecords; }

 protected:
  const CScnNodeSkinRecord* GetPartSkin(uint32_t part) const override {
    return part < m_skinRecords.size() ? &m_skinRecords[part] : nullptr;
  }

 private:
  void BuildSkinRecords();

  CDspSkeletonPose m_pose;
  void* m_drawData = nullptr;
  std::vector<CScnNodeSkinRecord> m_skinRecords;
};

// The transform as stored: position, then axes X, Y, Z; and a box as min,
// then max.
void StreamWriteTransform(CBaseStreamOut& stream, const CMatTransform& transform);
void StreamReadTransform(CBaseStreamIn& stream, CMatTransform& transform);
void StreamWriteBoundingBox(CBaseStreamOut& stream, const CMatBoundingBox& box);
void StreamReadBoundingBox(CBaseStreamIn& stream, CMatBoundingBox& box);
