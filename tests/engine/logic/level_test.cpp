/*
 * Writes logic parts with the kit's writer, loads them into CLevel and checks the lookups by
 * layer, group, type and path name. Loading is all or nothing: the mesh first holds its new data
 * as pending, and the level commits it when the whole part is sound, so a refused part changes
 * neither the level nor the mesh. Many tests share FullPart, whose ids, groups and lists are
 * chosen so that order, case folding and duplicates show in the results. The last tests cover
 * CSystem, which owns the mesh and creates, replaces and releases levels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "engine/logic/detour_nav_mesh.h"
#include "engine/logic/level.h"
#include "engine/logic/level_nav_mesh.h"
#include "engine/logic/object.h"
#include "engine/logic/path.h"
#include "engine/logic/system.h"
#include "tests/engine/logic/blob_nav_mesh.h"
#include "tools/level_stream/level_stream_writer.h"

namespace {

using Kit::LevelStream::LogicPart;
using Kit::LevelStream::ObjectRecord;
using Kit::LevelStream::PathRecord;

// Layers 0 to 9 are valid, so kLayers itself serves as the first layer out of range.
constexpr uint16_t kLayers = 10;

// The disabled ids go into list 0, the list that CollectDisabledEntityIds is tested with.
ObjectRecord MakeObject(uint32_t id, const std::string& group, int16_t layer, int16_t type = 0,
                        std::vector<uint32_t> disabled = {}) {
  ObjectRecord object;
  object.id = id;
  object.name = "object" + std::to_string(id);
  object.group = group;
  object.layer = layer;
  object.type = type;
  object.lists[0] = std::move(disabled);
  return object;
}

// The second name is filled in for any version. The writer and reader decide by the part's version
// whether it is carried.
PathRecord MakePath(const std::string& name, uint32_t value1) {
  PathRecord path;
  path.name = name;
  path.secondName = name + "_b";
  path.value1 = value1;
  path.points = {{0, 0, 0}, {1, 0, 1}};
  return path;
}

// The end of the stream is checked after a successful load alone, because a refused part may stop
// the reader anywhere.
bool LoadBytes(Logic::CLevel& level, const std::vector<uint8_t>& bytes, bool swap = false) {
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, swap);
  const bool loaded = level.Load(stream, nullptr);
  if (loaded) {
    EXPECT_TRUE(stream.IsEnd()) << "the logic part must be read to its end";
  }
  return loaded;
}

// Keeps the order of the objects and any repeats, so the tests can compare both.
std::vector<uint32_t> IdsOf(const std::vector<Logic::CObject*>& objects) {
  std::vector<uint32_t> ids;
  for (const Logic::CObject* object : objects) ids.push_back(object->id);
  return ids;
}

// A mesh that records what it was given; it reads the mesh data like the
// real one (an unused value, a size, that many bytes).
class CFakeNavMesh : public Logic::CLevelNavMesh {
 public:
  // Puts the data in pending and leaves payload alone, since the level may still refuse the part
  // later. The text "bad" is the agreed way for a test to make the mesh itself refuse.
  bool Load(CBaseStreamIn& stream, CBaseProgress*) override {
    uint32_t unused = 0;
    StreamReadU32(stream, unused);
    std::string data;
    StreamReadString(stream, data);
    if (stream.HasFailed() || data == "bad") return false;
    pending = data;
    hasPending = true;
    ++loads;
    return true;
  }
  // Returns false when nothing is pending, which lets a test prove that a refused load left
  // nothing behind. A second commit in a row fails too.
  bool CommitLoad() override {
    if (!hasPending) return false;
    payload = pending;
    DiscardLoad();
    return true;
  }
  // Also the clean-up step of CommitLoad. It never touches payload.
  void DiscardLoad() override {
    pending.clear();
    hasPending = false;
  }
  std::unique_ptr<Logic::CLevelMoveEntities> CreateMoveEntities() override {
    ++moveEntitiesMade;
    return std::make_unique<Logic::CLevelMoveEntities>();
  }
  // The data in use, changed by CommitLoad and not by Load.
  std::string payload;
  std::string pending;
  // Needed beside the string because mesh data of zero length is a valid pending load.
  bool hasPending = false;
  int loads = 0;
  int moveEntitiesMade = 0;
};

// Objects 1 and 3 share a group that differs in case, with object 2 of another group between them
// in the stream, so stream order and group order differ. Id 7 is in two disabled lists, and object
// 4 sits in the last valid layer. The two path names differ in case alone and must stay apart.
LogicPart FullPart(uint32_t version) {
  LogicPart part;
  part.version = version;
  part.objects = {MakeObject(1, "Door", 2, 5, {5, 7}), MakeObject(2, "Spawn", 2, 6, {7, 9}),
                  MakeObject(3, "DOOR", 2, 5), MakeObject(4, "crate", 9, 1)};
  part.paths = {MakePath("Route", 1), MakePath("route", 2)};
  return part;
}

TEST(LogicLevel, every_version_loads_what_it_carries) {
  struct Case {
    uint32_t version;
    size_t objects;
    size_t paths;
    const char* secondName;
  };
  // Version 2 adds objects, version 3 paths and version 4 the second name of a path. The part is
  // filled the same way each time, so the differences come from the version.
  for (const Case& c : {Case{1, 0, 0, ""}, Case{2, 4, 0, ""}, Case{3, 4, 2, ""}, Case{4, 4, 2, "Route_b"}}) {
    for (bool swap : {false, true}) {
      CFakeNavMesh mesh;
      Logic::CLevel level(&mesh, kLayers);
      LogicPart part = FullPart(c.version);
      part.hasNavMesh = true;
      // The mesh data enters the part as ready bytes, so it has to be built in the same byte order
      // as the part around it.
      part.navMeshData = Kit::LevelStream::MakeNavMeshBlob({'n', 'a', 'v'}, swap);
      ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(part, swap), swap))
          << c.version << ": " << level.GetLoadError();
      EXPECT_EQ(mesh.payload, "nav");
      std::vector<Logic::CObject*> all;
      // The lookup appends, so after the loop the list holds the objects of all ten layers.
      for (int16_t layer = 0; layer < kLayers; ++layer) level.GetObjectsOfLayer(layer, all);
      EXPECT_EQ(all.size(), c.objects) << c.version;
      EXPECT_EQ(level.GetPaths().size(), c.paths) << c.version;
      if (c.paths > 0) {
        EXPECT_EQ(level.FindPath("Route")->secondName, c.secondName);
      }
    }
  }
}

TEST(LogicLevel, version_1_without_mesh_is_five_bytes_and_leaves_the_level_empty) {
  LogicPart part;
  part.version = 1;
  const auto bytes = Kit::LevelStream::WriteLogicPart(part);
  // Four bytes of version and one byte that says whether mesh data follows.
  ASSERT_EQ(bytes.size(), 5u);
  // A level may have no mesh as long as the part brings no mesh data.
  Logic::CLevel level(nullptr, kLayers);
  EXPECT_TRUE(LoadBytes(level, bytes));
  std::vector<Logic::CObject*> all;
  EXPECT_EQ(level.GetObjectsOfLayer(0, all), 0u);
  EXPECT_TRUE(level.GetPaths().empty());
}

TEST(LogicLevel, groups_fold_case_keep_stream_order_and_sort_by_name) {
  Logic::CLevel level(nullptr, kLayers);
  ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(FullPart(4))));

  std::vector<Logic::CObject*> found;
  EXPECT_EQ(level.GetObjectsOfGroup(2, "Door", found), 2u);
  EXPECT_EQ(IdsOf(found), (std::vector<uint32_t>{1, 3}));

  // Groups in name order ("door" before "spawn"), objects in stream order.
  std::vector<Logic::CObject*> layer;
  // Stream order would give 1, 2, 3. Group order puts both doors ahead of the spawn.
  EXPECT_EQ(level.GetObjectsOfLayer(2, layer), 3u);
  EXPECT_EQ(IdsOf(layer), (std::vector<uint32_t>{1, 3, 2}));
  // A second call appends again.
  EXPECT_EQ(level.GetObjectsOfLayer(2, layer), 3u);
  EXPECT_EQ(IdsOf(layer), (std::vector<uint32_t>{1, 3, 2, 1, 3, 2}));

  std::vector<Logic::CObject*> typed;
  EXPECT_EQ(level.GetObjectsOfLayerByType(2, 6, typed), 1u);
  EXPECT_EQ(IdsOf(typed), (std::vector<uint32_t>{2}));
  EXPECT_EQ(level.GetObjectsOfLayerByType(2, 42, typed), 0u);
  // The list already holds object 2 from the first call, so a result of 1 shows that the lookup
  // returns how many it added, not the size of the list.
  EXPECT_EQ(level.GetObjectsOfLayerByType(9, 1, typed), 1u);
}

TEST(LogicLevel, group_names_fold_code_page_letters_and_order_as_unsigned_bytes) {
  LogicPart part;
  part.version = 2;
  // 0xC9 and 0xE9 are one letter in upper and lower case in the code page.
  part.objects = {MakeObject(1, "\xE9t\xE9", 0), MakeObject(2, "ab", 0), MakeObject(3, "a", 0),
                  MakeObject(4, "\xC9T\xC9", 0)};
  Logic::CLevel level(nullptr, 1);
  ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(part)));
  std::vector<Logic::CObject*> all;
  level.GetObjectsOfLayer(0, all);
  // "a" comes before "ab" as its prefix, and both before the accented group. Compared as signed
  // bytes, 0xE9 would be negative and the accented group would come first, giving 1, 4, 3, 2.
  EXPECT_EQ(IdsOf(all), (std::vector<uint32_t>{3, 2, 1, 4}));
  std::vector<Logic::CObject*> accented;
  // This spelling matches neither stored one exactly, so finding both objects depends on the
  // folding.
  EXPECT_EQ(level.GetObjectsOfGroup(0, "\xC9t\xE9", accented), 2u);
}

TEST(LogicLevel, missing_groups_and_layers_find_nothing_and_leave_the_list_alone) {
  Logic::CLevel level(nullptr, kLayers);
  ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(FullPart(4))));
  // Starts with one entry, so that both clearing the list and adding to it would change the final
  // size.
  std::vector<Logic::CObject*> found(1, nullptr);
  EXPECT_EQ(level.GetObjectsOfGroup(2, "window", found), 0u);
  // One below the range, the first past it and the largest 16-bit value.
  for (int16_t layer : {int16_t{-1}, int16_t{kLayers}, int16_t{32767}}) {
    EXPECT_EQ(level.GetObjectsOfLayer(layer, found), 0u);
    EXPECT_EQ(level.GetObjectsOfLayerByType(layer, 5, found), 0u);
    EXPECT_EQ(level.GetObjectsOfGroup(layer, "door", found), 0u);
  }
  EXPECT_EQ(found.size(), 1u);
}

TEST(LogicLevel, disabled_entity_ids_are_collected_once_in_order_of_first_appearance) {
  Logic::CLevel level(nullptr, kLayers);
  ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(FullPart(4))));
  std::vector<uint32_t> ids{9};
  level.CollectDisabledEntityIds(ids);
  // The 9 was in the list beforehand and keeps its place. Object 1 adds 5 and 7, and object 2
  // brings 7 and 9, which are both there already.
  EXPECT_EQ(ids, (std::vector<uint32_t>{9, 5, 7}));
  std::vector<uint32_t> fresh;
  level.CollectDisabledEntityIds(fresh);
  EXPECT_EQ(fresh, (std::vector<uint32_t>{5, 7, 9}));
}

TEST(LogicLevel, later_path_of_the_same_name_replaces_the_earlier) {
  LogicPart part = FullPart(4);
  part.paths.push_back(MakePath("Route", 3));
  Logic::CLevel level(nullptr, kLayers);
  ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(part)));
  // Three records but two names: the third path takes the place of the first, and its value1 of 3
  // replaces the 1.
  EXPECT_EQ(level.GetPaths().size(), 2u);
  EXPECT_EQ(level.FindPath("Route")->value1, 3u);
  EXPECT_EQ(level.FindPath("route")->value1, 2u);
  // Path names are compared exactly, unlike group names.
  EXPECT_EQ(level.FindPath("ROUTE"), nullptr);
}

TEST(LogicLevel, loading_again_replaces_what_the_level_held) {
  Logic::CLevel level(nullptr, kLayers);
  ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(FullPart(4))));
  LogicPart second;
  // A version 2 part carries no paths, so the old ones must go even though the new part has
  // nothing to put in their place.
  second.version = 2;
  second.objects = {MakeObject(50, "other", 0)};
  ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(second)));
  std::vector<Logic::CObject*> all;
  for (int16_t layer = 0; layer < kLayers; ++layer) level.GetObjectsOfLayer(layer, all);
  EXPECT_EQ(IdsOf(all), (std::vector<uint32_t>{50}));
  EXPECT_TRUE(level.GetPaths().empty());
}

// Each corrupt part is refused with a message, and the level keeps what it had.
TEST(LogicLevel, corrupt_parts_are_refused_and_lose_nothing) {
  const auto good = Kit::LevelStream::WriteLogicPart(FullPart(4));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<Case> cases;
  {
    LogicPart part = FullPart(4);
    part.objects[1].layer = kLayers;
    cases.push_back({"layer past the count", Kit::LevelStream::WriteLogicPart(part), "names layer 10"});
    part.objects[1].layer = -1;
    cases.push_back({"negative layer", Kit::LevelStream::WriteLogicPart(part), "names layer -1"});
  }
  {
    auto bytes = good;
    // With no mesh data the object count starts at byte 5, low byte first. The 4 stored there
    // becomes 0x7F0000FF, far more records than the remaining bytes could hold.
    bytes[5] = 0xFF;  // object count 0x...FF
    bytes[8] = 0x7F;
    cases.push_back({"object count beyond the data", bytes, "object count"});
  }
  {
    LogicPart part = FullPart(3);
    part.paths.clear();
    auto bytes = Kit::LevelStream::WriteLogicPart(part);
    // Without paths the count is the last field of the part, so its highest byte is the last byte.
    bytes[bytes.size() - 1] = 0x10;  // path count 0x10000000
    cases.push_back({"path count beyond the data", bytes, "path count"});
  }
  {
    LogicPart part = FullPart(4);
    part.version = 5;
    cases.push_back({"unknown version", Kit::LevelStream::WriteLogicPart(part), "unknown version 5"});
  }
  {
    LogicPart part = FullPart(2);
    part.hasNavMesh = true;
    part.navMeshData = Kit::LevelStream::MakeNavMeshBlob({1, 2});
    // The level in the loop below is created with a null mesh, so this well-formed data has
    // nowhere to go.
    cases.push_back({"mesh data and no mesh", Kit::LevelStream::WriteLogicPart(part), "navigation mesh"});
  }
  cases.push_back({"cut in an object", std::vector<uint8_t>(good.begin(), good.begin() + 200), "object 1 is cut"});
  // The messages number records from 0, so a cut in the second and last path is reported as path
  // 1.
  cases.push_back({"cut in a path", std::vector<uint8_t>(good.begin(), good.end() - 3), "path 1"});

  for (const Case& c : cases) {
    Logic::CLevel level(nullptr, kLayers);
    // The sound part goes in first, so there are two doors and two paths to lose if a refusal
    // changed the level.
    ASSERT_TRUE(LoadBytes(level, good));
    EXPECT_FALSE(LoadBytes(level, c.bytes)) << c.what;
    EXPECT_NE(level.GetLoadError().find(c.message), std::string::npos) << c.what << ": " << level.GetLoadError();
    std::vector<Logic::CObject*> doors;
    EXPECT_EQ(level.GetObjectsOfGroup(2, "door", doors), 2u) << c.what;
    EXPECT_EQ(level.GetPaths().size(), 2u) << c.what;
  }
}

TEST(LogicLevel, every_truncation_of_a_part_is_refused) {
  LogicPart part = FullPart(4);
  part.hasNavMesh = true;
  part.navMeshData = Kit::LevelStream::MakeNavMeshBlob({'m'});
  const auto bytes = Kit::LevelStream::WriteLogicPart(part);
  // Starts at zero bytes and stops one byte short of the whole part, so cuts inside the mesh data
  // are covered too.
  for (size_t size = 0; size < bytes.size(); ++size) {
    CFakeNavMesh mesh;
    Logic::CLevel level(&mesh, kLayers);
    EXPECT_FALSE(LoadBytes(level, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size))))
        << size;
  }
}

TEST(LogicLevel, mesh_that_refuses_its_data_refuses_the_level) {
  LogicPart part = FullPart(4);
  part.hasNavMesh = true;
  part.navMeshData = Kit::LevelStream::MakeNavMeshBlob({'b', 'a', 'd'});
  CFakeNavMesh mesh;
  Logic::CLevel level(&mesh, kLayers);
  EXPECT_FALSE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(part)));
  EXPECT_NE(level.GetLoadError().find("navigation mesh"), std::string::npos);
}

TEST(LogicLevel, refused_part_leaves_the_mesh_with_the_data_it_had) {
  LogicPart good = FullPart(4);
  good.hasNavMesh = true;
  good.navMeshData = Kit::LevelStream::MakeNavMeshBlob({'o', 'l', 'd'});
  LogicPart bad = FullPart(4);
  bad.hasNavMesh = true;
  bad.navMeshData = Kit::LevelStream::MakeNavMeshBlob({'n', 'e', 'w'});
  // The stray object comes last, so the four before it and the mesh data are sound. By then the
  // mesh may already hold "new" as pending.
  bad.objects.push_back(MakeObject(9, "stray", kLayers));  // a layer the level lacks

  CFakeNavMesh fake;
  auto blob = logic_test::CreateBlobNavMesh(false, "");
  // Runs both mesh classes through the same steps. The cast gives the two list entries one common
  // pointer type.
  for (Logic::CLevelNavMesh* mesh : {static_cast<Logic::CLevelNavMesh*>(&fake), blob.get()}) {
    Logic::CLevel level(mesh, kLayers);
    ASSERT_TRUE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(good))) << level.GetLoadError();
    EXPECT_FALSE(LoadBytes(level, Kit::LevelStream::WriteLogicPart(bad)));
    std::vector<Logic::CObject*> all;
    for (int16_t layer = 0; layer < kLayers; ++layer) level.GetObjectsOfLayer(layer, all);
    EXPECT_EQ(all.size(), 4u);
    // Nothing is left pending either: a stray commit takes nothing.
    EXPECT_FALSE(mesh->CommitLoad());
  }
  EXPECT_EQ(fake.payload, "old");
  EXPECT_EQ(static_cast<logic_test::CBlobNavMesh*>(blob.get())->GetData(), "old");
}

TEST(LogicLevel, stand_in_mesh_consumes_its_data_and_reports_its_stage) {
  LogicPart part = FullPart(4);
  part.hasNavMesh = true;
  part.navMeshData = Kit::LevelStream::MakeNavMeshBlob({'x', 'y'});
  auto mesh = logic_test::CreateBlobNavMesh(false, "root\\");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(logic_test::CreateBlobNavMesh(true, "root\\"), nullptr);
  Logic::CLevel level(mesh.get(), kLayers);
  const auto bytes = Kit::LevelStream::WriteLogicPart(part);
  // LoadBytes passes no progress object, so this test builds its own stream to pass one.
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CBaseProgress progress;
  ASSERT_TRUE(level.Load(stream, &progress)) << level.GetLoadError();
  EXPECT_EQ(static_cast<logic_test::CBlobNavMesh*>(mesh.get())->GetData(), "xy");
  EXPECT_FLOAT_EQ(progress.GetTotal(), 0.1f);
}

TEST(LogicLevel, bounds_start_as_the_unit_box_around_the_origin) {
  Logic::CLevel level(nullptr, 0);
  EXPECT_EQ(level.bounds.min, CMatVector3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(level.bounds.max, CMatVector3(0.5f, 0.5f, 0.5f));
}

// A logic system whose levels have layers and which counts its releases.
class CCountingSystem : public Logic::CSystem {
 public:
  // MakeMesh is static, so the base class can call it without a finished CCountingSystem.
  explicit CCountingSystem(int* releases) : CSystem("data\\", &MakeMesh), m_releases(releases) {}
  std::unique_ptr<Logic::CLevel> CreateLevel(CBaseProgress*) override {
    // Passes on the system's own mesh, so the level does not own it and successive levels share
    // it.
    return std::make_unique<Logic::CLevel>(GetNavigationMesh(), kLayers);
  }
  // The counter lives outside the system, because the test reads it after the system is gone.
  void ReleaseLevel() override {
    ++*m_releases;
    EXPECT_NE(GetLevel(), nullptr) << "released before the level is deleted";
  }
  static std::unique_ptr<Logic::CLevelNavMesh> MakeMesh(bool noMesh, const std::string& folder) {
    EXPECT_FALSE(noMesh);
    EXPECT_EQ(folder, "data\\");
    return std::make_unique<CFakeNavMesh>();
  }

 private:
  int* m_releases;
};

TEST(LogicSystem, loading_a_level_releases_the_previous_one_and_destruction_does_not) {
  // Loading the first level releases nothing, the second load releases the first level, and
  // unloading releases the second. Unloading with no level does not call the hook, so the count
  // stays at 2.
  int releases = 0;
  {
    CCountingSystem system(&releases);
    EXPECT_EQ(system.GetDataRoot(), "data\\");
    EXPECT_EQ(system.GetLevel(), nullptr);
    system.LoadLevel(nullptr);
    ASSERT_NE(system.GetLevel(), nullptr);
    EXPECT_NE(system.GetMoveEntities(), nullptr);
    EXPECT_EQ(system.GetLevel()->GetLayerCount(), kLayers);
    EXPECT_EQ(system.GetLevel()->GetNavigationMesh(), system.GetNavigationMesh());
    system.LoadLevel(nullptr);
    EXPECT_EQ(releases, 1);
    system.UnloadLevel();
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(system.GetLevel(), nullptr);
    EXPECT_EQ(system.GetMoveEntities(), nullptr);
    system.UnloadLevel();
    EXPECT_EQ(releases, 2);
    system.LoadLevel(nullptr);
  }
  // The level loaded last went away with the system and was not counted. In C++ a virtual call
  // made from the base destructor no longer reaches the derived class.
  EXPECT_EQ(releases, 2);
}

TEST(LogicSystem, the_default_mesh_is_the_detour_mesh) {
  Logic::CSystem system("root");
  EXPECT_NE(dynamic_cast<Logic::CDetourLevelNavMesh*>(system.GetNavigationMesh()), nullptr);
}

TEST(LogicSystem, base_levels_have_no_layers_and_refuse_objects) {
  Logic::CSystem system("root");
  system.LoadLevel(nullptr);
  ASSERT_NE(system.GetLevel(), nullptr);
  EXPECT_EQ(system.GetLevel()->GetLayerCount(), 0);
  // With zero layers even layer 0 is out of range, so a part with any object is refused.
  EXPECT_FALSE(LoadBytes(*system.GetLevel(), Kit::LevelStream::WriteLogicPart(FullPart(2))));
}

}  // namespace
