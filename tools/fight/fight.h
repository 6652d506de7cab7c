#pragma once

// A whole tactical fight without rendering: the demo fight level, loaded from
// the files the kit built, started by the level start as the level of the
// demo campaign's Old Mine with the squads the world sends in: the player's
// three mercenaries, scripted through their command queues, against the
// mine's defenders on the building's posts and attackers from the west, run
// by the AI (or the mine's own garrison against a squad in its yard, see
// CFightOptions::garrisonSquad). Stepped at 1/60 s with every frame checked.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presentation/hit_flight.h"

namespace Kit::Fight {

// The level's files as the kit writes them.
struct CFightFiles {
  std::vector<uint8_t> logic;    // "fight.lvl": the logic part
  std::vector<uint8_t> navMesh;  // "fight.nav": the navigation data block
  std::vector<uint8_t> grid;     // "fight.ngrid": the AI position grid
  std::string navSource;         // "fight.navsrc": the solids, for collision
  std::string visualSource;      // "fight_visual.txt": its terrain spans the level's box
  std::string characters;        // "characters.txt"
  std::string perception;        // "perception.txt"
  std::string templates;         // "templatesAIdescription.txt"
  std::string sectors;           // "main_sectors.txt": the strategic map's
  std::string locations;         // "main_locations.txt": sectors and locations
  // "weapons.txt", "clothings.txt", "items.txt", "ammunition.txt",
  // "consumables.txt", "collectibles.txt": the campaign's equipment.
  std::string equipment[6];
  // "main_worldnavmesh.nav": the world map's navigation mesh, whose ground
  // kind under a level point decides which camouflage of the mercenaries'
  // clothing counts there.
  std::vector<uint8_t> worldNavMesh;
};

// The names of those files in a built level folder, in the order above.
inline constexpr int kFightFileCount = 17;
extern const char* const kFightFileNames[kFightFileCount];

// Reads the files from a folder kst-fight was pointed at.
bool ReadFightFiles(const std::string& folder, CFightFiles& files, std::string& error);
// Builds them in memory from the text sources below content/demo, with the
// kit's own writers (tests and benchmarks use this).
bool BuildFightFiles(const std::string& contentFolder, CFightFiles& files, std::string& error);

struct CFightOptions {
  uint32_t seed = 1;
  int32_t ticks = 10800;
  // Characters added to each side beyond the three mercenaries and the
  // five enemies (for measuring how a tick's cost grows).
  int32_t extraPerSide = 0;
  // The tick after which the level state is saved and loaded into a fresh
  // level that the fight continues in; -1 for none.
  int32_t saveAt = -1;
  // 1 to 4: the Old Mine as a campaign enters it instead: the location's
  // own garrison on its posts, and this many of the four mercenaries in the
  // yard before the door, everybody with the health and the items the
  // campaign gives them; the squad script plays the mercenaries. 0 for the
  // fight above.
  int32_t garrisonSquad = 0;
  // The garrison fight as a player new to the game wages it: the two
  // mercenaries a new campaign hires first come in where the march from the
  // landing brings them, and attack whom they see, nearest first.
  bool newPlayer = false;
  // The game's switches of the action camera's flights at hits, as a new
  // game has them: a flight slows the game's logic while it runs, and so
  // the fight's here.
  uint32_t flightFlags = Game::KS::CHitFlight::kDefaultFlags;
};

// What a fight came to, counted as it ran. Sides: 0 the player's squad, 1
// the enemy.
struct CFightStats {
  int32_t shotsFired[2] = {};
  // Shots that struck someone (a shotgun's pellets are one shot).
  int32_t shotsHit[2] = {};
  // Hits by weapons, blows and blasts on a character of the hitter's own
  // side (the hitter itself left out), by the hitter's side.
  int32_t teamHits[2] = {};
  // Characters brought down by a shot of their own side, by that side.
  int32_t teamDowned[2] = {};
  // Pulls of the trigger that fired a burst or an automatic run, by side.
  int32_t bursts[2] = {};
  int32_t grenadesThrown[2] = {};
  // Grenades that went off, by kind: 1 smoke, 2 stun, 3 fragmentation,
  // 4 tear gas.
  int32_t grenadesExploded[5] = {};
  // Grenades the log names the thrower of, by the thrower's side, and those
  // that came into the fight with no thrower among its characters.
  int32_t grenadesNamed[2] = {};
  int32_t grenadesUnnamed = 0;
  int32_t doorsOpened = 0;
  int32_t doorsClosed = 0;
  int32_t ladderClimbs = 0;
  int32_t meleeStrikes = 0;
  // Characters brought down, by side (one treated back on its feet may
  // go down again).
  int32_t downed[2] = {};
  // Downed characters that fell with the dying action.
  int32_t falls = 0;
  // The longest time one character stood without an action or an order
  // while it knew of an enemy standing, and who.
  float longestIdle = 0.0f;
  int32_t longestIdleId = -1;

  // Adds another fight's counts; the longest idle is the longer of the two.
  void Add(const CFightStats& other);
};

class CFightState;

class CFight {
 public:
  static constexpr float kStep = 1.0f / 60.0f;
  // Sides as the fight reports its winner.
  static constexpr int32_t kNoWinner = -1;

  CFight();
  ~CFight();
  CFight(const CFight&) = delete;
  CFight& operator=(const CFight&) = delete;

  // Loads the level and starts the fight; false with the reason when a file
  // is refused.
  bool Start(const CFightFiles& files, const CFightOptions& options, std::string& error);
  // One frame and its checks; false with the first broken rule.
  bool Step(std::string& error);
  // One side has nobody left standing, or the tick limit is reached.
  bool IsOver() const;
  int32_t GetTick() const;
  // The seconds the logic has run: kStep a frame, less in the frames a
  // hit's camera flight slows.
  float GetFightTime() const;
  // 0 or 2 once the other side is down.
  int32_t GetWinner() const;
  int32_t GetCharacterCount() const;
  const std::vector<std::string>& GetLog() const;
  const CFightStats& GetStats() const;
  // What the level lacks for a fight worth watching (no walls, no guard
  // posts), found at the start.
  const std::vector<std::string>& GetWarnings() const;
  // FNV-1a over every character's id, flags, health and position.
  uint64_t HashCharacters() const;
  // The tick, the characters' hash, and every item's id, kind, state and
  // position.
  uint64_t HashState() const;

  // The level state as a save made now holds it (level description and
  // state block).
  bool SaveLevelState(std::vector<uint8_t>& bytes);
  // Replaces the running level by a fresh one of the same files, without
  // characters; LoadLevelState then continues the fight in it.
  bool ReopenLevel(std::string& error);
  bool LoadLevelState(const std::vector<uint8_t>& bytes, std::string& error);

 private:
  std::unique_ptr<CFightState> m_state;
};

}  // namespace Kit::Fight
