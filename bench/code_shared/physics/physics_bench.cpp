// The physics kit against Bullet called directly on the same scenes: 200
// boxes dropped on a ground plane and stepped to rest, and 10,000 rays cast
// at a level-sized triangle mesh. The ratios are the kit's own cost
// (locks, actor and material bookkeeping, filtered hit selection).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "tools/cooked_mesh/cooked_mesh_writer.h"

namespace physics_bench {

// Two pairs of benchmarks run the same scenes through the kit and through plain Bullet. The
// settling pair builds a new world in each timed pass, because stepping changes it, so setup and
// teardown count too. The ray pair builds its world once before the loop and times just the casts.
// BoxPosition, Level and Rays feed both sides of a pair with the same input. Objects are released
// or taken out of the world before the world itself goes.
constexpr int kBoxes = 200;
constexpr int kSteps = 120;
constexpr float kStep = 1.0f / 60.0f;

// Lays the boxes out in two layers of 10 by 10, 1.5 units apart. Box 137 gets x = 7 * 1.5 = 10.5,
// y = 1 + 1.5 = 2.5 and z = 3 * 1.5 = 4.5. The boxes are 1 unit wide, so they start half a unit
// apart and the lower layer half a unit above the ground.
btVector3 BoxPosition(int i) {
  return btVector3(static_cast<float>(i % 10) * 1.5f, 1.0f + static_cast<float>(i / 100) * 1.5f,
                   static_cast<float>((i / 10) % 10) * 1.5f);
}

void OursSettle(benchmark::State& state) {
  for (auto _ : state) {
    CPskMainNX main(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMaterial* material = main.GetMaterial("crate");
    // 0.5 is also Bullet's default friction, which BaseSettle leaves as it is.
    material->SetDynamicFriction(0.5f, -1.0f);
    main.CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, material);
    CPskActorLayout* layout = main.CreateActorLayout("crate", false, false, 10);
    layout->AddBox(material, CMatVector3(0.5f, 0.5f, 0.5f), kMatIdentityTransform);
    layout->SetMass(1.0f);
    std::vector<CPskActor*> actors;
    for (int i = 0; i < kBoxes; ++i) {
      CMatTransform pose = kMatIdentityTransform;
      const btVector3 p = BoxPosition(i);
      // The casts keep this valid when Bullet is built with double scalars.
      pose.position = CMatVector3(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z()));
      actors.push_back(main.CreateActor(layout, pose));
    }
    for (int s = 0; s < kSteps; ++s) main.Simulate(kStep);
    benchmark::DoNotOptimize(actors.back()->GetTransform().position.y);
    // The actors go first, then the layout they were made from, then the material; main is
    // destroyed last, at the end of the pass.
    for (CPskActor* actor : actors) actor->Release();
    layout->Release();
    material->Release();
  }
}

void BaseSettle(benchmark::State& state) {
  for (auto _ : state) {
    // The world keeps pointers to these four objects, so they are declared before it and destroyed
    // after it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
    // Mass 0 makes a static body in Bullet, so the plane needs no inertia.
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &plane));
    world.addRigidBody(&ground);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btCompoundShape compound;
    // The box sits in a compound shape, so the inertia comes from the compound, which Bullet works
    // out from its bounding box. One shape serves all the bodies and has to outlive them.
    compound.addChildShape(btTransform::getIdentity(), &box);
    btVector3 inertia;
    compound.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kBoxes; ++i) {
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &compound, inertia);
      // There is no motion state to give a start pose, so it is set in the construction info.
      info.m_startWorldTransform.setOrigin(BoxPosition(i));
      bodies.push_back(std::make_unique<btRigidBody>(info));
      world.addRigidBody(bodies.back().get());
    }
    // With 0 as the substep limit Bullet takes exactly one step of the given length, without
    // collecting leftover time, so each call is one step.
    for (int s = 0; s < kSteps; ++s) world.stepSimulation(kStep, 0, kStep);
    benchmark::DoNotOptimize(bodies.back()->getWorldTransform().getOrigin().y());
    // The bodies and the ground are declared after the world and so destroyed before it; taking
    // them out first keeps the world from holding dead pointers.
    for (auto& body : bodies) world.removeRigidBody(body.get());
    world.removeRigidBody(&ground);
  }
}

// A rolling ground of 256 x 256 cells, 2 units each.
nx::CookedMesh Level() {
  // 256 cells need 257 vertices a side: 66,049 vertices and 131,072 triangles in all.
  constexpr int n = 256;
  nx::CookedMesh mesh;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x)
      mesh.vertices.push_back(nx::Vec3{2.0f * x, 3.0f * std::sin(0.1f * x) * std::cos(0.13f * z), 2.0f * z});
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      // Vertices are stored row by row along x, so the one above in z is n + 1 further on. Cell
      // (0, 0) gives the triangles 0, 257, 1 and 1, 257, 258, both wound so that their normals
      // point up.
      const uint32_t a = static_cast<uint32_t>(z * (n + 1) + x);
      mesh.indices.insert(mesh.indices.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
    }
  }
  // One material index per triangle; the count must match the triangles.
  mesh.materials.assign(mesh.indices.size() / 3, 1);
  return mesh;
}

struct Ray {
  btVector3 from, direction;
};

std::vector<Ray> Rays() {
  std::vector<Ray> rays;
  // A fixed seed, so both ray benchmarks cast the same rays in every run.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // Keeps the upper 24 bits and divides by 2 to the 24th. A float holds such a number exactly,
    // so the result is at least 0 and always below 1.
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 10000; ++i) {
    // Rays start 20 to 40 units up, well above the hills, which reach 3. They lean at most half a
    // unit sideways per unit down, so the longest way to the lowest ground is 43 * 1.22, about 53
    // units, within the reach of 100. Some near the edge may still pass beside the mesh and miss.
    const btVector3 from(next() * 500.0f, 20.0f + next() * 20.0f, next() * 500.0f);
    btVector3 direction(next() - 0.5f, -1.0f, next() - 0.5f);
    rays.push_back(Ray{from, direction.normalized()});
  }
  return rays;
}

const std::vector<uint8_t>& LevelBlock() {
  // Cooked once, on the first call, and kept for the rest of the program.
  static const std::vector<uint8_t> block = Kit::CookedMesh::Write(Level());
  return block;
}

void OursRays(benchmark::State& state) {
  CPskMainNX main(CMatVector3(0.0f, -9.81f, 0.0f));
  CPskMaterial* material = main.GetMaterial("ground");  // engine index 1, as the mesh's triangles say
  CPskTriangleMesh* mesh = main.CreateTriangleMesh(LevelBlock().data(), static_cast<uint32_t>(LevelBlock().size()));
  CPskActorLayout* layout = main.CreateActorLayout("level", true, false, 10);
  layout->AddTriangleMesh(mesh);
  CPskActor* level = main.CreateActor(layout, kMatIdentityTransform);
  const std::vector<Ray> rays = Rays();
  for (auto _ : state) {
    int hits = 0;
    for (const Ray& ray : rays) {
      const CMatVector3 from(static_cast<float>(ray.from.x()), static_cast<float>(ray.from.y()),
                             static_cast<float>(ray.from.z()));
      const CMatVector3 dir(static_cast<float>(ray.direction.x()), static_cast<float>(ray.direction.y()),
                            static_cast<float>(ray.direction.z()));
      // The reach of 100 matches the segment length in BaseRays.
      hits += main.RaycastFiltered(from, dir, 0xFFFFFFFFu, 100.0f, false, 0, 0, true, nullptr).m_hit ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  level->Release();
  layout->Release();
  mesh->Release();
  material->Release();
}

void BaseRays(benchmark::State& state) {
  nx::CookedMesh source = Level();
  // Bullet reads the indices as signed 32-bit integers. It keeps pointers to this array and to the
  // source's vertices instead of copying them, so both must live as long as the shape.
  std::vector<int32_t> indices(source.indices.begin(), source.indices.end());
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(indices.size() / 3);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
  // Three 4-byte indices per triangle here, and three 4-byte floats per vertex below.
  part.m_triangleIndexStride = 12;
  part.m_numVertices = static_cast<int>(source.vertices.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(source.vertices.data());
  part.m_vertexStride = 12;
  btTriangleIndexVertexArray array;
  array.addIndexedMesh(part, PHY_INTEGER);
  // The first flag turns on compressed bounds for the tree, the second builds the tree at once, so
  // no ray pays for it.
  btBvhTriangleMeshShape shape(&array, true, true);
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  // A plain collision world is enough for casting rays; nothing here moves.
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  btCollisionObject level;
  level.setCollisionShape(&shape);
  world.addCollisionObject(&level);
  const std::vector<Ray> rays = Rays();
  for (auto _ : state) {
    int hits = 0;
    for (const Ray& ray : rays) {
      const btVector3 to = ray.from + ray.direction * 100.0f;
      btCollisionWorld::ClosestRayResultCallback result(ray.from, to);
      world.rayTest(ray.from, to, result);
      hits += result.hasHit() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  world.removeCollisionObject(&level);
}

BENCHMARK(OursSettle)->Name("ours/settle_200_bodies")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseSettle)->Name("base/settle_200_bodies")->Unit(benchmark::kMillisecond);
BENCHMARK(OursRays)->Name("ours/filtered_rays_10000")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseRays)->Name("base/filtered_rays_10000")->Unit(benchmark::kMillisecond);

}  // namespace physics_bench
