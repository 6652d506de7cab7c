/*
 * Loads a level's water surfaces from a binary stream, then serves drawing and spatial queries
 * from them. The constructor reads the records into m_instances and afterwards builds the trie
 * over raw pointers to them, so the set of surfaces is fixed from then on. Each Update refills
 * m_visible and the weighted heights, which CollectVisible and GetSurfaceRange hand out.
 * CollectVisible also stores the water time at which FindWaterSurface samples the waves. The box
 * and sphere queries share the m_candidates scratch list, so one query overwrites the candidates
 * of the last.
 */
#include "engine/visual/water_scene.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/render_context.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/oriented_box.h"
#include "code_shared/math/ray.h"
#include "code_shared/scene/list.h"
#include "engine/visual/water_templates.h"

namespace Visual {

namespace water_scene {

constexpr uint32_t kTrieViews = 2;
constexpr uint32_t kTrieMinCount = 4;
const CMatVector3 kTrieMinHalfExtent(50.0f, 100.0f, 50.0f);
// The environment texture: the file's own format, size-prefixed.
constexpr CDspTextureFormat kFileFormat = 26;
// Sections older than version 3 do not store the kind.
constexpr uint8_t kDefaultKind = 5;

}  // namespace water_scene

CWaterInstance::CWaterInstance(uint16_t templateId, std::unique_ptr<CScnWaterMeshNode> node,
                               std::unique_ptr<CDspMeshGrid> grid, uint32_t key, uint8_t kind)
    : m_templateId(templateId), m_node(std::move(node)), m_grid(std::move(grid)), m_key(key), m_kind(kind) {
  // The parameters have been moved from by now, so the body must go through the members.
  m_node->SetGrid(m_grid->GetCellSize(), m_grid->GetColumns(), m_grid->GetRows());
}

CWaterScene::CWaterScene(CWaterTemplates& templates, CDspMeshGrids& grids, CBaseStreamIn& stream,
                         int32_t /*lightingVariant*/)
    : m_templates(templates), m_grids(grids) {
  uint8_t version = 0;
  StreamReadU8(stream, version);
  if (stream.HasFailed()) m_error = "Water Scene: the section is empty";
  else Read(stream, version);
  // Runs even after a failed read: the queries use m_trie without a null check, so it must exist
  // for an empty scene too.
  BuildTrie();
}

CWaterScene::~CWaterScene() {
  // The trie was built over raw pointers into m_instances and therefore goes first.
  m_trie.reset();
  m_instances.clear();
}

// Records have no stored length, so each field must be consumed exactly for the next record to be
// found. Version 2 has the three skipped floats and no kind, version 3 has both, version 4 has
// only the kind.
void CWaterScene::Read(CBaseStreamIn& stream, uint8_t version) {
  uint32_t count = 0;
  StreamReadU32(stream, count);
  for (uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
    uint32_t key = 0;
    uint16_t templateId = 0;
    uint8_t cellsA = 0;
    uint8_t cellsB = 0;
    float cellSize = 0.0f;
    StreamReadU32(stream, key);
    StreamReadU16(stream, templateId);
    StreamReadU8(stream, cellsA);
    StreamReadU8(stream, cellsB);
    StreamReadF32(stream, cellSize);
    if (version <= 3) {
      float unused = 0.0f;
      for (int k = 0; k < 3; ++k) StreamReadF32(stream, unused);
    }
    uint8_t kind = water_scene::kDefaultKind;
    if (version >= 3) StreamReadU8(stream, kind);
    if (stream.HasFailed()) break;
    CMtlWater* material = m_templates.GetMaterial(templateId);
    if (material == nullptr) {
      // The rest of the section cannot be found without this record's node
      // data: reading ends here.
      m_error = "Water Scene: water kind " + std::to_string(templateId) + " is not known";
      return;
    }
    auto grid = std::make_unique<CDspMeshGrid>(m_grids, cellsA, cellsB, cellSize);
    CMatTransform identity;
    identity.SetIdentity();
    auto node = std::make_unique<CScnWaterMeshNode>(identity, material, grid.get());
    if (!node->Load(stream)) break;
    // A repeated key replaces the earlier surface. No pointer to that one has been handed out yet,
    // because the trie is built after reading.
    m_instances[key] = std::make_unique<CWaterInstance>(templateId, std::move(node), std::move(grid), key, kind);
  }
  if (stream.HasFailed()) {
    m_error = "Water Scene: the section is cut short";
    return;
  }
  if (version >= 2) {
    m_environment = std::make_unique<CDspStdTexture>(stream, 0, 0, water_scene::kFileFormat, true, 0);
    if (stream.HasFailed()) m_error = "Water Scene: the environment texture does not read";
  }
  m_visible.reserve(m_instances.size());
}

void CWaterScene::BuildTrie() {
  std::vector<CWaterInstance*> objects;
  objects.reserve(m_instances.size());
  for (auto& [key, instance] : m_instances) objects.push_back(instance.get());
  m_trie = std::make_unique<CScnTrie<CWaterInstance>>(objects, water_scene::kTrieViews, water_scene::kTrieMinCount,
                                                      water_scene::kTrieMinHalfExtent);
}

// Only the first view counts. Without views the visible list is emptied but the heights keep their
// last values.
void CWaterScene::Update(float, const std::vector<CMatFrustum>& views, uint32_t stamp) {
  m_visible.clear();
  if (views.empty()) return;
  const CMatFrustum& view = views.front();
  std::vector<CWaterInstance*> candidates;
  m_trie->CollectInFrustum(view, 0, stamp, candidates);
  for (CWaterInstance* instance : candidates) {
    const CScnWaterMeshNode& node = instance->GetNode();
    if ((node.flags & CScnNode::kHidden) != 0) continue;
    // Result 2 is treated as wholly outside; a box that merely touches the frustum stays.
    if (view.ClassifyBoxInFrustum(node.worldBox) != 2) m_visible.push_back(instance);
  }
  float sums[3] = {0.0f, 0.0f, 0.0f};
  float total = 0.0f;
  for (CWaterInstance* instance : m_visible) {
    const CScnWaterMeshNode& node = instance->GetNode();
    // Such a surface stays in m_visible and is still counted and collected; it just has no say in
    // the heights.
    if ((node.flags & CScnNode::kDrawn) == 0 || node.GetMaterial() == nullptr ||
        node.GetMaterial()->GetTemplate() == nullptr)
      continue;
    const CMatRectFloat rect = node.worldBox.ProjectToRect(view.matrix);
    // Halving turns the full clip-space span of 2 into 1. A rectangle 1.0 wide and 0.5 high covers
    // 0.5 * 0.25 = 0.125.
    const float coverage = std::clamp((rect.right - rect.left) * 0.5f, 0.0f, 1.0f) *
                           std::clamp(std::fabs(rect.bottom - rect.top) * 0.5f, 0.0f, 1.0f);
    // Squaring favours large surfaces: coverage 0.5 weighs 0.25 and coverage 0.1 only 0.01. The up
    // axis takes weight from tilted surfaces, down to zero for vertical or overturned ones.
    const float weight = coverage * coverage * std::clamp(node.transform.axisY.y, 0.0f, 1.0f);
    const CMtlWaterTemplate& water = *node.GetMaterial()->GetTemplate();
    const float heights[3] = {water.GetMeanHeight(), water.GetTopLevel(), water.GetLowestLevel()};
    for (int k = 0; k < 3; ++k) sums[k] += weight * node.transform.TransformPoint(CMatVector3(0, heights[k], 0)).y;
    total += weight;
  }
  // Surfaces that weigh nothing (none drawn, or covering no screen) leave
  // the heights as they were instead of dividing by zero.
  if (total > 0.0f) {
    // The sums follow the order of heights[], so the base height is the averaged top level.
    // Heights 2 and 6 with weights 0.25 and 0.01 give 0.56 / 0.26, about 2.15.
    m_meanHeight = sums[0] / total;
    m_baseHeight = sums[1] / total;
    m_lowestHeight = sums[2] / total;
  }
}

// Call after the frame's Update, or the previous visible set is added. A nonzero flag leaves the
// water time unchanged as well.
void CWaterScene::CollectVisible(int32_t flag, CScnList& list, float waterTime, const CDspContext* context) {
  if (flag != 0) return;
  m_waterTime = waterTime;
  for (CWaterInstance* instance : m_visible) list.AddNode(instance->GetNode(), context);
}

// With a nonzero flag the outputs are not written. The count may be positive while the heights
// still date from an earlier Update, if no visible surface had any weight.
uint32_t CWaterScene::GetSurfaceRange(int32_t flag, float& mean, float& lowest, float& base) const {
  if (flag != 0) return 0;
  mean = m_meanHeight;
  lowest = m_lowestHeight;
  base = m_baseHeight;
  return static_cast<uint32_t>(m_visible.size());
}

void CWaterScene::Candidates(const CMatBoundingBox& box, const CMatTransform& transform, CMatBoundingBox& world,
                             std::vector<CWaterInstance*>& out) {
  out.clear();
  world = box.Transformed(transform);
  m_candidates.clear();
  m_trie->CollectInBox(world, m_candidates);
  CMatOrientedBox oriented(box, transform);
  oriented.GetPlanes(m_planes);
  for (CWaterInstance* instance : m_candidates) {
    const CMatBoundingBox& nodeBox = instance->GetNode().worldBox;
    // The world box of a turned box is larger than the box itself: a unit square turned by 45
    // degrees gets one about 1.41 wide. The plane test drops surfaces that lie only in those extra
    // corners.
    if (ClassifyBoxInBox(nodeBox, world) != 2 && ClassifyBoxInPlanes(nodeBox, m_planes) != 2) out.push_back(instance);
  }
}

bool CWaterScene::FindInstanceInBox(const CMatBoundingBox& box, const CMatTransform& transform, CWaterInstance*& out) {
  CMatBoundingBox world;
  std::vector<CWaterInstance*> found;
  Candidates(box, transform, world, found);
  if (found.empty()) return false;
  // The first candidate in trie order, not the nearest; out is untouched when nothing is found.
  out = found.front();
  return true;
}

bool CWaterScene::FindWaterSurface(const CMatBoundingBox& box, const CMatTransform& transform, CWaterSurfaceHit& hit) {
  hit = CWaterSurfaceHit{};
  CMatBoundingBox world;
  std::vector<CWaterInstance*> found;
  Candidates(box, transform, world, found);
  if (found.empty()) return false;
  // Tolerance at the surface's edge, a tenth of the longer horizontal side: 0.4 for a box of 2 by
  // 4.
  const float margin = 0.1f * std::max(box.max.x - box.min.x, box.max.z - box.min.z);
  const CMatVector3 top =
      transform.TransformPoint(CMatVector3((box.min.x + box.max.x) * 0.5f, box.max.y, (box.min.z + box.max.z) * 0.5f));
  for (CWaterInstance* instance : found) {
    const CScnWaterMeshNode& node = instance->GetNode();
    const CMatVector3 origin = node.transform.InverseTransformPoint(top);
    const CMatVector3 direction = node.transform.GetRotation().InverseRotate(CMatVector3(0.0f, -1.0f, 0.0f));
    // The downward ray meets the node's plane y = 0.
    if (direction.y == 0.0f) continue;
    // A negative t is accepted on purpose of the test below: if the top is already under the
    // plane, the surface above it is still found.
    const float t = -origin.y / direction.y;
    CMatVector3 h = origin + direction * t;
    const CMatBoundingBox& local = node.localBox;
    if (h.x < local.min.x - margin || h.x > local.max.x + margin || h.z < local.min.z - margin ||
        h.z > local.max.z + margin)
      continue;
    // A hit inside the margin is pulled back to the edge, so the reported point lies on the
    // surface's own extent.
    h.x = std::clamp(h.x, local.min.x, local.max.x);
    h.z = std::clamp(h.z, local.min.z, local.max.z);
    const CMatVector3 s = node.transform.TransformPoint(h);
    float offset = 0.0f;
    CMatVector3 normal(0.0f, 1.0f, 0.0f);
    if (const CMtlWater* material = m_templates.GetMaterial(instance->GetTemplateId()))
      CWaterTemplates::SampleSurface(*material, m_waterTime, CMatVector3(s.x, 0.0f, s.z), offset, normal);
    const float surface = s.y + offset;
    const float height = box.max.y - box.min.y;
    // The share of the box height standing above the water. With the top at 5, the surface at 4.5
    // and height 2 it is 0.25, giving immersion 0.75; a box without height counts as fully
    // immersed.
    const float below = height > 0.0f ? std::clamp((world.max.y - surface) / height, 0.0f, 1.0f) : 0.0f;
    hit.point = CMatVector3(s.x, surface, s.z);
    hit.normal = normal;
    hit.templateId = instance->GetTemplateId();
    hit.immersion = 1.0f - below;
    return true;
  }
  return false;
}

bool CWaterScene::QueryInstance(const CMatSphere& sphere, CWaterInstance*& out) {
  m_candidates.clear();
  m_trie->CollectInSphere(sphere, m_candidates);
  for (CWaterInstance* instance : m_candidates) {
    if (SphereOverlapsBox(sphere, instance->GetNode().worldBox)) {
      out = instance;
      return true;
    }
  }
  return false;
}

}  // namespace Visual
