/*
 * Gathers what one frame may draw and puts it in drawing order. Begin stores the eye and frustum
 * and empties the lists; the Add methods drop what lies outside the frustum; Prepare comes last,
 * because it picks lights and fog for each entry from everything added. Nodes without a context of
 * their own copy the one from SetEnvironment, which must therefore be set before they are added.
 * Render items point into the entry array, which is sized once and not grown by these methods.
 */
#include "code_shared/scene/list.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/material.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/view.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/sphere.h"
#include "code_shared/scene/shadow_volume_renderer.h"
#include "code_shared/scene/stencil_shadows.h"

namespace {

constexpr float kFullCircle = 6.2831855f;

// Buckets by transparency class (class 0 also by the entry's bit 2).
int32_t BucketOf(int32_t transparency, uint32_t entryFlags) {
  switch (transparency) {
    case 0: return (entryFlags & CScnListEntry::kAfterOverlay) != 0 ? 1 : 0;
    case 1: return 2;
    case 5: return 4;
    // Classes 2 and 3 share this bucket with any class not listed.
    default: return 3;
  }
}

bool ItemBefore(const CScnRenderItem& a, const CScnRenderItem& b) {
  if (a.typeKey != b.typeKey) return a.typeKey < b.typeKey;
  return a.orderKey < b.orderKey;
}

}  // namespace

CMatBoundingBox CScnFogVolume::GetWorldBox() const {
  // A unit cube around the origin, grown to take in extentPoint, which is thus in the volume's own
  // space before yaw and position apply.
  CMatBoundingBox local(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f));
  local.Extend(extentPoint);
  CMatMatrix33 rotation;
  rotation.RotationCardinal(1, yaw);
  return local.Transformed(CMatTransform(rotation, position));
}

// A negative capacity counts as 0, and then no node gets an entry.
CScnList::CScnList(int32_t capacity)
    : m_entries(static_cast<size_t>(std::max(capacity, 0))), m_capacity(std::max(capacity, 0)) {
  for (auto& bucket : m_buckets) bucket.reserve(200);
  m_lights.reserve(100);
  // Room for the nine planes of each of 100 lights.
  m_lightVolumes.reserve(900);
  m_fogVolumes.reserve(50);
}

CScnList::CScnList(int32_t capacity, CScnShadowVolumeRenderer* renderer, const int32_t* processors, int32_t workerCount)
    : CScnList(capacity) {
  m_renderer = renderer;
  // Without a renderer there are no workers, and AddNode then queues no shadow casters.
  if (renderer == nullptr) return;
  // At least one worker is made, even for a count of 0. A non-null processors array must hold a
  // value for each worker made.
  const int32_t count = std::clamp(workerCount, 1, kMaxStencilWorkers);
  for (int32_t i = 0; i < count; ++i)
    m_stencilWorkers.push_back(std::make_unique<CScnStencilShadows>(processors != nullptr ? processors[i] : -1));
}

CScnList::~CScnList() = default;

void CScnList::StopStencilShadows() {
  m_stencilWorkers.clear();
  for (auto& queue : m_casterQueues) queue.clear();
  m_shadowVolumes.clear();
}

// Entries are reused from index 0, so pointers to entries or lights of the previous frame must not
// be used after this. The environment context is not reset here.
void CScnList::Begin(const CDspView& view, float time1, float time2) {
  m_shadowVolumes.clear();
  for (auto& bucket : m_buckets) bucket.clear();
  m_entryCount = 0;
  m_viewFrustum = view.GetFrustum();
  m_eye = view.GetMatrices().Camera.position;
  m_lights.clear();
  m_lightVolumes.clear();
  m_fogVolumes.clear();
  for (auto& queue : m_casterQueues) queue.clear();
  m_times[0] = time1;
  m_times[1] = time2;
}

void CScnList::SetEnvironment(const CDspContext& context) {
  m_context = context;
  m_context.SkinRecord = nullptr;
  m_context.ReservedWord = 0;
  m_context.LightMapRecord = nullptr;
}

// True only when the node got an entry. A node with kAlwaysOffered can still add items, without an
// entry, and get false.
bool CScnList::AddNode(CScnNode& node, const CDspContext* context) {
  if ((node.flags & CScnNode::kHidden) != 0) return false;
  bool result = false;
  if ((node.flags & CScnNode::kDrawn) != 0) {
    float distance = 0.0f;
    // The entries are fixed: a frame with more nodes than entries drops the rest.
    if (node.GetDistance(m_eye, 1.0f, distance) && maxDistance > distance &&
        m_viewFrustum.ClassifyBoxInFrustum(node.worldBox) != 2 && m_entryCount < m_capacity) {
      CScnListEntry& entry = m_entries[static_cast<size_t>(m_entryCount++)];
      entry.transform = node.transform;
      entry.worldBox = node.worldBox;
      entry.distance = distance;
      uint32_t bits = 0;
      // A context passed in by the caller keeps its own lights, since Prepare collects lights only
      // for kLit entries. Its fog can still be replaced, because kFogged does not depend on the
      // context.
      if ((node.flags & CScnNode::kUnlit) == 0 && context == nullptr) bits |= CScnListEntry::kLit;
      if ((node.flags & CScnNode::kAfterOverlay) != 0) bits |= CScnListEntry::kAfterOverlay;
      if ((node.flags & CScnNode::kUnlit) == 0 || (node.flags & CScnNode::kFoggedUnlit) != 0)
        bits |= CScnListEntry::kFogged;
      if ((node.flags & CScnNode::kLateTransparent) != 0) bits |= CScnListEntry::kLateTransparent;
      entry.entryFlags = bits;
      entry.context = context != nullptr ? *context : m_context;
      entry.node = &node;
      // The entry must be complete by now: AddRenderItem reads its flags, distance and transform.
      node.AddRenderItems(*this, &entry.context, &entry);
      result = true;
    }
  } else if ((node.flags & CScnNode::kAlwaysOffered) != 0) {
    node.AddRenderItems(*this, nullptr, nullptr);
  }
  // Casters are queued even when the node itself was culled, because the shadow of an unseen
  // object can fall into view.
  if (!m_stencilWorkers.empty() && (node.flags & (CScnNode::kShadowCaster | CScnNode::kFirstShadowGroup)) != 0) {
    m_casterQueues[m_nextQueue].push_back(&node);
    // Deals the casters out in turn: with three workers they go to queues 0, 1, 2 and 0 again.
    m_nextQueue = (m_nextQueue + 1) % static_cast<int32_t>(m_stencilWorkers.size());
  }
  return result;
}

void CScnList::AddRenderItem(CScnListEntry* entry, CDspMesh* mesh, CDspMaterial* material, void* drawData,
                             const CScnPerDrawWords* words) {
  // A node that draws itself needs no mesh, only the material's class.
  const bool drawsSelf =
      entry != nullptr && entry->node != nullptr && (entry->node->flags & CScnNode::kRendersSelf) != 0;
  if (material == nullptr || (mesh == nullptr && !drawsSelf)) return;
  const int32_t transparency = material->GetTransparency();
  const uint32_t entryFlags = entry != nullptr ? entry->entryFlags : 0;
  const float distance = entry != nullptr ? entry->distance : 0.0f;
  CScnRenderItem item;
  // A set m_itemTransform wins over the entry's transform; with neither, the item keeps its
  // default.
  if (m_itemTransform != nullptr) item.transform = *m_itemTransform;
  else if (entry != nullptr) item.transform = entry->transform;
  item.mesh = mesh;
  item.material = material;
  item.drawData = drawData;
  if (words != nullptr) item.words = *words;
  item.entry = entry;
  // The lowest order key puts class 2 ahead of class 3 in the bucket they share. All class 2 items
  // have equal keys, so the stable sort keeps them in the order they were added.
  if (transparency == 2) {
    item.typeKey = 0;
    item.orderKey = -3.4028235e38f;
  } else if (transparency == 3 || transparency == 5) {
    // Negated so that the farthest is drawn first, as blending needs: distances 30 and 10 give -30
    // and -10.
    item.typeKey = 0;
    item.orderKey = -distance;
  } else {
    // Items of one material type stay together, nearest first within the type.
    item.typeKey = material->GetTypeCode();
    item.orderKey = distance;
  }
  m_buckets[BucketOf(transparency, entryFlags)].push_back(item);
}

void CScnList::AddPointLight(const CDspPointLight& light) {
  if (m_viewFrustum.ClassifySphereInFrustum(CMatSphere(light.Position, light.Range)) == 2) return;
  CDspSpotLight spot;
  light.ToSpotLight(spot);
  m_lights.push_back(spot);
  // Default planes keep m_lightVolumes in step with m_lights, as the planes of light i start at i
  // * 9.
  m_lightVolumes.insert(m_lightVolumes.end(), 9, CMatPlane());
}

void CScnList::AddSpotLight(const CDspSpotLight& spot) {
  // Tested as a whole sphere of the light's range, whichever way the cone points.
  if (m_viewFrustum.ClassifySphereInFrustum(CMatSphere(spot.Position, spot.Range)) == 2) return;
  m_lights.push_back(spot);
  // A zero direction has no unit form and stays a zero vector.
  const CMatVector3 d = spot.Direction.LengthSquared() > 0.0f ? spot.Direction.GetNormalized() : CMatVector3();
  const CMatVector3 p = d.GetPerpendicular();
  // The full outer angle, with the extension added on both sides.
  const float cone = spot.ConeAngle + 2.0f * spot.ConeExtension;
  // Normal of a plane that touches the cone along one edge, pointing inward. For a 60 degree cone
  // it is 0.866p + 0.5d, at right angles to the edge ray 0.866d - 0.5p.
  CMatVector3 n = p * std::cos(cone / 2) + d * std::sin(cone / 2);
  CMatMatrix33 step;
  // Eight turns of 45 degrees about the axis give side planes that enclose the cone, so no part of
  // it is cut off.
  step.RotationAxis(d, kFullCircle / 8);
  for (int i = 0; i < 8; ++i) {
    m_lightVolumes.push_back(CMatPlane(n, spot.Position));
    n = TransformVectorByMatrix3(n, step);
  }
  // The ninth plane passes through the light and faces along its direction.
  m_lightVolumes.push_back(CMatPlane(d, spot.Position));
}

void CScnList::AddFogVolume(const CScnFogVolume& volume) {
  if (m_viewFrustum.ClassifyBoxInFrustum(volume.GetWorldBox()) != 2) m_fogVolumes.push_back(volume);
}

bool CScnList::AddShadowVolume(const CScnShadowVolumeItem& item) {
  if (item.volume == nullptr || m_viewFrustum.ClassifyBoxInFrustum(item.volume->GetBoundingBox()) == 2) return false;
  m_shadowVolumes.push_back(item);
  return true;
}

// planes must point to the nine planes stored for this same light. The range test comes first and
// can reject a box before any plane is looked at.
bool CScnList::LightReachesBox(const CDspSpotLight& light, const CMatPlane* planes, const CMatBoundingBox& box) {
  if (!SphereOverlapsBox(CMatSphere(light.Position, light.Range), box)) return false;
  const float cone = light.ConeAngle + 2.0f * light.ConeExtension;
  // Narrower than a half turn, the cone lies inside all its planes at once, so one plane with the
  // box wholly behind it is enough to reject.
  if (cone < 3.1414928f) {
    for (int i = 0; i < 9; ++i)
      if (ClassifyBoxCornersAgainstPlane(planes[i], box) == 2) return false;
    return true;
  }
  // Wider than a half turn, the lit space is the union of the half-spaces, so one plane that does
  // not reject the box is enough to accept. A 270 degree cone takes this path, a 90 degree one the
  // path above.
  if (cone < kFullCircle - 0.0001f) {
    for (int i = 0; i < 9; ++i)
      if (ClassifyBoxCornersAgainstPlane(planes[i], box) != 2) return true;
    return false;
  }
  return true;
}

// The result is a shared scratch list of pointers into m_lights: use it before the next call, and
// before lights are added.
std::vector<std::pair<float, const CDspSpotLight*>>& CScnList::FindLights(const CMatBoundingBox& box) {
  m_lightScratch.clear();
  const CMatVector3 c = box.GetCenter();
  for (size_t i = 0; i < m_lights.size(); ++i) {
    const CDspSpotLight& light = m_lights[i];
    if (!LightReachesBox(light, &m_lightVolumes[i * 9], box)) continue;
    // Squared distance, made larger for dim lights. At distance 2 a white light weighs 1 * 4 = 4
    // and a mean colour of 0.5 weighs 1.5 * 4 = 6; the smaller weight is preferred.
    const float weight =
        (2.0f - (light.Color.r + light.Color.g + light.Color.b) / 3.0f) * (c - light.Position).LengthSquared();
    m_lightScratch.emplace_back(weight, &light);
  }
  std::sort(m_lightScratch.begin(), m_lightScratch.end(), [](const auto& a, const auto& b) {
    const float ra = a.second->SecondValue;
    const float rb = b.second->SecondValue;
    if (std::fabs(ra - rb) < 0.05f) return a.first < b.first;
    return ra < rb;
  });
  return m_lightScratch;
}

void CScnList::CollectLightSet(CDspContext& context, const CMatBoundingBox& box) {
  // Zeroing the counts replaces the lights already in the context. When more lights reach the box
  // than fit, the last in the sorted order are left out.
  context.LocalLightCount = 0;
  context.PointLightCount = 0;
  const auto& found = FindLights(box);
  for (size_t i = 0; i < found.size() && i < CDspContext::kMaxLocalLights; ++i) context.AddSpotLight(*found[i].second);
}

// Appends at most count copies to out, keeping what it already holds.
void CScnList::CollectLights(std::vector<CDspSpotLight>& out, const CMatBoundingBox& box, uint32_t count) {
  const auto& found = FindLights(box);
  for (size_t i = 0; i < found.size() && i < count; ++i) out.push_back(*found[i].second);
}

void CScnList::ApplyFogVolume(CDspContext& context, const CMatBoundingBox& box) {
  // Cleared before the search, so a box that touches no fog volume ends up with none.
  context.FogVolumeCount = 0;
  m_fogScratch.clear();
  const CMatVector3 c = box.GetCenter();
  for (const CScnFogVolume& volume : m_fogVolumes) {
    const CMatBoundingBox world = volume.GetWorldBox();
    if (BoundingBoxesOverlap(world, box)) m_fogScratch.emplace_back((world.GetCenter() - c).LengthSquared(), &volume);
  }
  if (m_fogScratch.empty()) return;
  std::sort(m_fogScratch.begin(), m_fogScratch.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Only one volume is applied: of those overlapping the box, the one whose centre is nearest to
  // the box's centre.
  const CScnFogVolume& nearest = *m_fogScratch.front().second;
  CDspFogVolumeValues values;
  values.position = nearest.position;
  values.extentPoint = nearest.extentPoint;
  values.yaw = nearest.yaw;
  values.density = nearest.density;
  values.color = nearest.color;
  values.lastValue = nearest.lastValue;
  context.AddFogVolume(values);
}

void CScnList::Prepare() {
  // Bucket 1 is not sorted and keeps the order of adding. Stable sorting does the same for equal
  // keys in these three, while in bucket 4 equal keys may come out in any order.
  for (int32_t bucket : {0, 2, 3}) std::stable_sort(m_buckets[bucket].begin(), m_buckets[bucket].end(), ItemBefore);
  std::sort(m_buckets[4].begin(), m_buckets[4].end(), ItemBefore);
  // Entries past m_entryCount may hold data of earlier frames and are not touched.
  for (int32_t i = 0; i < m_entryCount; ++i) {
    CScnListEntry& entry = m_entries[static_cast<size_t>(i)];
    if ((entry.entryFlags & CScnListEntry::kLit) != 0) CollectLightSet(entry.context, entry.worldBox);
    if ((entry.entryFlags & CScnListEntry::kFogged) != 0) ApplyFogVolume(entry.context, entry.worldBox);
  }
}
