// Culling and picking costs against the plain forms they replace: the frustum
// test with two corners a plane (by the plane's sign octant) against testing
// all eight corners, and the division-free nearest-triangle search against a
// textbook Moeller-Trumbore loop that divides for every triangle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/classification.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/ray.h"
#include "code_shared/math/transform.h"

namespace {

// Sets up fixed scenes from seeded generators and runs each fast routine and its plain counterpart
// over the same input. The culling cases classify 4,096 boxes against one camera frustum and sum
// the result codes. The picking cases send 16 rays at a bumpy grid and sum the nearest hit
// distances. Setup happens before the timed loops, and the sums keep the results in use.
CMatFrustum MakeFrustum() {
  CMatTransform camera;
  camera.SetLookAt(CMatVector3(0, 5, -20), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
  CMatMatrix44 view, projection;
  // The camera transform places the camera in the world; its inverse takes world points into
  // camera space, which the projection expects. Hence view comes first in the product below.
  TransformToMatrix44(camera).Inverse(view);
  projection.SetPerspectiveFov(2.0f, 1.6f, 0.5f, 200.0f);
  return CMatFrustum(MultiplyMatrix44(view, projection));
}

std::vector<CMatBoundingBox> MakeBoxes() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> position(-100.0f, 100.0f);
  std::uniform_real_distribution<float> size(0.5f, 8.0f);
  std::vector<CMatBoundingBox> boxes(4096);
  for (CMatBoundingBox& box : boxes) {
    // Heights are squeezed to -20 to 20 while x and z span -100 to 100, giving a flat, wide scene
    // around the camera.
    box.min = CMatVector3(position(random), position(random) * 0.2f, position(random));
    // Sizes are at least 0.5, so max stays above min on every axis.
    box.max = box.min + CMatVector3(size(random), size(random), size(random));
  }
  return boxes;
}

void OursFrustumCull(benchmark::State& state) {
  const CMatFrustum frustum = MakeFrustum();
  const std::vector<CMatBoundingBox> boxes = MakeBoxes();
  for (auto _ : state) {
    int32_t sum = 0;
    for (const CMatBoundingBox& box : boxes) sum += frustum.ClassifyBoxInFrustum(box);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}

void BaseFrustumCull(benchmark::State& state) {
  const CMatFrustum frustum = MakeFrustum();
  const std::vector<CMatBoundingBox> boxes = MakeBoxes();
  for (auto _ : state) {
    int32_t sum = 0;
    for (const CMatBoundingBox& box : boxes) {
      // A box starts as inside and can only be downgraded. One plane with the whole box outside
      // settles the answer and ends the loop; a crossing is merely noted, because a later plane
      // may still reject the box.
      int32_t code = kMatInside;
      for (const CMatPlane& plane : frustum.planes) {
        const int32_t side = ClassifyBoxCornersAgainstPlane(plane, box);
        if (side == kMatOutside) {
          code = kMatOutside;
          break;
        }
        // The all-corner test answers 0 for a box touching a plane from
        // inside; count any straddle as crossing like the octant test.
        if (side == kMatCrossing) code = kMatCrossing;
      }
      sum += code;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}

// A 64 x 64 grid of quads (8192 triangles) in the plane y = 0, slightly bumped.
struct GridMesh {
  // Four floats per vertex, so vertex n starts at float n * 4.
  std::vector<float> vertices;  // x, y, z, pad
  std::vector<uint16_t> indices;
};

GridMesh MakeGrid() {
  // 65 vertices a side make 64 quads. The 4,225 vertices still fit 16-bit indices.
  constexpr int kSide = 65;
  GridMesh mesh;
  for (int z = 0; z < kSide; ++z) {
    for (int x = 0; x < kSide; ++x) {
      mesh.vertices.insert(mesh.vertices.end(),
                           {static_cast<float>(x), 0.1f * std::sin(x * 0.7f + z * 0.3f), static_cast<float>(z), 0.0f});
    }
  }
  for (int z = 0; z + 1 < kSide; ++z) {
    for (int x = 0; x + 1 < kSide; ++x) {
      const auto v = static_cast<uint16_t>(z * kSide + x);
      // Each quad is split along the diagonal from v + 1 to v + kSide, with both halves wound the
      // same way. For v = 0 the triangles are (0, 65, 1) and (1, 65, 66).
      mesh.indices.insert(mesh.indices.end(), {v, static_cast<uint16_t>(v + kSide), static_cast<uint16_t>(v + 1)});
      mesh.indices.insert(mesh.indices.end(), {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + kSide),
                                               static_cast<uint16_t>(v + kSide + 1)});
    }
  }
  return mesh;
}

std::vector<CMatRay> MakeRays() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spot(1.0f, 63.0f);
  std::vector<CMatRay> rays(16);
  for (CMatRay& ray : rays) {
    ray.origin = CMatVector3(spot(random), 10.0f, spot(random));
    // The direction is not normalized: it runs from the origin at height 10 to a target at height
    // -1, so t = 1 is the target. The surface near y = 0 is met at about t = 10 / 11 = 0.91. Start
    // and target both lie over the grid, so every ray crosses it.
    ray.direction = CMatVector3(spot(random), -1.0f, spot(random)) - ray.origin;
  }
  return rays;
}

void OursRayTriangles(benchmark::State& state) {
  const GridMesh mesh = MakeGrid();
  const std::vector<CMatRay> rays = MakeRays();
  const auto count = static_cast<uint32_t>(mesh.indices.size() / 3);
  for (auto _ : state) {
    float sum = 0;
    for (const CMatRay& ray : rays) {
      const CMatRayPlaneHit hit = IntersectRayTriangleList(ray, mesh.vertices.data(), mesh.indices.data(), count);
      // The hit distance comes back as a fraction, so the only division in this loop is one per
      // ray that hits.
      if (hit.hit) sum += hit.numerator / hit.denominator;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()) * count);
}

// Nearest t in [0, 1] by Moeller-Trumbore with a division per candidate.
float BaselineNearest(const CMatRay& ray, const GridMesh& mesh) {
  // 2 lies outside the accepted range and so means no hit; the caller checks for t <= 1.
  float best = 2.0f;
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    const float* a = &mesh.vertices[mesh.indices[i] * 4];
    const float* b = &mesh.vertices[mesh.indices[i + 1] * 4];
    const float* c = &mesh.vertices[mesh.indices[i + 2] * 4];
    const CMatVector3 v0(a[0], a[1], a[2]);
    const CMatVector3 e1 = CMatVector3(b[0], b[1], b[2]) - v0;
    const CMatVector3 e2 = CMatVector3(c[0], c[1], c[2]) - v0;
    const CMatVector3 p = ray.direction.CrossProduct3(e2);
    const float det = e1.Dot(p);
    // A determinant near zero means the ray is parallel to the triangle or the triangle has no
    // area. Taking the absolute value accepts triangles facing either way.
    if (std::fabs(det) < 1e-12f) continue;
    const float inv = 1.0f / det;
    const CMatVector3 s = ray.origin - v0;
    const float u = s.Dot(p) * inv;
    // u and v are the hit point's weights along the two edges. Testing u first skips the second
    // cross product for many misses.
    if (u < 0.0f || u > 1.0f) continue;
    const CMatVector3 q = s.CrossProduct3(e1);
    const float v = ray.direction.Dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f) continue;
    const float t = e2.Dot(q) * inv;
    // The strict comparison keeps the first triangle when two are equally near, as on a shared
    // edge.
    if (t >= 0.0f && t <= 1.0f && t < best) best = t;
  }
  return best;
}

void BaseRayTriangles(benchmark::State& state) {
  const GridMesh mesh = MakeGrid();
  const std::vector<CMatRay> rays = MakeRays();
  for (auto _ : state) {
    float sum = 0;
    for (const CMatRay& ray : rays) {
      const float t = BaselineNearest(ray, mesh);
      if (t <= 1.0f) sum += t;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Items are ray and triangle pairs: 16 * 8,192 = 131,072 per iteration, the same count as in the
  // other picking case.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()) *
                          static_cast<int64_t>(mesh.indices.size() / 3));
}

}  // namespace

BENCHMARK(OursFrustumCull)->Name("ours/frustum_box_cull");
BENCHMARK(BaseFrustumCull)->Name("base/frustum_box_cull");
BENCHMARK(OursRayTriangles)->Name("ours/ray_triangles");
BENCHMARK(BaseRayTriangles)->Name("base/ray_triangles");
