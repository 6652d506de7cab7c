/*
 * Gives the terrain tests a physics system, a small level and a way to load it. A test describes a
 * level as a Kit::Terrain, often starting from ThreePatches, turns it into stream bytes with Bytes
 * and hands them to Load, which reads them into a new CWorld. The world borrows the ground
 * material and the material library of the fixture, so it has to be gone before these are
 * released.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/world.h"
#include "tools/terrain_sections/terrain_section_writer.h"

namespace terrain_test {

namespace Kit = ::Kit::TerrainSections;

constexpr float kCellSize = 5.0f;
constexpr float kHeightRange = 819.175f;
// 819.175 / 32767 = 0.025 per height step, so a sample of 200 lies 5 units up.
constexpr float kHeightScale = kHeightRange / 32767.0f;

inline std::vector<uint8_t> Bytes(const Kit::Terrain& terrain, bool bigEndian = false) {
  ::Kit::LevelStream::CByteWriter out(bigEndian);
  Kit::WriteTerrain(out, terrain);
  return out.TakeBytes();
}

// Three patches of 2 x 2 cells: B lies right of A and C below A (past A's
// last row). Samples are base + 10 r + c with bases 100, 200 and 300; B's
// height base is 5 above A's.
inline Kit::Terrain ThreePatches() {
  Kit::Terrain t;
  t.patterns.push_back({});
  t.textures.push_back(std::string("grass"));
  // Two cells a side need three samples a side, hence the nine heights indexed r * 3 + c.
  auto make = [](uint32_t id, int16_t base, const std::array<float, 3>& origin) {
    Kit::Patch p = Kit::FlatPatch(id, 2, 2, 0, kCellSize, kHeightRange, origin);
    for (int r = 0; r <= 2; ++r)
      for (int c = 0; c <= 2; ++c) p.heights[static_cast<size_t>(r * 3 + c)] = static_cast<int16_t>(base + 10 * r + c);
    return p;
  };
  Kit::Patch a = make(1, 100, {0, 0, 0});
  Kit::Patch b = make(2, 200, {10, 0, 0});
  Kit::Patch c = make(3, 300, {0, 0, 10});
  b.heightBase = 5;
  // Border entries of a 2 x 2 patch: row 0 -> 0..2, row 1 -> 3 (left) and 4
  // (right), row 2 -> 5..7.
  a.neighbours = {2, 3};
  // Entries 2, 4 and 7 are the right ends of rows 0, 1 and 2. Slot 0 is the first id in A's
  // neighbour list, patch 2.
  for (auto [entry, row] : {std::pair{2, 0}, std::pair{4, 1}, std::pair{7, 2}}) {
    a.border[static_cast<size_t>(entry)].horizontalSlot = 0;
    a.border[static_cast<size_t>(entry)].row = static_cast<uint8_t>(row);
  }
  for (int col = 0; col <= 2; ++col) {
    // Slot 1 is patch 3. Entry 7, the lower right corner, thus leads both to B and to C.
    a.border[static_cast<size_t>(5 + col)].verticalSlot = 1;
    a.border[static_cast<size_t>(5 + col)].column = static_cast<uint8_t>(col);
  }
  b.neighbours = {1};
  // B's left ends, entries 0, 3 and 5, lead back to A. C gets no links at all.
  for (auto [entry, row] : {std::pair{0, 0}, std::pair{3, 1}, std::pair{5, 2}}) {
    b.border[static_cast<size_t>(entry)].horizontalSlot = 0;
    b.border[static_cast<size_t>(entry)].row = static_cast<uint8_t>(row);
  }
  t.patches = {a, b, c};
  return t;
}

// A physics system of its own per test.
class TerrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = m_physics;
    m_ground = m_physics->GetMaterial("ground");
    m_ground->m_userValue = 1;
  }
  void TearDown() override {
    // The world goes first because it uses the ground material, and the physics system that owns
    // the actors goes last.
    m_world.reset();
    m_ground->Release();
    m_physics->Release();
  }

  bool Load(const std::vector<uint8_t>& bytes, uint32_t lightingVariant = 0, bool swap = false) {
    // Each load starts with a new world, so nothing is left from an earlier one. After a refused
    // load m_world still exists, and tests can check that it is empty.
    m_world = std::make_unique<PatchGround::CWorld>(kCellSize, kHeightRange, m_ground, &m_library);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, swap);
    return m_world->Load(stream, "c", "n", "m", nullptr, lightingVariant);
  }

  CPskMainNX* m_physics = nullptr;
  CPskMaterial* m_ground = nullptr;
  PatchGround::CMaterialLibrary m_library;
  std::unique_ptr<PatchGround::CWorld> m_world;
};

}  // namespace terrain_test
