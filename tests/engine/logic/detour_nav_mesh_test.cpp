/*
 * Builds a navigation tile in memory, packs it into a logic part and loads that through a CLevel
 * holding a Detour mesh, then asks the mesh which points can be reached. The test owns the mesh
 * and hands the level a raw pointer, so the mesh is declared first and outlives the level. A sound
 * part makes the new tile answer queries, while a refused part must leave the mesh's answers as
 * they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/math/vector3.h"
#include "code_shared/navigation/mesh.h"
#include "engine/logic/detour_nav_mesh.h"
#include "engine/logic/level.h"
#include "tools/level_stream/level_stream_writer.h"
#include "tools/navmesh/navmesh_writer.h"

namespace {

// Leaves the part's version, objects and paths at their defaults, so the mesh block is the one
// piece of content set here.
std::vector<uint8_t> LogicPartWithNavTile(const std::vector<uint8_t>& navBlock) {
  Kit::LevelStream::LogicPart part;
  part.hasNavMesh = true;
  part.navMeshData = navBlock;
  return Kit::LevelStream::WriteLogicPart(part);
}

}  // namespace

TEST(DetourLevelNavMesh, a_level_reads_its_recast_mesh_and_answers_path_queries) {
  std::vector<uint8_t> tile;
  std::string error;
  ASSERT_TRUE(BuildNavTile(NavFixtureSource(), tile, error)) << error;
  const std::vector<uint8_t> bytes = LogicPartWithNavTile(MakeNavMeshBlock(tile));

  auto mesh = Logic::CreateDetourLevelNavMesh(false, "levels\\test\\");
  ASSERT_NE(mesh, nullptr);
  Logic::CLevel level(mesh.get(), 4);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(level.Load(stream, nullptr)) << level.GetLoadError();

  // The factory returns the base interface, which is why the concrete type has to be named to
  // reach the navigation mesh behind it.
  CNavMesh& nav = static_cast<Logic::CDetourLevelNavMesh*>(mesh.get())->GetNavMesh();
  EXPECT_TRUE(nav.IsReachable(CMatVector3(30, 0, 50), CMatVector3(70, 0, 50), 0));
  EXPECT_FALSE(nav.IsReachable(CMatVector3(10, 0, 10), CMatVector3(130, 0, 10), 7)) << "the island is cut off";

  auto entities = mesh->CreateMoveEntities();
  ASSERT_NE(entities, nullptr);
  EXPECT_NE(static_cast<Logic::CDetourLevelMoveEntities*>(entities.get())->GetEntities(), nullptr);
}

TEST(DetourLevelNavMesh, a_level_with_a_damaged_mesh_is_refused_and_no_mesh_means_none) {
  std::vector<uint8_t> tile;
  std::string error;
  ASSERT_TRUE(BuildNavTile(NavFixtureSource(), tile, error)) << error;
  tile.resize(tile.size() / 2);
  // The block still claims the tile's full size: the level is cut short.
  std::vector<uint8_t> block = MakeNavMeshBlock(tile);
  const std::vector<uint8_t> bytes = LogicPartWithNavTile(block);

  auto mesh = Logic::CreateDetourLevelNavMesh(false, "");
  Logic::CLevel level(mesh.get(), 4);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  EXPECT_FALSE(level.Load(stream, nullptr));

  // The first argument asks for no mesh at all, and the answer is a null pointer rather than an
  // empty mesh.
  EXPECT_EQ(Logic::CreateDetourLevelNavMesh(true, ""), nullptr);
}

TEST(DetourLevelNavMesh, a_refused_level_leaves_the_mesh_in_use_untouched) {
  std::vector<uint8_t> tile;
  std::string error;
  ASSERT_TRUE(BuildNavTile(NavFixtureSource(), tile, error)) << error;
  Kit::LevelStream::LogicPart part;
  part.version = 2;
  part.hasNavMesh = true;
  part.navMeshData = MakeNavMeshBlock(tile);
  Kit::LevelStream::ObjectRecord stray;
  // Valid layers are 0 to 3. The tile in this part is whole, so the object's layer is what gets
  // the part refused.
  stray.layer = 7;  // the level has 4 layers
  part.objects.push_back(stray);
  const std::vector<uint8_t> bytes = Kit::LevelStream::WriteLogicPart(part);

  auto mesh = Logic::CreateDetourLevelNavMesh(false, "");
  Logic::CLevel level(mesh.get(), 4);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  EXPECT_FALSE(level.Load(stream, nullptr));
  // This reference is used again after the second load, so taking new data must fill this same
  // CNavMesh and not replace it with another object.
  CNavMesh& nav = static_cast<Logic::CDetourLevelNavMesh*>(mesh.get())->GetNavMesh();
  EXPECT_FALSE(nav.IsReachable(CMatVector3(30, 0, 50), CMatVector3(70, 0, 50), 0)) << "the refused tile was taken";

  // The same mesh taken with a sound level, read from a byte-swapped stream.
  part.objects.clear();
  // The blob, the part and the stream must agree on byte order, so the swap flag is passed in
  // three places.
  part.navMeshData = Kit::LevelStream::MakeNavMeshBlob(tile, true);
  const std::vector<uint8_t> swapped = Kit::LevelStream::WriteLogicPart(part, true);
  CBaseMemoryStreamIn good(swapped.data(), static_cast<uint32_t>(swapped.size()), false, true);
  ASSERT_TRUE(level.Load(good, nullptr)) << level.GetLoadError();
  EXPECT_TRUE(nav.IsReachable(CMatVector3(30, 0, 50), CMatVector3(70, 0, 50), 0));
}
