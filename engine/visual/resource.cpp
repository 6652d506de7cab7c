/*
 * Keeps the mesh nodes of one template instance grouped by part, and controls their visibility,
 * placement, materials, pose, shadow volumes and saved group states. InstantiatePart comes first:
 * it fills the parallel lists that later methods walk by index, with node lists beside material
 * records and m_allNodes beside m_shadowVolumes. The material setters change tables or mode bits,
 * and RefreshMaterials then points each node at one of its three tables. Collect finally hands a
 * scene list either the node or its prebuilt volume.
 */
#include "engine/visual/resource.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/light.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/scene/geo_mesh.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/material_modifier.h"
#include "code_shared/scene/material_overrides.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/shadow_volume_mesh.h"
#include "engine/visual/template.h"

namespace Visual {

namespace {

// Saved group states are copied from this part to the parts listed after it.
constexpr const char* kStatePart = "default";
constexpr const char* kStateCopies[] = {"damaged"};
// Static volumes are cast by the sun, the lists' first light.
constexpr int32_t kSunLightIndex = 0;

}  // namespace

CResource::CResource(CResourceTemplate* templ, uint32_t variant)
    : CTemplateInstance(templ), m_variant(variant), m_resourceTemplate(templ) {}

// Teardown runs from borrower to owner. Nodes let go of their tables before the records that own
// those tables are cleared, and the tables go before the modifiers they point to. m_allNodes holds
// each node once, so deleting through it alone frees both the animated and the static ones.
CResource::~CResource() {
  for (CScnMeshNode* node : m_allNodes) node->SetMaterialOverrides(nullptr);
  m_animatedMaterials.clear();
  m_staticMaterials.clear();
  m_modifiers.clear();
  for (CScnMeshNode* node : m_allNodes) delete node;
  m_shadowVolumes.clear();
}

void CResource::AddPart(const char* name) {
  // All parts are built up front, so a later EnablePart or ShowOnlyPart only has to flip flags.
  // Names without a part id are passed over.
  for (const auto& entry : m_resourceTemplate->GetPartNames()) {
    if (entry.second != kNoPart) InstantiatePart(entry.second);
  }
  EnablePart(name, true);
}

void CResource::InstantiatePart(uint16_t part) {
  // A part that already has nodes is left alone, so repeated AddPart calls, or two names sharing
  // one id, make no duplicates.
  if (const auto found = m_parts.find(part); found != m_parts.end() && !found->second.empty()) return;
  std::vector<CScnResource*> resources;
  m_resourceTemplate->CollectPart(part, resources, m_variant);
  const auto& templateParts = m_resourceTemplate->GetResourceParts();
  const auto transform = templateParts.find(part);
  const CMatTransform partTransform =
      transform != templateParts.end() ? transform->second.transform : kMatIdentityTransform;
  for (CScnResource* resource : resources) {
    // Resources without a mesh file are dropped here, which lets MakeTables use the mesh file
    // unchecked. A part left with no nodes gets no entry in m_parts, and FindNodes then answers
    // null for it.
    if (resource == nullptr || resource->GetMeshFile() == nullptr) continue;
    CScnMeshNode* node = nullptr;
    if (resource->GetSkeleton() != nullptr) {
      node = new CScnAnimatedMeshNode(*resource, kMatIdentityTransform);
      // Node and material record must be pushed together, since RefreshMaterials pairs them by
      // index.
      m_animatedNodes.push_back(node);
      m_animatedMaterials.push_back({resource, nullptr, nullptr, nullptr});
    } else {
      node = new CScnStaticMeshNode(*resource, kMatIdentityTransform);
      m_staticNodes.push_back(node);
      m_staticMaterials.push_back({resource, nullptr, nullptr, nullptr});
    }
    node->flags |= CScnNode::kHidden;
    m_parts[part].push_back({node, partTransform});
    m_allNodes.push_back(node);
    // The empty slot keeps this list as long as m_allNodes; null means no volume has been built
    // for the node.
    m_shadowVolumes.emplace_back();
  }
}

const std::vector<CResource::NodeRecord>* CResource::FindNodes(const char* name) const {
  const uint16_t part = m_template->FindPartId(name);
  if (part == kNoPart) return nullptr;
  const auto found = m_parts.find(part);
  return found != m_parts.end() ? &found->second : nullptr;
}

void CResource::EnablePart(const char* name, bool on) {
  if (const auto* nodes = FindNodes(name)) {
    for (const NodeRecord& record : *nodes) SetNodeHidden(*record.node, !on);
  }
}

void CResource::ShowOnlyPart(const char* name) {
  // Parts are compared by id, so names sharing an id are shown together. A name without a part
  // matches none of the parts AddPart built, and all of those are hidden.
  const uint16_t shown = m_template->FindPartId(name);
  for (const auto& entry : m_resourceTemplate->GetPartNames()) {
    const auto found = m_parts.find(entry.second);
    if (found == m_parts.end()) continue;
    for (const NodeRecord& record : found->second) SetNodeHidden(*record.node, entry.second != shown);
  }
}

uint32_t CResource::GetPartNodeCount(const char* name) const {
  const auto* nodes = FindNodes(name);
  return nodes != nullptr ? static_cast<uint32_t>(nodes->size()) : 0u;
}

void CResource::SetTransform(const CMatTransform& transform) {
  for (auto& [part, records] : m_parts) {
    // The part's own transform is stored apart and combined afresh on every call, so moving the
    // instance repeatedly does not accumulate.
    for (NodeRecord& record : records) record.node->SetTransform(transform.Multiply(record.partTransform), true);
  }
}

void CResource::SetNodeFlags(uint32_t bits, bool on) {
  for (auto& [part, records] : m_parts) {
    for (NodeRecord& record : records)
      record.node->flags = on ? (record.node->flags | bits) : (record.node->flags & ~bits);
  }
}

// Joins the nodes' local boxes as they are, hidden nodes included, without applying any node or
// part transform.
CMatBoundingBox CResource::GetBoundingBox() const {
  bool first = true;
  CMatBoundingBox box(CMatVector3(-1.0f, -1.0f, -1.0f), CMatVector3(1.0f, 1.0f, 1.0f));
  for (const auto& [part, records] : m_parts) {
    for (const NodeRecord& record : records) {
      const CMatBoundingBox& local = record.node->localBox;
      // The first node replaces the default box instead of widening it: one node spanning 5 to 6
      // gives 5 to 6, not -1 to 6.
      box = first ? local : WidenedBox(box, local);
      first = false;
    }
  }
  return box;
}

void CResource::Collect(CScnList& list, const CDspContext* context) {
  for (size_t i = 0; i < m_allNodes.size(); ++i) {
    CScnMeshNode* node = m_allNodes[i];
    const ShadowVolume* volume = m_shadowVolumes[i].get();
    // Mesh nodes draw no shadow of their own, so a prebuilt volume stands in.
    if (volume != nullptr && (node->flags & CScnNode::kHidden) == 0) {
      list.AddShadowVolume({kSunLightIndex, volume->mesh.get(), volume->nearClip, volume->tag});
    } else {
      list.AddNode(*node, context);
    }
  }
}

void CResource::CollectVisible(CScnList& list, bool /*shadowView*/, const CDspContext* context) {
  Collect(list, context);
}

void CResource::CollectShadowCasters(CScnList& list, bool /*shadowView*/) { Collect(list, nullptr); }

void CResource::BuildShadowVolumes(bool build, uint8_t tag, const CDspPointLight& light, float extrusion, float bias) {
  // Slots are reset rather than removed, to keep the indices in step with m_allNodes. Volumes are
  // built from the node transforms of this moment, so after SetTransform they must be built again
  // to match.
  for (auto& volume : m_shadowVolumes) volume.reset();
  if (!build) return;
  for (size_t i = 0; i < m_allNodes.size(); ++i) {
    const CScnMeshNode* node = m_allNodes[i];
    CScnResource* resource = node->GetResource();
    const CScnGeoMesh* geometry = resource->GetCpuGeometry();
    const CDspMeshFile* file = resource->GetMeshFile();
    // The point count is passed on as 16 bits, so 65535 points is the most a mesh may have; 65536
    // would wrap to 0. A node skipped here keeps its null slot and Collect goes on adding the node
    // itself.
    if (geometry == nullptr || file == nullptr || geometry->points.GetCount() > 0xFFFFu) continue;
    CDspSpotLight spot;
    light.ToSpotLight(spot);
    // The mesh points are in the node's own space, so the light position is brought into that
    // space too. The spot light is made anew for each node because this position differs per node.
    spot.Position = node->transform.InverseTransformPoint(light.Position);
    auto volume = std::make_unique<ShadowVolume>();
    volume->mesh = std::make_unique<CDspShadowVolumeMesh>(false);
    volume->mesh->BuildVolume(spot, node->transform, geometry->points.GetData(),
                              static_cast<uint16_t>(geometry->points.GetCount()), geometry->indices.GetData(),
                              geometry->indices.GetCount(), file->GetEdgeList(), file->GetFaceData(), extrusion, bias,
                              true);
    volume->tag = tag;
    m_shadowVolumes[i] = std::move(volume);
  }
}

// Fills in only the tables still missing, so contents set earlier survive. All three are built
// from the same mesh parts, which lets SetMaterialModifier use one part index for both the base
// and the modifier table.
void CResource::MakeTables(MaterialRecord& record) {
  auto& parts = record.resource->GetMeshFile()->GetParts();
  if (!record.modifier) record.modifier = std::make_unique<CScnMaterialOverrides>(parts);
  if (!record.base) record.base = std::make_unique<CScnMaterialOverrides>(parts);
  if (!record.override) record.override = std::make_unique<CScnMaterialOverrides>(parts);
}

void CResource::SetOverrideMaterial(CDspMaterial* material) {
  if (material == nullptr) {
    if ((m_materialMode & kUseOverride) == 0) return;
    // Only the mode bit is cleared. The override tables keep their old entries, but after the
    // refresh no node draws from them.
    m_materialMode &= ~kUseOverride;
    RefreshMaterials();
    return;
  }
  m_materialMode |= kUseOverride;
  for (auto* records : {&m_animatedMaterials, &m_staticMaterials}) {
    for (MaterialRecord& record : *records) {
      MakeTables(record);
      record.override->SetAll(material);
    }
  }
  RefreshMaterials();
}

void CResource::SetMaterialModifier(const CMtlMaterialModifierSettings* settings) {
  // The modifier tables go back to the base materials before the modifiers
  // go, so that no table keeps a destroyed one.
  for (auto* records : {&m_animatedMaterials, &m_staticMaterials}) {
    for (MaterialRecord& record : *records) {
      // A record without tables yet has nothing pointing at a modifier.
      if (!record.modifier) continue;
      for (uint32_t g = 0; g < record.modifier->GetPartCount(); ++g) {
        record.modifier->SetMaterial(g, record.base->GetMaterial(g));
      }
    }
  }
  m_modifiers.clear();
  if (settings == nullptr) return;
  for (auto* records : {&m_animatedMaterials, &m_staticMaterials}) {
    for (MaterialRecord& record : *records) {
      MakeTables(record);
      for (uint32_t g = 0; g < record.base->GetPartCount(); ++g) {
        CDspMaterial* base = record.base->GetMaterial(g);
        if (base == nullptr) continue;
        // One modifier is made per part that has a base material. The vector holds them by
        // pointer, so the raw pointers put in the tables stay valid while it grows.
        m_modifiers.push_back(std::make_unique<CMtlMaterialModifier>(*base, *settings));
        record.modifier->SetMaterial(g, m_modifiers.back().get());
      }
    }
  }
}

void CResource::EnableModifiedMaterials(bool on) {
  // Switching off what is already off does nothing, but switching on always refreshes.
  if ((m_materialMode & kUseModifiers) == 0 && !on) return;
  m_materialMode = on ? (m_materialMode | kUseModifiers) : (m_materialMode & ~kUseModifiers);
  RefreshMaterials();
}

void CResource::RefreshMaterials() {
  const auto refresh = [this](std::vector<CScnMeshNode*>& nodes, std::vector<MaterialRecord>& records) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      MaterialRecord& record = records[i];
      MakeTables(record);
      CScnMaterialOverrides* table = record.base.get();
      // The override wins over the modifiers. With both bits set (mode 3) nodes draw the override,
      // and clearing it brings the modifier tables back without another call to
      // EnableModifiedMaterials.
      if ((m_materialMode & kUseOverride) != 0) {
        table = record.override.get();
      } else if ((m_materialMode & kUseModifiers) != 0) {
        table = record.modifier.get();
      }
      // The tables stay with the records; the node only borrows one.
      nodes[i]->SetMaterialOverrides(table);
    }
  };
  refresh(m_staticNodes, m_staticMaterials);
  refresh(m_animatedNodes, m_animatedMaterials);
}

void CResource::ApplyAnimation(CAniBlendNode* tree) {
  for (CScnMeshNode* node : m_animatedNodes) {
    // Hidden nodes are not posed, so a part shown later keeps its earlier pose until the next
    // call.
    if ((node->flags & CScnNode::kHidden) != 0) continue;
    CDspSkeletonPose* pose = node->GetPose();
    if (pose == nullptr) continue;
    // The two routines receive only the pose, so the tree has to be bound to it before they run.
    pose->BindBlendTree(tree);
    GetPoseRoutines().evaluateBlendTreeTask(*pose);
    GetPoseRoutines().packBoneMatricesTask(*pose);
  }
}

// The stream holds a node count, then per node a group count, then per group a presence byte,
// followed by ten 32-bit words when that byte is non-zero. A group thus takes 1 or 41 bytes.
// States are set as they are read, so a stream cut short leaves the earlier ones in place, while
// the copying to other parts is not reached.
bool CResource::ReadState(CBaseStreamIn& stream) {
  uint8_t count = 0;
  StreamReadU8(stream, count);
  const std::vector<NodeRecord>* defaults = FindNodes(kStatePart);
  for (uint32_t n = 0; n < count && !stream.HasFailed(); ++n) {
    // With no matching node the pointer stays null and the bytes are still read, which keeps the
    // stream aligned for whatever follows.
    CScnPartLightMaps* states =
        defaults != nullptr && n < defaults->size() ? (*defaults)[n].node->GetPartLightMaps() : nullptr;
    uint8_t groups = 0;
    StreamReadU8(stream, groups);
    for (uint32_t g = 0; g < groups && !stream.HasFailed(); ++g) {
      uint8_t present = 0;
      StreamReadU8(stream, present);
      if (present == 0) continue;
      uint32_t words[10] = {};
      for (uint32_t& word : words) StreamReadU32(stream, word);
      if (stream.HasFailed()) break;
      // Stored as the handles first, then the two texture transforms.
      CScnPartLightMap state;
      state.handleA = static_cast<int32_t>(words[0]);
      state.handleB = static_cast<int32_t>(words[1]);
      static_assert(sizeof(float) == sizeof(uint32_t));
      // Words 2 to 5 are the first transform and 6 to 9 the second, copied bit for bit because
      // they were read as integers but hold floats.
      std::memcpy(state.transformA, &words[2], sizeof(state.transformA));
      std::memcpy(state.transformB, &words[6], sizeof(state.transformB));
      if (states != nullptr && g < states->GetCount()) states->Set(g, state);
    }
  }
  if (stream.HasFailed()) return false;
  if (defaults == nullptr) return true;
  for (const char* name : kStateCopies) {
    const std::vector<NodeRecord>* copies = FindNodes(name);
    // Nodes are paired by position, so a part with a different node count has no usable pairing
    // and is skipped.
    if (copies == nullptr || copies->size() != defaults->size()) continue;
    for (size_t i = 0; i < copies->size() && i < count; ++i) {
      CScnPartLightMaps* from = (*defaults)[i].node->GetPartLightMaps();
      CScnPartLightMaps* to = (*copies)[i].node->GetPartLightMaps();
      for (uint32_t g = 0; g < from->GetCount(); ++g) {
        // Only mapped groups are copied; an unmapped one leaves the target's group as it was.
        if (const CScnPartLightMap* state = from->GetMapped(g)) to->Set(g, *state);
      }
    }
  }
  return true;
}

}  // namespace Visual
