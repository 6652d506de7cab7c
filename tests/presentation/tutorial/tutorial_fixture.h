/*
 * Stands in for the game world behind the tutorial by answering each query from plain public
 * containers, which a test fills or changes directly. The constructor lays out a fixed starting
 * scene, and the helpers above the overrides move characters and reach or remove items in it.
 * Queries copy data out, so a caller's copy doesn't follow later changes. Some commands alter the
 * scene itself, while others only append to a log that a test can read back in call order.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "presentation/tutorial_controller.h"
#include "presentation/tutorial_world.h"

// A tutorial level in miniature: the four mercenaries, two patients, the
// named boxes in a row along x, target dummies, doors, explosives spots and
// mines, and the camera, selection and plan mode the lessons read.
class CFakeTutorialWorld : public Game::KS::CTutorialWorld {
 public:
  // Used for both the marker offset and the containment test, so the two stay in step. It must
  // stay below half the 100-unit box spacing, or neighbouring boxes would overlap.
  static constexpr float kBoxHalf = 10.0f;

  CFakeTutorialWorld() {
    for (const char* name : {"Joker", "Stanley", "Cowboy", "Hartman"}) {
      Game::KS::CTutorialCharacter& character = characters[name];
      character.name = name;
      character.active = true;
      character.magazineSize = 30;
      character.pool0 = character.pool0Maximum = 100.0f;
      players.push_back(name);
    }
    // The patients are active characters but aren't added to `players`, so they can be found by
    // name yet don't appear among the active players.
    for (const char* name : {"npc_patient_01", "npc_patient_02"}) {
      Game::KS::CTutorialCharacter& character = characters[name];
      character.name = name;
      character.active = true;
      character.pool0 = character.pool0Maximum = 50.0f;
    }
    const char* boxNames[] = {
        "junkyard_1",           "warehouse_1",      "warehouse_2",      "warehouse_3", "warehouse_4",
        "warehouse_a",          "warehouse_b",      "warehouse_c",      "backyard_1",  "backyard_shoot_a",
        "backyard_shoot_b",     "backyard_shoot_c", "backyard_shoot_d", "backyard_2",  "backyard_grenadethrow",
        "backyard_grenadeland", "bunker_1",         "training_1",       "training_2",  "hut_1"};
    float x = 0.0f;
    // Centres run from x = 0 for junkyard_1 to x = 1900 for hut_1. With a half size of 10,
    // warehouse_1 covers x from 90 to 110, so a point lies in at most one box.
    for (const char* name : boxNames) {
      boxes[name] = CMatVector3(x, 0.0f, 0.0f);
      x += 100.0f;
    }
    float z = 500.0f;
    for (const char* name : {"targetdummy_shoot_a", "targetdummy_shoot_b", "targetdummy_shoot_c", "targetdummy_shoot_d",
                             "targetdummy_melee"}) {
      vehicles[name] = CMatVector3(0.0f, 0.0f, z);
      z += 50.0f;
    }
    int32_t id = 1;
    // The door number and the item id differ: doors 1 to 3 get ids 1 to 3, but door 100 gets id 4
    // and door 106 gets id 10. The map entry must be written before `id++` moves on. The three
    // items after the loop take ids 11 to 13.
    for (int32_t number : {1, 2, 3, 100, 101, 102, 103, 104, 105, 106}) {
      doors[number] = id;
      items.push_back({id++, 9, 2, number % 3, CMatVector3(static_cast<float>(number), 0.0f, -100.0f)});
    }
    items.push_back({id++, 11, 0, 0, CMatVector3(0.0f, 0.0f, -200.0f)});
    items.push_back({id++, 11, 0, 0, CMatVector3(10.0f, 0.0f, -200.0f)});
    items.push_back({id++, 7, 0, 0, CMatVector3(0.0f, 0.0f, -300.0f)});
  }

  // Returns the stored character, so edits show up in later queries. An unknown name adds a blank
  // character that isn't in `players`.
  Game::KS::CTutorialCharacter& Merc(const std::string& name) { return characters[name]; }
  CMatVector3 BoxCentre(const std::string& name) const { return boxes.at(name); }
  // The marker is a corner of the box, not its middle: warehouse_1, centred on x = 100, has its
  // marker at x = 110, z = 10.
  CMatVector3 BoxMarker(const std::string& name) const {
    return boxes.at(name) + CMatVector3(kBoxHalf, 0.0f, kBoxHalf);
  }
  void MoveTo(const std::string& name, const std::string& box) { characters[name].position = boxes.at(box); }
  void MoveAllTo(const std::string& box) {
    for (const std::string& name : players) MoveTo(name, box);
  }
  // Throws for a number that was never a door, but gives null once the door's item has been
  // removed.
  Game::KS::CTutorialItem* Door(int32_t number) { return Item(doors.at(number)); }
  // The pointer leads into `items`, so don't keep it across an insertion or a `RemoveKind` call.
  Game::KS::CTutorialItem* Item(int32_t id) {
    auto found = std::find_if(items.begin(), items.end(), [id](const auto& item) { return item.id == id; });
    return found != items.end() ? &*found : nullptr;
  }
  // `doors` keeps its entries, so a removed door still has an id, but `FindDoor` then fails on the
  // item lookup.
  void RemoveKind(int32_t kind) {
    std::erase_if(items, [kind](const auto& item) { return item.kind == kind; });
  }

  // CTutorialWorld
  float GetCameraUsage(int32_t counter) const override { return usage[counter]; }
  void ClearCameraUsage(int32_t counter) override { usage[counter] = 0.0f; }
  std::string GetFollowedName() const override { return followed; }
  void StopFollowing() override { followed.clear(); }
  std::vector<std::string> GetSelectedNames() const override { return selection; }
  void ClearSelection() override { selection.clear(); }
  // Needs both a target kind of zero or more and a selection; otherwise the outputs stay
  // untouched. With several selected, the first one is reported.
  bool GetTargetContext(std::string& selectedName, int32_t& kind) const override {
    if (targetKind < 0 || selection.empty()) return false;
    selectedName = selection.front();
    kind = targetKind;
    return true;
  }
  bool IsPlanMode() const override { return planMode; }
  bool FindCharacter(const std::string& name, Game::KS::CTutorialCharacter& out) const override {
    auto found = characters.find(name);
    if (found == characters.end()) return false;
    out = found->second;
    return true;
  }
  // Keeps the order of `players`, and drops anyone a test has made inactive.
  void GetActivePlayers(std::vector<Game::KS::CTutorialCharacter>& out) const override {
    out.clear();
    for (const std::string& name : players) {
      if (characters.at(name).active) out.push_back(characters.at(name));
    }
  }
  float GetItemMaximumCondition(int32_t /*item*/) const override { return 100.0f; }
  void GetQueuedCommands(const std::string& name, std::vector<Game::KS::CTutorialCommand>& out) const override {
    auto found = queued.find(name);
    out = found != queued.end() ? found->second : std::vector<Game::KS::CTutorialCommand>{};
  }
  int32_t GetGroupedCommandKind(const std::string& name) const override {
    auto found = grouped.find(name);
    return found != grouped.end() ? found->second : -1;
  }
  void GetCombatItemsOfKind(int32_t kind, std::vector<Game::KS::CTutorialItem>& out) const override {
    out.clear();
    for (const auto& item : items) {
      if (item.kind == kind) out.push_back(item);
    }
  }
  bool GetCombatItem(int32_t id, Game::KS::CTutorialItem& out) const override {
    for (const auto& item : items) {
      if (item.id == id) {
        out = item;
        return true;
      }
    }
    return false;
  }
  bool FindDoor(int32_t number, Game::KS::CTutorialItem& out) const override {
    auto found = doors.find(number);
    return found != doors.end() && GetCombatItem(found->second, out);
  }
  void SetCombatItemState(int32_t id, int32_t state) override {
    if (Game::KS::CTutorialItem* item = Item(id)) item->state = state;
  }
  void PlayEventSound(int32_t row, const CMatVector3& /*position*/) override { sounds.push_back(row); }
  bool FindBox(const std::string& name, CMatVector3& markerPoint) const override {
    if (boxes.count(name) == 0) return false;
    markerPoint = BoxMarker(name);
    return true;
  }
  // Height is ignored and the edges count as inside, so a box's own marker point, exactly 10 away
  // on both axes, is contained.
  bool BoxContains(const std::string& name, const CMatVector3& point) const override {
    auto found = boxes.find(name);
    return found != boxes.end() && std::fabs(point.x - found->second.x) <= kBoxHalf &&
           std::fabs(point.z - found->second.z) <= kBoxHalf;
  }
  bool FindVehicle(const std::string& name, CMatVector3& position) const override {
    auto found = vehicles.find(name);
    if (found == vehicles.end()) return false;
    position = found->second;
    return true;
  }
  // Reading empties the list, so each recorded damager is handed over once and a second call
  // returns nothing until a test adds more.
  std::vector<std::string> TakeVehicleDamagers(const std::string& name) override {
    return std::exchange(damagers[name], {});
  }
  // Packs both numbers into one value for easy comparison: item 14 with divisor 2 is logged as
  // 14002. The divisor must stay below 1000 to be readable. No item's condition changes here.
  void ScaleContainerItem(const std::string& container, int32_t item, int32_t divisor) override {
    scaled.push_back({container, item * 1000 + divisor});
  }
  void LearnDoor(int32_t number) override { learnedDoors.push_back(number); }
  void QueueFireMode(const std::string& name, int32_t fireMode) override { fireModes.push_back({name, fireMode}); }
  // Damage is a share of the maximum, not of what is left, and is cut to a whole number so the log
  // matches the loss. A patient hit with kind 2 and fraction 0.25 loses 12 of 50, not 12.5, and
  // logs 2012. The pool isn't held at zero.
  void HitCharacter(const std::string& name, int32_t hitKind, float fraction) override {
    Game::KS::CTutorialCharacter& character = characters[name];
    const int32_t damage = static_cast<int32_t>(fraction * character.pool0Maximum);
    character.pool0 -= static_cast<float>(damage);
    hits.push_back({name, hitKind * 1000 + damage});
  }
  void WoundAttribute(const std::string& name, int32_t attribute) override { wounds.push_back({name, attribute}); }

  // Indexed directly by the counter, which must be 0 to 3.
  float usage[4] = {};
  std::string followed;
  std::vector<std::string> selection;
  // Any negative value means the pointer has no target.
  int32_t targetKind = -1;
  bool planMode = false;
  std::vector<std::string> players;
  std::map<std::string, Game::KS::CTutorialCharacter> characters;
  std::map<std::string, CMatVector3> boxes;
  std::map<std::string, CMatVector3> vehicles;
  std::map<std::string, std::vector<std::string>> damagers;
  std::map<std::string, std::vector<Game::KS::CTutorialCommand>> queued;
  std::map<std::string, int32_t> grouped;
  // Door number to item id; the door's state lives in `items`.
  std::map<int32_t, int32_t> doors;
  std::vector<Game::KS::CTutorialItem> items;
  std::vector<int32_t> sounds;
  std::vector<std::pair<std::string, int32_t>> scaled;
  std::vector<int32_t> learnedDoors;
  std::vector<std::pair<std::string, int32_t>> fireModes;
  std::vector<std::pair<std::string, int32_t>> hits;
  std::vector<std::pair<std::string, int32_t>> wounds;
};
