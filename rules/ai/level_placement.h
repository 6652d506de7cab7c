#pragma once

// Where the characters of a new fight stand: guards and militia at the free
// posts of their NPC group, named story characters at the level's named
// spots, everybody else on a free patch of walkable ground near the point
// where their party stands on the world map. Wanderers also get their world
// route turned into a route in the level.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/vector2.h"
#include "code_shared/math/vector3.h"
#include "rules/ai/brain_info.h"
#include "rules/campaign/ai_army_controller.h"
#include "rules/campaign/side_relations.h"

class CBaseRandom;
class CNavMesh;

namespace Logic::KS {

class CCombatGroupTable;
class CLevelMapPlacement;
class CWorldTroopManager;
struct CLevelGroup;

// A party taking part in the fight, as the world lists it. `Orders.Unused`
// carries the number of the party's world squad (for an NPC squad its index
// among the world's NPC squads; -1 for none).
struct CLevelParty {
  std::vector<std::string> Names;
  // 6 keeps each character's own side.
  int32_t Side = kSideNone;
  CMatVector2 MapPosition;
  CNPCGroupOrders Orders;
};

// The party of a group the world collected: its names, side and map
// position, its role as the orders' role, its squad and target.
CLevelParty MakeLevelParty(const CLevelGroup& group);

// Makes the tactical character of a campaign character, with its control
// and, for the computer's characters, its brain. The level start implements
// it over the game-rules system.
class CCombatPlayerFactory {
 public:
  virtual ~CCombatPlayerFactory() = default;
  // The campaign character id of the new character, or -1 when the rules
  // refuse it (a dead character, a story character left out).
  virtual int32_t CreateCombatPlayer(const std::string& name, int32_t side, const CNPCGroupOrders& orders,
                                     const CBrainAssignment& assignment) = 0;
};

// A point on the mesh with its distance to the nearest wall.
struct CFreeCircle {
  CMatVector3 Centre;
  float Radius = 0.0f;
};

// Appends the 8k points of the border of the square of half side k x s
// around the centre (the centre alone for ring 0, nothing below).
void RingPoints(const CMatVector3& centre, float spacing, int32_t ring, std::vector<CMatVector3>& out);
// The points of the rings that fit the circle, without those farther than
// its radius from the centre.
void GridPointsInCircle(const CFreeCircle& circle, float spacing, std::vector<CMatVector3>& out);

// What placing the characters works with; all of it outlives the call.
struct CPlacementContext {
  CCombatGroupTable* groups = nullptr;
  CNavMesh* navMesh = nullptr;
  // The combat's generator.
  CBaseRandom* random = nullptr;
  const CLevelMapPlacement* frame = nullptr;
  // The logic level's bounding box.
  CMatBoundingBox levelBounds;
  // Null when the fight has no world (no wanderer routes or reveals then).
  const CWorldTroopManager* troops = nullptr;
  CCombatPlayerFactory* factory = nullptr;
};

class CLevelPlacement {
 public:
  static constexpr float kPoseSpacing = 7.0f;
  static constexpr float kPoseJitter = 6.2831855f * 0.1f;
  static constexpr float kRouteOutside = 50.0f;
  static constexpr float kRevealSeconds = 10.0f;
  // Random points tried over the level before giving up on a free circle.
  static constexpr int32_t kMaxSpotTries = 64;
  // The circle used when no free circle is found: the party point snapped.
  static constexpr float kFallbackRadius = 10.0f;

  explicit CLevelPlacement(const CPlacementContext& context);

  // In order: routes, named characters, free ground, posts.
  void PlaceCharacters(std::vector<CLevelParty>& parties);
  void PlanRoutes(std::vector<CLevelParty>& parties);
  // Level points of a world route onto seed-connected ground: points that
  // cannot be snapped are dropped, and the route ends after the first point
  // lying more than 50 outside the level.
  void ClipRoute(std::deque<CMatVector3>& route);
  void PlaceNamedCharacters();
  void PlaceOnFreeGround(const std::vector<CLevelParty>& parties);
  void PlaceAtPosts(const std::vector<CLevelParty>& parties);

  bool FindFreeCircle(const CMatVector3& point, CFreeCircle& out);
  bool TryRings(const CMatVector3& point, int32_t rings, float spacing, float radius, CFreeCircle& out);
  // A free circle near the party's point, else at random points of the box;
  // after kMaxSpotTries the party point itself, snapped.
  CFreeCircle FindPartySpot(const CMatBoundingBox& box, const CLevelParty& party);
  void MakePoses(const CFreeCircle& circle, int32_t count, std::vector<CPlacement>& out);

 private:
  CPlacementContext m_context;
};

}  // namespace Logic::KS
