#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "tools/cooked_mesh/cooked_mesh_writer.h"

// A back end of its own per test; its destruction clears the process-wide
// pointer again.
class PhysicsTest : public ::testing::Test {
 protected:
  // Scripts and ragdolls reach the system through the process-wide pointer.
  void SetUp() override {
    m_main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = m_main;
  }
  void TearDown() override { m_main->Release(); }

  static CMatTransform At(float x, float y, float z) {
    CMatTransform t = kMatIdentityTransform;
    t.position = CMatVector3(x, y, z);
    return t;
  }

  // A static box of half extents (hx, hy, hz) at a position, in a group.
  CPskActor* StaticBox(CPskMaterial* material, const CMatVector3& half, const CMatVector3& at, int32_t group = 10) {
    CPskActorLayout* layout = m_main->CreateActorLayout("static", true, false, group);
    layout->AddBox(material, half, kMatIdentityTransform);
    CPskActor* actor = m_main->CreateActor(layout, At(at.x, at.y, at.z));
    layout->Release();
    return actor;
  }

  CPskActor* DynamicBox(CPskMaterial* material, const CMatVector3& half, const CMatVector3& at, int32_t group = 10) {
    CPskActorLayout* layout = m_main->CreateActorLayout("dynamic", false, false, group);
    layout->AddBox(material, half, kMatIdentityTransform);
    layout->SetMass(1.0f);
    CPskActor* actor = m_main->CreateActor(layout, At(at.x, at.y, at.z));
    layout->Release();
    return actor;
  }

  CPskTriangleMesh* Mesh(const nx::CookedMesh& mesh) {
    const std::vector<uint8_t> block = Kit::CookedMesh::Write(mesh);
    return m_main->CreateTriangleMesh(block.data(), static_cast<uint32_t>(block.size()));
  }

  static CMatVector3 Down() { return CMatVector3(0.0f, -1.0f, 0.0f); }

  CPskMainNX* m_main = nullptr;
};
