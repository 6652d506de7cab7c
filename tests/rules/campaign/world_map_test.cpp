/*
 * Feeds campaign maps with texts held in memory and checks what they read, which issues they note
 * and what a save brings back. A CFiles object takes the place of the disk: Put files a text under
 * data\configs\main_, PutPlain under the path it is given, and both are called before the map is
 * constructed. The settings file of a single level is read later, on the first request for it.
 * Saves are compared byte for byte instead of field by field. The last test turns level positions
 * into map points and back.
 */
#include "rules/campaign/world_map.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/navigation/mesh.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/world_map_setting.h"
#include "rules/campaign/world_object_location.h"
#include "tools/world_texts/world_demo_files.h"
#include "tools/world_texts/world_texts_writer.h"

namespace {

using Logic::KS::CWorldMap;
using Logic::KS::CWorldMapSetting;
using WorldMapFixture::CFiles;
using Bytes = std::vector<uint8_t>;

// Returns the bytes up to the write position. A failed save fails the test without stopping it, so
// the caller still gets whatever was written.
Bytes SaveMapBytes(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(object.Save(out));
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// Hands the result back instead of expecting success, because callers also load cut and foreign
// records that must be refused.
bool LoadMapBytes(Logic::KS::CFileObject& object, const Bytes& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return object.Load(in);
}

TEST(WorldMapSectors, ReadsSectorsWithTheirSettingsAndFindsThem) {
  CFiles files;
  files.Put("sectors.txt",
            "// the map\n"
            "Sector(3, City, 'A') { Area 10 20 5 5 Door 4 { 0 5 7 } Container 9 { 12 3, 14\n 15 2 } }\n"
            "/* not a comment\n"
            "Sector(4, Town, \"B\") {}\n"
            "Sector(1, country, \"Low\") { Area 0 0 100 100 }\n"
            "Sector 7\n"
            "Sector(8, City, \"NoBlock\")\n");
  files.Put("locations.txt", "");
  CWorldMap map("data\\configs\\", "main_", nullptr, nullptr, files);

  const CWorldMap::CSector* a = map.FindSector(3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, 0);
  EXPECT_EQ(a->name, "A");
  // The text gives a corner and a size, the map keeps two corners: 10 + 5 = 15 and 20 + 5 = 25.
  EXPECT_EQ(a->area, (std::array<float, 4>{10, 20, 15, 25}));
  const CWorldMap::CSector* b = map.FindSector(4);
  ASSERT_NE(b, nullptr);
  // An unknown kind does not cost the sector its place: it is kept with kind -1, and without an
  // Area it covers 0 0 to 1 1.
  EXPECT_EQ(b->kind, -1);
  EXPECT_EQ(b->area, (std::array<float, 4>{0, 0, 1, 1}));
  // Without the parenthesis no sector is made, while a missing block still leaves one with a
  // setting. That makes four: 1, 3, 4 and 8.
  EXPECT_EQ(map.FindSector(7), nullptr);
  ASSERT_NE(map.FindSector(8), nullptr);
  EXPECT_NE(map.GetSectorSetting(8), nullptr);
  EXPECT_EQ(map.GetSectors().size(), 4u);

  EXPECT_EQ(map.FindSectorAt({15, 22})->number, 1);  // outside A's right edge, inside Low
  EXPECT_EQ(map.FindSectorAt({10, 20})->number, 1);  // overlapping: the lower number
  // The upper edge is excluded: Low reaches up to 100 but does not contain it.
  EXPECT_EQ(map.FindSectorAt({100, 5}), nullptr);
  EXPECT_EQ(map.FindSectorByName("low"), 1);
  EXPECT_EQ(map.FindSectorByName("nowhere"), std::nullopt);

  const CWorldMapSetting* setting = map.GetSectorSetting(3);
  ASSERT_NE(setting, nullptr);
  const CWorldMapSetting::CDoorState& door = setting->GetDoors().at(4);
  // Door 4 was written as 0 5 7: the open flag, the lock, then its difficulty.
  EXPECT_FALSE(door.open);
  EXPECT_EQ(door.lock, 5);
  EXPECT_EQ(door.lockDifficulty, 7);
  const auto& items = setting->GetContainers().at(9).items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].itemIndex, 12);
  EXPECT_EQ(items[0].amount, 3);
  EXPECT_EQ(items[2].itemIndex, 15);
  EXPECT_EQ(items[2].amount, 2);

  std::vector<int32_t> lines;
  for (const auto& issue : map.GetIssues()) lines.push_back(issue.line);
  // The unknown kind, the entry without "(" and its number, the entry
  // without a block, the locations text that defines none, and the
  // missing mesh.
  EXPECT_EQ(lines, (std::vector<int32_t>{5, 7, 7, 8, 0, 0}));
}

TEST(WorldMapSectors, LevelSettingsComeFromTheSectorOrAMapFileOnce) {
  CFiles files;
  files.Put("sectors.txt", "Sector(2, City, \"Harbour\") { Area 0 0 50 50 }");
  files.Put("locations.txt", "");
  // The path is the directory, map_ and the level's name, without the main_ prefix. The stray
  // brace at the end must not cost the values before it.
  files.PutPlain("data\\configs\\map_bunker.txt", "Area 1 2 3 4\nDoor 5\n} stray");
  CWorldMap map("data\\configs\\", "main_", nullptr, nullptr, files);
  // Pointers are compared: the level works on the sector's own record, so a change made through
  // one is seen through the other.
  EXPECT_EQ(map.GetSettingForLevel("HARBOUR"), map.GetSectorSetting(2));
  // Folder and extension are dropped, which leaves bunker. Its area 1 2 3 4 becomes the corners 1
  // 2 and 4 6.
  CWorldMapSetting* bunker = map.GetSettingForLevel("levels\\bunker.lvl");
  ASSERT_NE(bunker, nullptr);
  EXPECT_EQ(bunker->GetArea(), (std::array<float, 4>{1, 2, 4, 6}));
  EXPECT_EQ(bunker->GetDoors().count(5), 1u);
  // The bare name must find the record made for the full level path. The same pointer and an
  // unchanged read count show that the file was not parsed again.
  const size_t reads = files.reads;
  EXPECT_EQ(map.GetMapSetting("bunker"), bunker);
  EXPECT_EQ(files.reads, reads);
  // A missing map file still gives a record with defaults, noted.
  EXPECT_NE(map.GetMapSetting("missing"), nullptr);
  EXPECT_EQ(map.GetIssues().back().message, "cannot read data\\configs\\map_missing.txt");
}

TEST(WorldMapSectors, ALocationsTextThatDefinesNoLocationIsNamedInAnIssue) {
  for (const char* text : {"", "// no location yet\n\n"}) {
    SCOPED_TRACE(text);
    CFiles files = WorldMapFixture::DemoFiles();
    files.Put("locations.txt", text);
    CWorldMap map("data\\configs\\", "main_", nullptr, nullptr, files);
    EXPECT_TRUE(map.GetLocations().GetLocations().empty());
    // The demo files raise no issue of their own, so a single one must come from the replaced
    // text.
    ASSERT_EQ(map.GetIssues().size(), 1u);
    EXPECT_EQ(map.GetIssues()[0].line, 0);
    // With start 0, rfind tests for a prefix, which leaves the rest of the message free to vary.
    EXPECT_EQ(map.GetIssues()[0].message.rfind("data\\configs\\main_locations.txt defines no location", 0), 0u)
        << map.GetIssues()[0].message;
  }
}

TEST(WorldMapSectors, DemoMapLoadsItsNavigationMesh) {
  CFiles files = WorldMapFixture::DemoFiles();
  CWorldMap map("data\\configs\\", "main_", nullptr, nullptr, files);
  // This covers the mesh too, since a missing mesh is noted as an issue.
  EXPECT_TRUE(map.GetIssues().empty());
  EXPECT_TRUE(map.IsNavMeshLoaded());
  EXPECT_GE(map.GetLocations().GetLocations().size(), 4u);
}

TEST(WorldMapRecord, SavesLocationsAndPreparedSettingsOnly) {
  CFiles files = WorldMapFixture::DemoFiles();
  CWorldMap map("data\\configs\\", "main_", nullptr, nullptr, files);
  const Bytes empty = SaveMapBytes(map);
  CWorldMap fresh("data\\configs\\", "main_", nullptr, nullptr, files);
  // Before any level: the locations record and a settings count of 0.
  ASSERT_TRUE(LoadMapBytes(fresh, empty));
  EXPECT_EQ(SaveMapBytes(fresh), empty);

  const int32_t sector = map.GetSectors().begin()->first;
  CWorldMapSetting& setting = *map.GetSectorSetting(sector);
  setting.GetDoorState(3).open = true;
  Logic::KS::CCatalogue catalogue;
  ASSERT_TRUE(setting.PrepareContainers(catalogue));
  map.GetLocations().GetLocations().begin()->second->SetLoyalty(61);
  const Bytes first = SaveMapBytes(map);
  EXPECT_GT(first.size(), empty.size());

  const Bytes before = SaveMapBytes(fresh);
  // Tries prefixes of 0, 3, 6 and so on bytes, always shorter than the record. Each must be
  // refused with nothing taken over, even when its locations part was complete. The assertion
  // stops at the first change, because later rounds compare with the same starting state.
  for (size_t cut = 0; cut < first.size(); cut += 3) {
    EXPECT_FALSE(LoadMapBytes(fresh, Bytes(first.begin(), first.begin() + static_cast<long>(cut)))) << cut;
    ASSERT_EQ(SaveMapBytes(fresh), before) << cut;
  }
  ASSERT_TRUE(LoadMapBytes(fresh, first));
  EXPECT_EQ(SaveMapBytes(fresh), first);
  EXPECT_TRUE(fresh.GetSectorSetting(sector)->GetDoors().at(3).open);

  // A save of another map names a sector this one lacks.
  CFiles otherFiles = WorldMapFixture::DemoFiles();
  otherFiles.Put("sectors.txt", "Sector(99, City, \"Elsewhere\") {}");
  CWorldMap other("data\\configs\\", "main_", nullptr, nullptr, otherFiles);
  const Bytes otherBefore = SaveMapBytes(other);
  // One absent sector refuses the whole record. The loyalty of 61 it carries must not stay behind
  // in the locations.
  EXPECT_FALSE(LoadMapBytes(other, first));
  EXPECT_EQ(SaveMapBytes(other), otherBefore);
}

}  // namespace

namespace {

TEST(WorldMapSectors, KitWriterTextsReadBack) {
  Kit::SectorFileEntry town;
  town.number = 5;
  town.kind = "City";
  town.name = "Port";
  town.settings.hasArea = true;
  town.settings.area = {10.5f, 20.0f, 100.0f, 50.25f};
  // Door 4 has no values and must still come back as a door. Item -2 below checks that a negative
  // index survives the text.
  town.settings.doors = {{2, {0, 3, 60}}, {4, {}}};
  town.settings.containers = {{7, {{12, 3}, {14, 1}, {-2, 2}}}};
  CFiles files;
  files.Put("sectors.txt", Kit::WriteSectorsFile({town}));
  files.Put("locations.txt", "");
  Kit::MapSettingsText bunker;
  bunker.doors = {{1, {1}}};
  files.PutPlain("c\\map_bunker.txt", Kit::WriteMapSettings(bunker));
  // This map reads from c\, while Put filed the sectors text under data\configs\, so the text is
  // copied across.
  files.PutPlain("c\\main_sectors.txt", files.files["data\\configs\\main_sectors.txt"]);
  CWorldMap map("c\\", "main_", nullptr, nullptr, files);
  ASSERT_NE(map.FindSector(5), nullptr);
  EXPECT_EQ(map.FindSector(5)->area, (std::array<float, 4>{10.5f, 20.0f, 110.5f, 70.25f}));
  const CWorldMapSetting& setting = *map.GetSectorSetting(5);
  EXPECT_EQ(setting.GetDoors().at(2).lock, 3);
  EXPECT_EQ(setting.GetDoors().at(2).lockDifficulty, 60);
  EXPECT_EQ(setting.GetDoors().count(4), 1u);
  const auto& items = setting.GetContainers().at(7).items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].itemIndex, 14);
  EXPECT_EQ(items[1].amount, 1);
  EXPECT_EQ(items[2].itemIndex, -2);
  EXPECT_EQ(items[2].amount, 2);
  EXPECT_TRUE(map.GetMapSetting("bunker")->GetDoors().at(1).open);
}

}  // namespace

namespace {

using Logic::KS::CLevelMapPlacement;

TEST(LevelMapPlacement, ConvertsBothWaysAndReadsTheWorldMeshAreas) {
  CFiles files = WorldMapFixture::DemoFiles();
  files.Put("sectors.txt", "Sector(6, City, \"Ridge\") { Area 0 100 200 200 }");
  files.PutPlain("data\\configs\\map_cellar.txt", "Area 500 500 20 40");
  CWorldMap map("data\\configs\\", "main_", nullptr, nullptr, files);
  // The sector is found whatever the case of its name, and the level's origin falls on the centre
  // of its area: 0 100 200 200 gives (100, 200).
  const CLevelMapPlacement ridge("ridge", CMatVector3(0, 0, 0), map, true);
  EXPECT_EQ(ridge.GetSector(), 6);
  EXPECT_TRUE(ridge.IsNight());
  // Ten level units make one map unit and the axes swap: z 50 adds 5 to x, and x 30 adds 3 to y.
  // The map keeps no height, so the way back gives the origin's.
  const CMatVector2 point = ridge.LevelToMap(CMatVector3(30, 5, 50));
  EXPECT_FLOAT_EQ(point.x, 105.0f);
  EXPECT_FLOAT_EQ(point.y, 203.0f);
  const CMatVector3 back = ridge.MapToLevel(CMatVector2(105, 203));
  EXPECT_FLOAT_EQ(back.x, 30.0f);
  EXPECT_FLOAT_EQ(back.y, 0.0f);
  EXPECT_FLOAT_EQ(back.z, 50.0f);

  // Not a sector: placed by its map settings, the origin at the area's centre.
  const CLevelMapPlacement cellar("levels\\cellar.lvl", CMatVector3(7, 2, -4), map, false);
  EXPECT_EQ(cellar.GetSector(), -1);
  EXPECT_EQ(cellar.GetCentre().x, 510.0f);
  EXPECT_EQ(cellar.GetCentre().y, 520.0f);
  const CMatVector2 origin = cellar.LevelToMap(CMatVector3(7, 2, -4));
  EXPECT_EQ(origin.x, 510.0f);
  EXPECT_EQ(origin.y, 520.0f);
  const CMatVector3 level = cellar.MapToLevel(cellar.LevelToMap(CMatVector3(47, 9, 36)));
  EXPECT_NEAR(level.x, 47.0f, 1e-3f);
  EXPECT_EQ(level.y, 2.0f);
  EXPECT_NEAR(level.z, 36.0f, 1e-3f);

  // The point alone decides: (230, 600) lies outside the Ridge sector and is still looked up in
  // the mesh.
  EXPECT_EQ(ridge.GetAreaAt(CMatVector2(100, 100)), 1);  // open country
  EXPECT_EQ(ridge.GetAreaAt(CMatVector2(230, 600)), 2);  // a road
  EXPECT_EQ(ridge.GetAreaAt(CMatVector2(3000, 3000)), 7);
}

}  // namespace
