#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/mesh_recast.h"
#include "engine/logic/level.h"
#include "engine/logic/object.h"
#include "tools/fight/fight.h"
#include "rules/ai/level_setup.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace {

using Kit::Fight::CFight;
using Kit::Fight::CFightFiles;
using Kit::Fight::CFightOptions;

const CFightFiles& DemoFiles() {
  static const CFightFiles files = [] {
    CFightFiles built;
    std::string error;
    EXPECT_TRUE(Kit::Fight::BuildFightFiles(KST_DEMO_DIR, built, error)) << error;
    return built;
  }();
  return files;
}

struct CRun {
  std::vector<std::string> log;
  uint64_t hash = 0;
  int32_t tick = 0;
  int32_t winner = CFight::kNoWinner;
  Kit::Fight::CFightStats stats;
};

CRun RunFight(const CFightOptions& options) {
  CRun run;
  CFight fight;
  std::string error;
  EXPECT_TRUE(fight.Start(DemoFiles(), options, error)) << error;
  while (!fight.IsOver()) {
    if (!fight.Step(error)) {
      ADD_FAILURE() << error;
      break;
    }
  }
  run.log = fight.GetLog();
  run.hash = fight.HashState();
  run.tick = fight.GetTick();
  run.winner = fight.GetWinner();
  run.stats = fight.GetStats();
  return run;
}

// The lines a fight's log opens with for a hill man set down on one of the
// level's guard posts (" side 2 at X Z", the post's ground in whole units).
const std::vector<std::string>& PostLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> built;
    const CFightFiles& files = DemoFiles();
    Logic::CLevel level(nullptr, 16);
    CBaseMemoryStreamIn stream(files.logic.data(), static_cast<uint32_t>(files.logic.size()), false, false);
    EXPECT_TRUE(level.Load(stream, nullptr)) << level.GetLoadError();
    std::vector<Logic::CObject*> posts;
    level.GetObjectsOfLayerByType(2, 0, posts);
    for (const Logic::CObject* post : posts) {
      char line[64];
      std::snprintf(line, sizeof(line), " side 2 at %.0f %.0f", post->position.x, post->position.z);
      built.push_back(line);
    }
    return built;
  }();
  return lines;
}

// How many hill men the log sets down on a guard post.
int32_t OnPosts(const std::vector<std::string>& log) {
  int32_t found = 0;
  for (const std::string& line : log) {
    for (const std::string& post : PostLines()) found += line.find(post) != std::string::npos ? 1 : 0;
  }
  return found;
}

// The demo level as the fight reads it: each kind of object where the
// building's walls and the navigation mesh expect it.
TEST(FightLevel, objects_sit_where_the_walls_and_the_mesh_put_them) {
  const CFightFiles& files = DemoFiles();
  Logic::CLevel level(nullptr, 16);
  CBaseMemoryStreamIn stream(files.logic.data(), static_cast<uint32_t>(files.logic.size()), false, false);
  ASSERT_TRUE(level.Load(stream, nullptr)) << level.GetLoadError();
  std::unique_ptr<CNavMeshRECAST> mesh = LoadNavBlock(files.navMesh);
  ASSERT_NE(mesh, nullptr);

  std::vector<Logic::CObject*> buildings, doors, posts, seeds, ladders, mines;
  level.GetObjectsOfLayerByType(7, 0, buildings);
  level.GetObjectsOfLayerByType(6, 0, doors);
  level.GetObjectsOfLayerByType(2, 0, posts);
  level.GetObjectsOfLayerByType(2, 1, seeds);
  level.GetObjectsOfLayerByType(4, 0, ladders);
  level.GetObjectsOfLayerByType(5, 0, mines);
  ASSERT_EQ(buildings.size(), 1u);
  ASSERT_EQ(doors.size(), 1u);
  ASSERT_EQ(seeds.size(), 1u);
  ASSERT_EQ(ladders.size(), 1u);
  EXPECT_EQ(mines.size(), 1u);
  EXPECT_GE(posts.size(), 3u);
  // The door is numbered and stands in the doorway of the front wall.
  EXPECT_EQ(doors[0]->name, "1");
  const CMatVector3 door = Logic::KS::GetObjectCentre(*doors[0]);
  EXPECT_TRUE(buildings[0]->Contains(door + CMatVector3(0, 0, -2)));
  EXPECT_FALSE(buildings[0]->Contains(door + CMatVector3(0, 0, 4)));

  const float extents[3] = {2.0f, 4.0f, 2.0f};
  const auto onMesh = [&](CMatVector3 point) {
    NavPolyRef polygon = 0;
    return mesh->FindNearestPoint(point, polygon, 0, extents) && polygon != 0;
  };
  for (const Logic::CObject* post : posts) EXPECT_TRUE(onMesh(post->position)) << post->name;
  // From the seed the inside is reached only through the doorway; the
  // island is reached from nowhere.
  const CMatVector3 seed = seeds[0]->position;
  EXPECT_TRUE(mesh->IsReachable(seed, CMatVector3(0, 0, 0), 0));
  EXPECT_TRUE(onMesh(CMatVector3(140, 25, 140)));
  EXPECT_FALSE(mesh->IsReachable(seed, CMatVector3(140, 25, 140), 0));
  // The ladder names the link up the lookout.
  ASSERT_FALSE(ladders[0]->lists[0].empty());
  std::vector<CMatVector3> ends;
  EXPECT_TRUE(mesh->GetOffMeshConnectionPoints(ladders[0]->lists[0][0], ends));
  bool patrol = false;
  for (const auto& [name, path] : level.GetPaths()) patrol = patrol || name.rfind("patrol", 0) == 0;
  EXPECT_TRUE(patrol);
}

// One seed, one fight: the same log and final hash every time, and the
// fight ends with a side down or at the limit.
TEST(Fight, the_same_seed_replays_the_same_fight) {
  CFightOptions options;
  options.seed = 6;
  const CRun first = RunFight(options);
  const CRun second = RunFight(options);
  EXPECT_EQ(first.log, second.log);
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_EQ(first.tick, second.tick);
  EXPECT_TRUE(first.winner != CFight::kNoWinner || first.tick == options.ticks);
  // The log holds the scripted orders and the deaths.
  const auto mentions = [&](const std::string& text) {
    for (const std::string& line : first.log) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  // The world's squads were all set down: three mercenaries, and five
  // enemies of whom the mine's three defenders stand on the yard's posts.
  const auto count = [&](const std::string& text) {
    int32_t found = 0;
    for (const std::string& line : first.log) found += line.find(text) != std::string::npos ? 1 : 0;
    return found;
  };
  EXPECT_EQ(count(" side 0 at "), 3);
  EXPECT_EQ(count(" side 2 at "), 5);
  ASSERT_EQ(PostLines().size(), 5u);
  EXPECT_EQ(OnPosts(first.log), 3);
  EXPECT_TRUE(mentions("throws a grenade"));
  EXPECT_TRUE(mentions("attacks"));
  EXPECT_TRUE(mentions("is dead"));

  options.seed = 5;
  options.ticks = first.tick;
  EXPECT_NE(RunFight(options).hash, first.hash);
}

// What eleven demo fights come to, as counted while they ran: both sides
// shoot and hit and throw grenades of every kind that go off, the squad
// climbs the lookout and, once the yard is won, opens the building's door,
// every mercenary brought down falls (the hill men die outright), friends
// are rarely hit, and nobody stands idle for a minute with an enemy known.
// Seeds 8 and 9 are ones the squad loses; in seed 9 it goes down before it
// reaches the door.
TEST(Fight, the_demo_fights_shoot_throw_open_climb_and_fall) {
  Kit::Fight::CFightStats sum;
  int32_t wins[2] = {};
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) {
    SCOPED_TRACE(seed);
    CFightOptions options;
    options.seed = seed;
    const CRun run = RunFight(options);
    const Kit::Fight::CFightStats& stats = run.stats;
    ASSERT_NE(run.winner, CFight::kNoWinner);
    ++wins[run.winner == 0 ? 0 : 1];
    // Three mercenaries or five enemies down, some perhaps twice.
    if (run.winner == 0) {
      EXPECT_GE(stats.downed[1], 5);
      EXPECT_EQ(stats.doorsOpened, 1);
    } else {
      EXPECT_GE(stats.downed[0], 3);
    }
    EXPECT_LE(stats.doorsOpened, 1);
    EXPECT_GE(stats.ladderClimbs, 1);
    EXPECT_GT(stats.shotsHit[0], 0);
    EXPECT_LT(stats.longestIdle, 60.0f);
    EXPECT_EQ(stats.falls, stats.downed[0]);
    for (int32_t side = 0; side < 2; ++side) EXPECT_LE(stats.shotsHit[side], stats.shotsFired[side]);
    sum.Add(stats);
  }
  // The squad wins most of them, not all.
  EXPECT_GT(wins[0], wins[1]);
  EXPECT_GE(wins[1], 1);
  EXPECT_GT(sum.shotsHit[1], 0);
  EXPECT_GT(sum.grenadesThrown[0], 0);
  EXPECT_GT(sum.grenadesThrown[1], 0);
  for (int32_t kind = 1; kind <= 4; ++kind) EXPECT_GT(sum.grenadesExploded[kind], 0) << "kind " << kind;
  // Each side's throws are each named with their thrower.
  EXPECT_EQ(sum.grenadesUnnamed, 0);
  EXPECT_EQ(sum.grenadesNamed[0], sum.grenadesThrown[0]);
  EXPECT_EQ(sum.grenadesNamed[1], sum.grenadesThrown[1]);
  EXPECT_GT(sum.meleeStrikes, 0);
  EXPECT_GT(sum.falls, 0);
  EXPECT_LE(10 * (sum.teamHits[0] + sum.teamHits[1]), sum.shotsHit[0] + sum.shotsHit[1]);
}

// The mine's own garrison against mercenaries in its yard, everybody with
// what the campaign gives them: the five hill men stand on the yard's five
// posts and fight back with their guns, the raiders' two handguns and the
// gunners' and the veteran's three rifles (a garrison without weapons would
// only charge and strike), and four mercenaries fare better than two.
TEST(Fight, the_mines_garrison_fires_its_guns_at_a_squad_in_the_yard) {
  Kit::Fight::CFightStats sum;
  int32_t squadWins[5] = {};
  for (int32_t squad : {2, 4}) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
      SCOPED_TRACE("squad of " + std::to_string(squad) + ", seed " + std::to_string(seed));
      CFightOptions options;
      options.seed = seed;
      options.garrisonSquad = squad;
      const CRun run = RunFight(options);
      ASSERT_NE(run.winner, CFight::kNoWinner);
      EXPECT_EQ(OnPosts(run.log), 5);
      for (int32_t side = 0; side < 2; ++side) EXPECT_LE(run.stats.shotsHit[side], run.stats.shotsFired[side]);
      if (run.winner == 0) ++squadWins[squad];
      sum.Add(run.stats);
    }
  }
  EXPECT_GE(sum.shotsFired[1], 6);
  EXPECT_GT(sum.shotsHit[1], 0);
  EXPECT_GT(sum.downed[0], 0);
  EXPECT_GT(squadWins[4], squadWins[2]);
}

// The garrison fight as a player new to the game wages it (kst-fight
// --new-player): the two first hires come in from the march at the field's
// south-west and attack the nearest hill man they see, one after another.
// Whatever the seed, the squad wins within a minute: all five hill men lie
// dead and at least one of the two mercenaries still stands.
TEST(Fight, a_new_player_takes_the_mines_yard_with_the_first_two_hires) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    CFightOptions options;
    options.seed = seed;
    options.newPlayer = true;
    options.garrisonSquad = 2;
    const CRun run = RunFight(options);
    // Who the log set down on which side, and who is down at the end (one
    // treated back on its feet stands again).
    std::map<int32_t, int32_t> sideOf;
    std::map<int32_t, bool> down;
    for (const std::string& line : run.log) {
      std::istringstream in(line);
      int32_t tick = 0, id = 0;
      if (!(in >> tick >> id)) continue;
      std::string rest;
      std::getline(in, rest);
      if (rest.find(" side 0 at ") != std::string::npos) sideOf[id] = 0;
      if (rest.find(" side 2 at ") != std::string::npos) sideOf[id] = 2;
      if (rest == " is down") down[id] = true;
      if (rest == " is on its feet again") down[id] = false;
    }
    int32_t mercenaries = 0, standing = 0, hillMen = 0, dead = 0;
    for (const auto& [id, side] : sideOf) {
      if (side == 0) {
        ++mercenaries;
        standing += down[id] ? 0 : 1;
      } else {
        ++hillMen;
        dead += down[id] ? 1 : 0;
      }
    }
    EXPECT_EQ(run.winner, 0);
    EXPECT_LT(run.tick, 60 * 60);
    EXPECT_EQ(mercenaries, 2);
    EXPECT_GE(standing, 1);
    EXPECT_EQ(hillMen, 5);
    EXPECT_EQ(dead, 5);
    EXPECT_EQ(run.stats.downed[1], 5);
    EXPECT_GT(run.stats.shotsHit[0], 0);
  }
}

// A save after tick 500 continues in a fresh level: the characters stand
// as they stood, and the fight goes on to its end with every frame checked.
// (The state block keeps no running action or grenade in flight, so the
// two runs part ways after the load.)
TEST(Fight, a_save_mid_fight_continues_in_a_fresh_level) {
  CFightOptions options;
  options.seed = 5;
  options.ticks = 1500;
  std::string error;
  CFight plain;
  ASSERT_TRUE(plain.Start(DemoFiles(), options, error)) << error;
  while (plain.GetTick() < 500) ASSERT_TRUE(plain.Step(error)) << error;

  options.saveAt = 500;
  CFight saved;
  ASSERT_TRUE(saved.Start(DemoFiles(), options, error)) << error;
  while (saved.GetTick() < 500) ASSERT_TRUE(saved.Step(error)) << error;
  EXPECT_EQ(saved.HashCharacters(), plain.HashCharacters());
  EXPECT_EQ(saved.GetCharacterCount(), plain.GetCharacterCount());
  ASSERT_GE(saved.GetLog().size(), 2u);
  EXPECT_NE(saved.GetLog().back().find("loaded into a fresh level"), std::string::npos);
  while (!saved.IsOver()) ASSERT_TRUE(saved.Step(error)) << error;

  // The loaded level saves and loads again, the fallen included.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(saved.SaveLevelState(bytes));
  const uint64_t before = saved.HashCharacters();
  ASSERT_TRUE(saved.ReopenLevel(error)) << error;
  ASSERT_TRUE(saved.LoadLevelState(bytes, error)) << error;
  EXPECT_EQ(saved.HashCharacters(), before);
}

// A character that dies in the very tick of the save is among the fallen
// before the level is saved: the loaded level's kill list starts empty and
// the fight goes on for five seconds more, every frame checked.
TEST(Fight, a_save_in_the_tick_of_a_death_continues) {
  CFightOptions options;
  options.seed = 5;
  std::string error;
  CFight plain;
  ASSERT_TRUE(plain.Start(DemoFiles(), options, error)) << error;
  int32_t deathTick = 0;
  while (deathTick == 0 && !plain.IsOver()) {
    const size_t seen = plain.GetLog().size();
    ASSERT_TRUE(plain.Step(error)) << error;
    for (size_t line = seen; line < plain.GetLog().size(); ++line) {
      if (plain.GetLog()[line].find(") is dead") != std::string::npos) deathTick = plain.GetTick();
    }
  }
  ASSERT_GT(deathTick, 0);

  options.saveAt = deathTick;
  options.ticks = deathTick + 300;
  CFight saved;
  ASSERT_TRUE(saved.Start(DemoFiles(), options, error)) << error;
  while (saved.GetTick() < deathTick) ASSERT_TRUE(saved.Step(error)) << error;
  EXPECT_NE(saved.GetLog().back().find("loaded into a fresh level"), std::string::npos);
  while (!saved.IsOver()) ASSERT_TRUE(saved.Step(error)) << error;
}

TEST(Fight, warns_of_a_level_without_walls) {
  EXPECT_TRUE(DemoFiles().navSource.find("\nwall ") != std::string::npos);
  CFightFiles files = DemoFiles();
  std::string kept;
  size_t at = 0;
  while (at < files.navSource.size()) {
    size_t end = files.navSource.find('\n', at);
    end = end == std::string::npos ? files.navSource.size() : end + 1;
    const std::string line = files.navSource.substr(at, end - at);
    if (line.rfind("wall ", 0) != 0 && line.rfind("box ", 0) != 0) kept += line;
    at = end;
  }
  const auto warns = [](const CFightFiles& level) {
    CFight fight;
    std::string error;
    EXPECT_TRUE(fight.Start(level, CFightOptions(), error)) << error;
    for (const std::string& warning : fight.GetWarnings()) {
      if (warning.find("no walls") != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_FALSE(warns(files));
  files.navSource = kept;
  EXPECT_TRUE(warns(files));
}

// The fight stands on the world map's ground, as the game's levels do: with
// the world mesh whole it warns of nothing about it; with the mesh missing
// or cut short it says so and still runs, every point then off the map.
TEST(Fight, reads_the_world_maps_mesh_and_warns_when_it_is_spoiled) {
  struct CCase {
    const char* what;
    void (*spoil)(CFightFiles&);
    const char* warning;  // null: none about the world mesh
  };
  const CCase cases[] = {
      {"whole", [](CFightFiles&) {}, nullptr},
      {"empty", [](CFightFiles& f) { f.worldNavMesh.clear(); }, "cannot load the navigation mesh"},
      {"cut", [](CFightFiles& f) { f.worldNavMesh.resize(f.worldNavMesh.size() / 2); },
       "cannot load the navigation mesh"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    CFightFiles files = DemoFiles();
    c.spoil(files);
    CFight fight;
    std::string error;
    ASSERT_TRUE(fight.Start(files, CFightOptions(), error)) << error;
    std::string said;
    for (const std::string& warning : fight.GetWarnings()) {
      if (warning.find("worldnavmesh") != std::string::npos) said += warning + "\n";
    }
    if (c.warning == nullptr) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.warning), std::string::npos) << said;
    }
    for (int32_t tick = 0; tick < 60; ++tick) ASSERT_TRUE(fight.Step(error)) << error;
  }
}

// Files that are cut short or refer to nobody are refused with a reason;
// so is a level state that is cut short.
TEST(Fight, refuses_broken_level_files) {
  struct CCase {
    const char* what;
    void (*spoil)(CFightFiles&);
    const char* reason;
  };
  const CCase cases[] = {
      {"cut logic part", [](CFightFiles& f) { f.logic.resize(f.logic.size() / 2); }, "fight.lvl"},
      {"no mesh", [](CFightFiles& f) { f.navMesh.clear(); }, "fight.nav"},
      {"cut grid", [](CFightFiles& f) { f.grid.resize(f.grid.size() - 3); }, "grid"},
      {"bad solids", [](CFightFiles& f) { f.navSource += "\nbox 1 2\n"; }, "fight.navsrc"},
      {"no characters", [](CFightFiles& f) { f.characters.clear(); }, "characters.txt"},
      {"no sectors", [](CFightFiles& f) { f.sectors.clear(); }, "main_sectors.txt"},
  };
  for (const CCase& c : cases) {
    CFightFiles files = DemoFiles();
    c.spoil(files);
    CFight fight;
    std::string error;
    EXPECT_FALSE(fight.Start(files, CFightOptions(), error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(fight.IsOver());
  }

  CFight fight;
  std::string error;
  ASSERT_TRUE(fight.Start(DemoFiles(), CFightOptions(), error)) << error;
  for (int32_t tick = 0; tick < 60; ++tick) ASSERT_TRUE(fight.Step(error)) << error;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(fight.SaveLevelState(bytes));
  bytes.resize(bytes.size() - 5);
  ASSERT_TRUE(fight.ReopenLevel(error)) << error;
  EXPECT_FALSE(fight.LoadLevelState(bytes, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
