/*
 * Turns the frame's casters and lights into one shadow job per caster, in two stages on two
 * threads. Prepare resets the cache, lists the sun and point lights in m_lights, refreshes, adds
 * or evicts entries and sets m_prepared. That wakes Run, which skins posed casters, notes the
 * lights reaching each one, replaces m_lights with one bent sun per caster and passes it to the
 * generator. The worker takes no lock, so Collect has to come before the next Prepare.
 */
#include "code_shared/scene/stencil_shadows.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/skeleton_pose.h"
#include "code_shared/scene/geo_mesh.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/skin_info.h"

namespace {

constexpr float kPi = 3.14159265f;
// The sun as a light far away that reaches everything near the origin.
constexpr float kSunDistance = 500000.0f;
// Twice the sun's distance, so with a unit direction the sun reaches everything within 500000 of
// the origin.
constexpr float kSunRange = 1000000.0f;

CMatVector3 Centre(const CMatBoundingBox& box) { return (box.min + box.max) * 0.5f; }

}  // namespace

CScnStencilShadows::CScnStencilShadows(int32_t idealProcessor) : CBaseThread(false), m_generator(idealProcessor) {
  // The thread starts in the body, when all members exist; until Prepare sets the event, Run only
  // waits.
  Start(kPriorityNormal, idealProcessor, "CScnStencilShadows");
  // An empty first batch, so that the first Collect returns at once.
  m_generator.Start(m_lights);
}

CScnStencilShadows::~CScnStencilShadows() {
  // Run uses this class's members, so the thread has to end here, before they are destroyed.
  m_stop = true;
  Join();
}

void CScnStencilShadows::BeginFrame(const CMatFrustum& frustum) {
  m_frameLock.Enter();
  m_casters.clear();
  m_frustum = frustum;
  // Entries start each frame unused; AddCaster marks those that cast again, and the worker skips
  // the rest. Light lists are emptied because their indices only fit one frame's m_lights.
  for (auto& [node, entry] : m_cache) {
    entry.shadow = 0;
    entry.used = false;
    entry.processed = false;
    entry.lights.clear();
  }
  m_frameLock.Leave();
}

void CScnStencilShadows::Prepare(const std::vector<CScnNode*>& casters, const CMatFrustum& frustum,
                                 const std::vector<CDspSpotLight>& pointLights, const CDspDirectionalLight& sun) {
  BeginFrame(frustum);
  m_casters = casters;
  GatherLights(pointLights, sun);
}

const std::vector<CScnShadowVolumeItem>& CScnStencilShadows::Collect() {
  m_results.clear();
  m_generator.WaitAndCollect(m_results);
  return m_results;
}

void CScnStencilShadows::GatherLights(const std::vector<CDspSpotLight>& pointLights, const CDspDirectionalLight& sun) {
  CMatVector3 centre;
  float radius = 0.0f;
  // The sphere encloses the range of every point light: lights at x = 0 and x = 10 with range 3
  // give centre 5 and radius 8.
  if (!pointLights.empty()) {
    for (const CDspSpotLight& light : pointLights) centre = centre + light.Position;
    centre = centre * (1.0f / static_cast<float>(pointLights.size()));
    for (const CDspSpotLight& light : pointLights)
      radius = std::max(radius, (light.Position - centre).Length() + light.Range);
  }
  m_lightSphere = CMatSphere(centre, radius);

  m_lights.clear();
  CScnShadowLight sunLight;
  sunLight.flag = 0;
  sunLight.lightIndex = 0;
  sunLight.light =
      CDspSpotLight(sun.Color, kSunRange, 1.0f, sun.Direction * -kSunDistance, CMatVector3(), 2.0f * kPi, 0.0f, 1.0f);
  sunLight.light.Direction = CMatVector3();
  m_lights.push_back(std::move(sunLight));
  // Point light i lands at index i + 1 because the sun holds index 0, the one BendSun skips.
  for (size_t i = 0; i < pointLights.size(); ++i) {
    CScnShadowLight light;
    light.lightIndex = static_cast<int32_t>(i + 1);
    light.light = pointLights[i];
    m_lights.push_back(std::move(light));
  }

  for (CScnNode* node : m_casters)
    if (node != nullptr) AddCaster(*node);

  // Each unused frame costs an entry one age. One at 200 survives 440 such frames and goes on the
  // 441st; one at 1 goes on the 242nd. Erasing has to precede the event, since the worker walks
  // this map.
  for (auto it = m_cache.begin(); it != m_cache.end();) {
    if (!it->second.used && --it->second.age < kEvictAge) {
      it = m_cache.erase(it);
    } else {
      ++it;
    }
  }
  m_prepared.Set();
}

void CScnStencilShadows::AddCaster(CScnNode& node) {
  // A caster outside the light sphere still counts if its box, grown 2.5 times about its centre,
  // is in view, because its shadow may be visible when it is not. A box from -1 to 1 is tested as
  // -2.5 to 2.5.
  if (!SphereOverlapsBox(m_lightSphere, node.worldBox)) {
    const CMatVector3 c = Centre(node.worldBox);
    const CMatBoundingBox grown(c + (node.worldBox.min - c) * 2.5f, c + (node.worldBox.max - c) * 2.5f);
    if (!m_frustum.BoxVisibleInFrustum(grown)) return;
  }
  CScnResource* resource = node.GetResource();
  CDspSkeletonPose* pose = node.GetPose();
  auto found = m_cache.find(&node);
  if (found != m_cache.end()) {
    CScnShadowCaster& entry = found->second;
    // The cached geometry and face pointers belong to this resource. If it changed, the entry is
    // dropped and rebuilt below; a node left without a resource just loses its entry.
    if (entry.resource == resource) {
      entry.used = true;
      entry.transform = node.transform;
      entry.worldBox = node.worldBox;
      entry.extent = node.shadowLength;
      entry.shadow = (node.flags & CScnNode::kFirstShadowGroup) != 0 ? 1 : 0;
      entry.processed = false;
      // Age rises by one per used frame up to 200. After long disuse it restarts at 1: -5 becomes
      // -4, then 1.
      entry.age += 1;
      if (entry.age < 0) entry.age = 1;
      if (entry.age > 200) entry.age = 200;
      if (entry.skinned && pose != nullptr) entry.boneMatrices = pose->GetSkinMatrices();
      return;
    }
    m_cache.erase(found);
  }

  if (resource == nullptr) return;
  CScnGeoMesh* geometry = nullptr;
  CScnSkinInfo* skinning = nullptr;
  if (!resource->GetCpuSkinnedGeometry(geometry, skinning) || geometry == nullptr) return;
  const CDspMeshFile* file = resource->GetMeshFile();
  // Volumes need the edges between triangles and 16-bit vertex indices.
  if (file == nullptr || file->GetEdgeList() == nullptr || geometry->points.GetCount() > 0xFFFFu) return;

  CScnShadowCaster entry;
  entry.age = 1;
  entry.used = true;
  entry.processed = false;
  entry.shadow = (node.flags & CScnNode::kFirstShadowGroup) != 0 ? 1 : 0;
  entry.transform = node.transform;
  entry.localBox = node.localBox;
  entry.worldBox = node.worldBox;
  entry.extent = node.shadowLength;
  entry.resource = resource;
  if (pose != nullptr) {
    // Skinning reads one record per point, so fewer records than points rule the mesh out.
    if (skinning == nullptr || skinning->GetRecords().GetCount() < geometry->points.GetCount()) return;
    entry.skinned = true;
    entry.pose = pose;
    // Posed casters need face data of their own, as it changes with the pose. It lives on the
    // heap, so entry.faces stays valid when the entry is moved into the map.
    entry.ownFaces = std::make_unique<CDspMeshFaceData>();
    entry.faces = entry.ownFaces.get();
    entry.skinnedPositions.Resize(geometry->points.GetCount());
    entry.boneMatrices = pose->GetSkinMatrices();
    entry.geometry = geometry;
    entry.skinning = skinning;
  } else {
    entry.geometry = resource->GetCpuGeometry();
    entry.faces = file->GetFaceData();
    if (entry.geometry == nullptr || entry.faces == nullptr) return;
  }
  m_cache.emplace(&node, std::move(entry));
}

void CScnStencilShadows::Run() {
  while (!m_stop) {
    // The wait times out so that m_stop is checked again even when no Prepare comes.
    if (!m_prepared.Wait(50)) continue;
    Process();
    BendSunLight();
    m_generator.Start(m_lights);
  }
}

void CScnStencilShadows::Process() {
  for (auto& [node, entry] : m_cache) {
    if (!entry.used || entry.processed) continue;
    if (entry.skinned && entry.skinnedPositions.GetCount() != 0) {
      const uint32_t count = entry.geometry->points.GetCount();
      GetPoseRoutines().skinPositions(entry.skinnedPositions.GetData(), entry.geometry->points.GetData(),
                                      entry.skinning->GetRecords().GetData(),
                                      reinterpret_cast<const CDspFloat4*>(entry.boneMatrices.GetData()), count);
      // Skinning moved the vertices, so the face data is computed again from the new positions.
      entry.ownFaces->Compute(entry.skinnedPositions.GetData(), count, entry.geometry->indices.GetData(),
                              entry.geometry->indices.GetCount());
      entry.faces = entry.ownFaces.get();
    }
    for (size_t i = 0; i < m_lights.size(); ++i) {
      const CDspSpotLight& light = m_lights[i].light;
      if (SphereOverlapsBox(CMatSphere(light.Position, light.Range), entry.worldBox))
        entry.lights.push_back(static_cast<uint16_t>(i));
    }
    entry.processed = true;
  }
}

CMatVector3 CScnStencilShadows::BendSun(const CMatVector3& sunPosition, const CMatBoundingBox& worldBox,
                                        const std::vector<uint16_t>& lights,
                                        const std::vector<CScnShadowLight>& frameLights) {
  const CMatVector3 c = Centre(worldBox);
  const float h = worldBox.max.y - worldBox.min.y;
  // Cone angles are measured to a point near the top of the box: for a height of 2, 0.9 above the
  // centre.
  const CMatVector3 q = c + CMatVector3(0.0f, 0.45f * h, 0.0f);
  float weightSum = 0.0f;
  CMatVector3 positionSum;
  for (uint16_t index : lights) {
    if (index == 0 || index >= frameLights.size()) continue;
    const CDspSpotLight& light = frameLights[index].light;
    const CMatVector3 u = (q - light.Position).GetNormalized();
    // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp.
    const float angle = std::acos(std::clamp(u.Dot(light.Direction), -1.0f, 1.0f));
    const float x = light.ConeAngle * 0.5f - angle;
    // A light without falloff width or range gives nothing outside its cone
    // or at all, instead of dividing by zero.
    float spot = 1.0f;
    // Outside the cone the strength falls linearly over ConeExtension: with 0.2, an angle 0.05
    // outside gives 0.75. Farther out it turns negative, and the weight test below drops the
    // light.
    if (x <= 0.0f) spot = light.ConeExtension > 0.0f ? std::min(1.0f, 1.0f + x / light.ConeExtension) : 0.0f;
    float distance = 0.0f;
    // Full strength up to two thirds of the range, then linear to zero at its end: at 0.8 of the
    // range, 0.6.
    if (light.Range > 0.0f)
      distance = std::min(1.0f, 3.0f * (1.0f - std::clamp((c - light.Position).Length() / light.Range, 0.0f, 1.0f)));
    const float w = distance * spot;
    if (w > 0.00001f) {
      weightSum += w;
      positionSum = positionSum + light.Position * w;
    }
  }
  // No light contributes, so the sun stays put and the division below is avoided.
  if (weightSum <= 0.0f) return sunPosition;
  const CMatVector3 mean = positionSum * (1.0f / weightSum);
  const float t = std::clamp(weightSum, 0.0f, 1.0f);
  float s = 0.0f;
  // Eases in along a half sine wave that reaches 1 at a weight of 0.7; a weight of 0.35 gives 0.5.
  if (t > 0.7f) s = 1.0f;
  else if (t > 0.0f) s = (std::sin(t * 1.4285715f * kPi - kPi * 0.5f) + 1.0f) * 0.5f;
  const float length = sunPosition.Length();
  const CMatVector3 g = length != 0.0f ? sunPosition * (-1.0f / length) : CMatVector3();
  const CMatVector3 e = (c - mean).GetNormalized();
  // g is the way the sunlight travels and e the way from the lights' mean to the box. The blend
  // goes at most 60 % towards e.
  CMatVector3 k = g + (e - g) * (s * 0.6f);
  // Before normalising, the bent direction may not point less steeply down than the sun's, so
  // lights below a caster cannot throw its shadow upwards.
  k.y = std::min(k.y, g.y);
  k = k.GetNormalized();
  return k * -length;
}

void CScnStencilShadows::BendSunLight() {
  if (m_stop || m_lights.empty()) return;
  // Built apart from m_lights, because BendSun still reads the sun and point lights there by index
  // for each remaining caster.
  std::vector<CScnShadowLight> bent;
  for (auto& [node, entry] : m_cache) {
    if (!entry.used) continue;
    CScnShadowLight light;
    light.flag = entry.shadow;
    light.lightIndex = -1;
    light.light = m_lights[0].light;
    light.light.Position = BendSun(m_lights[0].light.Position, entry.worldBox, entry.lights, m_lights);
    // The job holds raw pointers into the cache entry and its resource, so both must stay
    // unchanged until the generator is done. Map entries keep their address when others are added
    // or erased.
    CScnShadowJob job;
    job.positions = entry.skinned ? entry.skinnedPositions.GetData() : entry.geometry->points.GetData();
    job.indices = entry.geometry->indices.GetData();
    job.vertexCount = static_cast<uint16_t>(entry.geometry->points.GetCount());
    job.indexCount = entry.geometry->indices.GetCount();
    job.transform = entry.transform;
    job.worldBox = entry.worldBox;
    job.edges = entry.resource->GetMeshFile()->GetEdgeList();
    job.faces = entry.faces;
    job.owner = &entry;
    light.jobs.push_back(job);
    light.farDistance = entry.extent;
    bent.push_back(std::move(light));
  }
  m_lights = std::move(bent);
}
