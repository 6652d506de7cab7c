/*
 * Places models in the world, keeps their boxes current and hands their parts to render lists and
 * shadow maps. The world box is derived from the local box and the transform, so it is recomputed
 * after either changes. Mesh nodes walk the parts of their resource's mesh file, and one part
 * index selects the override material, light map and skin record alike. Ray tests use the
 * resource's CPU geometry in node space; an animated node first skins it with its current pose.
 * Nodes only point to the resource, so it must outlive them.
 */
#include "code_shared/scene/node.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/shadow_map.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/scene/geo_mesh.h"
#include "code_shared/scene/joint_map.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/material_overrides.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/skin_info.h"

void StreamWriteTransform(CBaseStreamOut& stream, const CMatTransform& t) {
  for (const CMatVector3* v : {&t.position, &t.axisX, &t.axisY, &t.axisZ}) {
    StreamWriteF32(stream, v->x);
    StreamWriteF32(stream, v->y);
    StreamWriteF32(stream, v->z);
  }
}

void StreamReadTransform(CBaseStreamIn& stream, CMatTransform& t) {
  for (CMatVector3* v : {&t.position, &t.axisX, &t.axisY, &t.axisZ}) {
    StreamReadF32(stream, v->x);
    StreamReadF32(stream, v->y);
    StreamReadF32(stream, v->z);
  }
}

void StreamWriteBoundingBox(CBaseStreamOut& stream, const CMatBoundingBox& box) {
  for (const CMatVector3* v : {&box.min, &box.max}) {
    StreamWriteF32(stream, v->x);
    StreamWriteF32(stream, v->y);
    StreamWriteF32(stream, v->z);
  }
}

void StreamReadBoundingBox(CBaseStreamIn& stream, CMatBoundingBox& box) {
  for (CMatVector3* v : {&box.min, &box.max}) {
    StreamReadF32(stream, v->x);
    StreamReadF32(stream, v->y);
    StreamReadF32(stream, v->z);
  }
}

// The table is made even when the index is past the end. Fresh records have handleA at -1, so
// parts never set still come back null from GetMapped.
void CScnPartLightMaps::Set(uint32_t part, const CScnPartLightMap& record) {
  if (m_records == nullptr) m_records = std::make_unique<CScnPartLightMap[]>(m_count);
  if (part < m_count) m_records[part] = record;
}

const CScnPartLightMap* CScnPartLightMaps::GetMapped(uint32_t part) const {
  if (m_records == nullptr || part >= m_count || m_records[part].handleA == -1) return nullptr;
  return &m_records[part];
}

CScnNode::CScnNode() { transform.SetIdentity(); }

CScnNode::CScnNode(const CMatTransform& t) : transform(t) {}

void CScnNode::UpdateWorldBox() { worldBox = localBox.Transformed(transform); }

// The world box is recomputed before the notification, so an OnTransformChanged override sees box
// and transform agree.
void CScnNode::SetTransform(const CMatTransform& t, bool notify) {
  transform = t;
  UpdateWorldBox();
  if (notify) OnTransformChanged();
}

void CScnNode::UpdateBounds() {
  UpdateLocalBounds();
  UpdateWorldBox();
}

// The local box is not copied but rebuilt by this node's own UpdateLocalBounds, which must run
// before UpdateWorldBox. OnTransformChanged is not called.
void CScnNode::CopyFrom(const CScnNode& other) {
  transform = other.transform;
  flags = other.flags;
  UpdateLocalBounds();
  UpdateWorldBox();
}

void CScnNode::AddRenderItem(CScnList& list, CScnListEntry* entry, CDspMesh* mesh, CDspMaterial* material,
                             void* drawData, const CScnPerDrawWords* words) {
  list.AddRenderItem(entry, mesh, material, drawData, words);
}

CMatRayPlaneHit CScnNode::RayIntersect(const CMatRay&) { return CMatRayPlaneHit(false, 1.0f, 0.0f); }

bool CScnNode::GetDistance(const CMatVector3& point, float, float& distance) const {
  distance = (transform.position - point).Length();
  return true;
}

void CScnNode::Save(CBaseStreamOut& stream) const {
  const uint8_t version = 2;
  stream.Write(&version, 1);
  StreamWriteTransform(stream, transform);
  StreamWriteBoundingBox(stream, localBox);
  StreamWriteU32(stream, flags);
  StreamWriteF32(stream, shadowLength);
}

// Reads into locals and commits only after the failure check, so a short record cannot leave the
// node half changed.
bool CScnNode::Load(CBaseStreamIn& stream) {
  uint8_t version = 0;
  CMatTransform loaded;
  CMatBoundingBox box;
  uint32_t ignoredFlags = 0;
  float length = shadowLength;
  StreamReadU8(stream, version);
  StreamReadTransform(stream, loaded);
  StreamReadBoundingBox(stream, box);
  // The stored flags are not taken: a loaded node keeps the flags its owner
  // gave it.
  StreamReadU32(stream, ignoredFlags);
  // Records below version 2 end at the flags; length was preset from shadowLength, so a node at 38
  // stays at 38.
  if (version >= 2) StreamReadF32(stream, length);
  if (stream.HasFailed()) return false;
  loadVersion = version;
  localBox = box;
  shadowLength = length;
  // localBox must be in place by now, because SetTransform derives the world box from it.
  SetTransform(loaded, true);
  return true;
}

// The cap is there because the light map table counts in a uint8_t: 300 parts would wrap to 44.
// GetPartCount applies the same cap, so part loops and table agree.
CScnMeshNode::CScnMeshNode(CScnResource& resource, const CMatTransform& t)
    : CScnNode(t), m_resource(&resource),
      m_lightMaps(static_cast<uint8_t>(
          std::min<size_t>(resource.GetMeshFile() != nullptr ? resource.GetMeshFile()->GetParts().size() : 0, 255))) {}

CScnMeshNode::~CScnMeshNode() { delete m_overrides; }

// Bounds come first, as shadowLength is taken from the fresh local box: a height of 30 gives 60,
// while 10 gives 20 and is raised to 38. kDrawn is added here because kDefaultFlags lacks it.
void CScnMeshNode::FinishConstruction() {
  flags |= kDrawn;
  UpdateBounds();
  shadowLength = std::max(2.0f * (localBox.max.y - localBox.min.y), 38.0f);
}

uint32_t CScnMeshNode::GetPartCount() const {
  const CDspMeshFile* file = m_resource->GetMeshFile();
  return file != nullptr ? static_cast<uint32_t>(std::min<size_t>(file->GetParts().size(), 255)) : 0;
}

void CScnMeshNode::UpdateLocalBounds() {
  if (const CDspMeshFile* file = m_resource->GetMeshFile()) localBox = file->GetBoundingBox();
}

CScnMaterialOverrides* CScnMeshNode::SetMaterialOverrides(CScnMaterialOverrides* overrides) {
  CScnMaterialOverrides* previous = m_overrides;
  m_overrides = overrides;
  return previous;
}

// Without a mesh file GetPartCount is 0, so file is not dereferenced. Unlike in AddPartItems, a
// part without a material is still offered.
void CScnMeshNode::AddShadowCaster(CDspShadowMap& map) {
  CDspMeshFile* file = m_resource->GetMeshFile();
  const uint32_t parts = GetPartCount();
  for (uint32_t i = 0; i < parts; ++i) {
    CDspShadowCaster caster;
    caster.transform = transform;
    caster.mesh = file->GetParts()[i].mesh;
    caster.skinRecord = GetPartSkin(i);
    caster.drawData = GetDrawData();
    map.AddCaster(caster, nullptr);
  }
}

// skins is either null or holds a record for each of the GetPartCount parts.
void CScnMeshNode::AddPartItems(CScnList& list, CScnListEntry* entry, const CScnNodeSkinRecord* skins, void* drawData) {
  CDspMeshFile* file = m_resource->GetMeshFile();
  const uint32_t parts = GetPartCount();
  for (uint32_t i = 0; i < parts; ++i) {
    CDspMeshFilePart& part = file->GetParts()[i];
    // Once a table is set it decides alone: a null from it skips the part even if the file has a
    // material.
    CDspMaterial* material = m_overrides != nullptr ? m_overrides->GetMaterial(i) : part.currentMaterial;
    // A part whose material kind no one knows draws nothing.
    if (material == nullptr) continue;
    CScnPerDrawWords words;
    words.skinRecord = skins != nullptr ? &skins[i] : nullptr;
    words.lightMapRecord = m_lightMaps.GetMapped(i);
    AddRenderItem(list, entry, part.mesh, material, drawData, &words);
  }
}

namespace {

// The ray in node space: the transform's axes are taken to be orthogonal
// with one common length, which the division by |X|² undoes.
CMatRay ToNodeSpace(const CMatTransform& t, const CMatRay& ray) {
  // With axes of length 2, scale is 4 and inverse 0.25: an offset of 6 along X has a dot product
  // of 12 and becomes 3. A zero axis gives inverse 0 instead of a division by zero.
  const float scale = t.axisX.LengthSquared();
  const float inverse = scale > 0.0f ? 1.0f / scale : 0.0f;
  const CMatVector3 o = ray.origin - t.position;
  const CMatVector3 origin(o.Dot(t.axisX) * inverse, o.Dot(t.axisY) * inverse, o.Dot(t.axisZ) * inverse);
  // The direction is scaled like the origin and not normalised here, so a distance parameter along
  // the ray names the same point in both spaces.
  const CMatVector3 direction(ray.direction.Dot(t.axisX) * inverse, ray.direction.Dot(t.axisY) * inverse,
                              ray.direction.Dot(t.axisZ) * inverse);
  return CMatRay(origin, direction);
}

// Vertices skinned for ray tests, shared by every animated node.
CDspArray<CDspFloat4, true>& SkinScratch() {
  // The contents hold only until the next animated node's ray test overwrites them.
  static CDspArray<CDspFloat4, true> scratch;
  return scratch;
}

}  // namespace

CScnStaticMeshNode::CScnStaticMeshNode(CScnResource& resource, const CMatTransform& t) : CScnMeshNode(resource, t) {
  FinishConstruction();
}

CMatRayPlaneHit CScnStaticMeshNode::RayIntersect(const CMatRay& ray) {
  const CScnGeoMesh* geometry = m_resource->GetCpuGeometry();
  if (geometry == nullptr || geometry->points.GetCount() == 0) return CScnNode::RayIntersect(ray);
  // The 16 is the byte size of one four-float point; three indices make a triangle, so 36 indices
  // are 12 triangles.
  const CMatRayPlaneHit hit = RayIntersectTriangles(ToNodeSpace(transform, ray), geometry->points.GetData(), 16,
                                                    geometry->indices.GetData(), geometry->indices.GetCount() / 3);
  return hit.hit ? hit : CScnNode::RayIntersect(ray);
}

void CScnStaticMeshNode::AddRenderItems(CScnList& list, CDspContext*, CScnListEntry* entry) {
  AddPartItems(list, entry, nullptr, GetDrawData());
}

CScnNode* CScnStaticMeshNode::Clone() const {
  try {
    auto* node = new CScnStaticMeshNode(*m_resource, transform);
    node->CopyFrom(*this);
    return node;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The pose is built from the skeleton without a null check. Skin records only take the address of
// the packed matrices, so they can precede the evaluation that fills them, as long as that storage
// does not move; packing needs the evaluated pose.
CScnAnimatedMeshNode::CScnAnimatedMeshNode(CScnResource& resource, const CMatTransform& t)
    : CScnMeshNode(resource, t), m_pose(*resource.GetSkeleton()) {
  BuildSkinRecords();
  GetPoseRoutines().evaluateBlendTreeTask(m_pose);
  GetPoseRoutines().packBoneMatricesTask(m_pose);
  FinishConstruction();
}

void CScnAnimatedMeshNode::BuildSkinRecords() {
  const uint32_t parts = GetPartCount();
  const CScnJointMap* joints = m_resource->GetJointMap();
  m_skinRecords.assign(parts, CScnNodeSkinRecord{});
  for (uint32_t i = 0; i < parts; ++i) {
    CScnNodeSkinRecord& record = m_skinRecords[i];
    // Parts beyond the joint map's lists keep the default indices and count. The indices point
    // into the resource's joint map, not to a copy.
    if (joints != nullptr && i < joints->GetListCount()) {
      record.boneIndices = joints->GetList(i).data();
      record.boneCount = static_cast<uint32_t>(joints->GetList(i).size());
    }
    record.boneMatrices = &m_pose.GetPackedMatrices().GetData()->row[0][0];
    record.matrixCount = m_pose.GetBoneCount();
    record.skinningMode = m_pose.GetSkeleton().GetFlag();
  }
}

CMatRayPlaneHit CScnAnimatedMeshNode::RayIntersect(const CMatRay& ray) {
  CScnGeoMesh* geometry = nullptr;
  CScnSkinInfo* skinning = nullptr;
  // Fewer skin records than points would make skinPositions read past the end of the records, so
  // that counts as a miss.
  if (!m_resource->GetCpuSkinnedGeometry(geometry, skinning) || geometry == nullptr ||
      skinning->GetRecords().GetCount() < geometry->points.GetCount() || geometry->points.GetCount() == 0)
    return CScnNode::RayIntersect(ray);
  auto& scratch = SkinScratch();
  const uint32_t count = geometry->points.GetCount();
  if (!scratch.Resize(count)) return CScnNode::RayIntersect(ray);
  GetPoseRoutines().skinPositions(scratch.GetData(), geometry->points.GetData(), skinning->GetRecords().GetData(),
                                  reinterpret_cast<const CDspFloat4*>(m_pose.GetSkinMatrices().GetData()), count);
  const CMatRayPlaneHit hit = RayIntersectTriangles(ToNodeSpace(transform, ray), scratch.GetData(), 16,
                                                    geometry->indices.GetData(), geometry->indices.GetCount() / 3);
  return hit.hit ? hit : CScnNode::RayIntersect(ray);
}

void CScnAnimatedMeshNode::AddRenderItems(CScnList& list, CDspContext*, CScnListEntry* entry) {
  AddPartItems(list, entry, m_skinRecords.data(), m_drawData);
}

CScnNode* CScnAnimatedMeshNode::Clone() const {
  try {
    // The copy gets its own freshly evaluated pose, not this node's current one.
    auto* node = new CScnAnimatedMeshNode(*m_resource, transform);
    node->SetTransform(transform, true);
    return node;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
