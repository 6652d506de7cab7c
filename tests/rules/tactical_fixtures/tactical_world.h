/*
 * CTacticalWorld fills a small catalogue, puts the logging companions into a setup and builds a
 * real CCombat from it, then adds fake characters and items on request. Companions, characters and
 * items hold a raw pointer to the world's one CallLog and append a short line when called, so a
 * test can compare the exact order in which the combat reaches them. What the fakes answer comes
 * mostly from public fields that a test sets between steps. The log and the catalogue have to
 * outlive the combat, which the world's member order ensures.
 */
#pragma once

// A combat state with recording stand-ins for what the tactical rules and
// the AI will provide: characters, vehicles, items and companions that write
// each call into one shared log, and a listener that does the same.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/player_control.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace tactical_fixtures {

using CallLog = std::vector<std::string>;

// Hands the combat whatever the test last wrote into its public fields, so a position or alert
// state changes only when the test changes it. It owns its world character.
class CFakePlayer : public Logic::KS::CPlayer {
 public:
  CFakePlayer(std::unique_ptr<Logic::KS::CWorldCharacter> character, const CMatVector3& at, CallLog* log)
      : position(at), m_character(std::move(character)), m_log(log) {}

  Logic::KS::CWorldCharacter& GetWorldCharacter() override { return *m_character; }
  const Logic::KS::CWorldCharacter& GetWorldCharacter() const override { return *m_character; }
  uint32_t GetStateFlags() const override { return stateFlags; }
  CMatVector3 GetPosition() const override { return position; }
  // The point lies 14 above the position on the y axis: a character at (10, 0, 20) answers (10,
  // 14, 20).
  CMatVector3 GetReferencePoint() const override { return position + CMatVector3(0.0f, 14.0f, 0.0f); }
  int32_t GetAlertState() const override { return alertState; }
  bool CanAct() const override { return canAct; }
  // Logs the id of the world character, as in "player 3"; frame time and combat are ignored.
  void Update(float, Logic::KS::CCombat&) override { Log("player " + std::to_string(m_character->GetId())); }
  // Counted instead of logged, so replans can be checked without disturbing the order of lines in
  // the log.
  void RequestReplan() override { ++replans; }

  uint32_t stateFlags = kStateActive;
  CMatVector3 position;
  int32_t alertState = 1;
  bool canAct = true;
  int32_t replans = 0;

 private:
  void Log(const std::string& text) {
    // A null log is allowed here and makes the character silent.
    if (m_log != nullptr) m_log->push_back(text);
  }
  std::unique_ptr<Logic::KS::CWorldCharacter> m_character;
  CallLog* m_log;
};

// A command queue of sequence numbers, each with its waiting mark; the
// front command is ready while the character can act.
class CFakeControl : public Logic::KS::CPlayerControl {
 public:
  struct CQueued {
    int32_t sequence;
    bool waiting;
  };
  // The body is held by reference and must outlive the control.
  explicit CFakeControl(CFakePlayer& body) : m_body(body) {}
  Logic::KS::CPlayer& GetBody() override { return m_body; }
  const Logic::KS::CPlayer& GetBody() const override { return m_body; }
  bool IsActive() const override { return active; }
  bool HasCommand(int32_t sequence) const override { return FindQueued(sequence) != nullptr; }
  // Returns false and changes nothing when the sequence is not queued. If a sequence is queued
  // twice, the first entry takes the mark.
  bool SetCommandWaiting(int32_t sequence, bool waiting) override {
    const CQueued* queued = FindQueued(sequence);
    if (queued == nullptr) return false;
    // The shared lookup is const and returns a pointer to const; this method is not const, so the
    // entry found may be written.
    const_cast<CQueued*>(queued)->waiting = waiting;
    return true;
  }
  bool IsCommandReady(int32_t sequence) const override {
    // With 4 and 5 queued, only 4 can be ready, and 5 becomes ready once the test takes 4 off the
    // front. The waiting mark plays no part. The empty test has to come first, since front() on an
    // empty vector is undefined.
    return !queue.empty() && queue.front().sequence == sequence && m_body.CanAct();
  }
  // A sequence that is not queued counts as not waiting.
  bool IsWaiting(int32_t sequence) const {
    const CQueued* queued = FindQueued(sequence);
    return queued != nullptr && queued->waiting;
  }

  bool active = true;
  std::vector<CQueued> queue;

 private:
  // The pointer leads into the vector, so it holds only until the queue is next changed.
  const CQueued* FindQueued(int32_t sequence) const {
    for (const CQueued& queued : queue) {
      if (queued.sequence == sequence) return &queued;
    }
    return nullptr;
  }
  CFakePlayer& m_body;
};

// Keeps its own copy of the id for the log line. Unlike the character, it uses the log unchecked,
// so the log must not be null.
class CFakeVehicle : public Logic::KS::CVehicle {
 public:
  CFakeVehicle(int32_t id, CallLog* log)
      : CVehicle(id, kTypePlain, 2, CMatVector3(), 0.0f, 100, 0, 0), m_id(id), m_log(log) {}
  void Update(float, Logic::KS::CCombat&) override { m_log->push_back("vehicle " + std::to_string(m_id)); }
  bool IsFighting() const override { return inCombat; }
  bool inCombat = false;

 private:
  int32_t m_id;
  CallLog* m_log;
};

// An item that logs its updates and finishes when asked to.
class CFakeItem : public Logic::KS::CCombatItem {
 public:
  CFakeItem(Logic::KS::CCombat& combat, int32_t kind, const CMatVector3& position, CallLog* log,
            const Logic::CObject* source = nullptr)
      : CCombatItem(combat, kind, position, source, 0.0f), m_log(log) {}
  // Logs first, then removes the listed items, then runs the base update. The base's own result is
  // dropped: the finished flag alone decides whether this returns false.
  bool Update(float frameTime) override {
    if (m_log != nullptr) m_log->push_back("item " + std::to_string(GetId()));
    // The removals happen inside this item's update, so the combat's items change while an update
    // is still under way.
    for (int32_t id : removeOnUpdate) GetCombat().RemoveCombatItem(id);
    CCombatItem::Update(frameTime);
    return !finished;
  }
  bool finished = false;
  // Items the update removes, as a blast removes linked parts.
  std::vector<int32_t> removeOnUpdate;

 private:
  CallLog* m_log;
};

// LearnItem feeds the list that KnowsItem searches, so an item learned once is known from then on.
// The owner appears in the log line but not in the list.
class CLoggedKnowledge : public Logic::KS::CCombatKnowledge {
 public:
  explicit CLoggedKnowledge(CallLog* log) : m_log(log) {}
  // Logs the flag it is given as "knowledge calm" or "knowledge hostiles".
  void Update(float, Logic::KS::CCombat&, bool noHostiles) override {
    m_log->push_back(std::string("knowledge ") + (noHostiles ? "calm" : "hostiles"));
  }
  bool KnowsItem(int32_t itemId) const override {
    for (int32_t id : known) {
      if (id == itemId) return true;
    }
    return false;
  }
  // Duplicates are not filtered: learning an item twice logs twice and stores the id twice, while
  // KnowsItem answers the same.
  void LearnItem(int32_t owner, Logic::KS::CCombatItem& item, float) override {
    m_log->push_back("learn " + std::to_string(owner) + " " + std::to_string(item.GetId()));
    known.push_back(item.GetId());
  }
  std::vector<int32_t> known;

 private:
  CallLog* m_log;
};

class CLoggedGroups : public Logic::KS::CCombatGroups {
 public:
  explicit CLoggedGroups(CallLog* log) : m_log(log) {}
  void Update(float, Logic::KS::CCombat&) override { m_log->push_back("groups"); }

 private:
  CallLog* m_log;
};

// Reports no areas; only its update leaves a trace.
class CLoggedAreaWatch : public Logic::KS::CAreaWatch {
 public:
  explicit CLoggedAreaWatch(CallLog* log) : m_log(log) {}
  void Update(Logic::KS::CCombat&) override { m_log->push_back("areas"); }
  const std::vector<std::string>& GetAreaNames() const override { return m_names; }
  size_t GetAreaCount() const override { return 0; }

 private:
  CallLog* m_log;
  // Stays empty. It exists because GetAreaNames returns a reference, which needs an object that
  // outlives the call.
  std::vector<std::string> m_names;
};

// Logs each event and still passes it on to the character's queue, so characters receive their
// events as well.
class CLoggedEventTracker : public Logic::KS::CCombatEventTracker {
 public:
  explicit CLoggedEventTracker(CallLog* log) : m_log(log) {}
  void Update(float, Logic::KS::CCombat&) override { m_log->push_back("tracker"); }
  void PostCharacterEvent(Logic::KS::CCombat&, Logic::KS::CWorldCharacter& character,
                          std::unique_ptr<Logic::KS::CCharacterEvent> event) override {
    // The kind is read before the event is moved into the queue; after the move this pointer no
    // longer owns it.
    m_log->push_back("tracked " + std::to_string(event->kind) + " to " + std::to_string(character.GetId()));
    character.GetEventQueue().Post(std::move(event));
  }
  void NoteAttack(int32_t attackerId, Logic::KS::CPlayer& target) override {
    m_log->push_back("attack " + std::to_string(attackerId) + " on " +
                     std::to_string(target.GetWorldCharacter().GetId()));
  }

 private:
  CallLog* m_log;
};

// The name begins each line, so several listeners can share a log and still be told apart.
class CLoggedListener : public Logic::KS::CCombatListener {
 public:
  explicit CLoggedListener(CallLog* log, std::string name = "listener") : m_log(log), m_name(std::move(name)) {}
  void OnItemAdded(Logic::KS::CCombatItem& item) override { Log("added", item.GetId()); }
  void OnItemRemoved(Logic::KS::CCombatItem& item) override { Log("removed", item.GetId()); }
  void OnItemEvent(Logic::KS::CCombatItem& item) override { Log("event", item.GetId()); }
  void OnItemStateChanged(Logic::KS::CCombatItem& item, int32_t oldState, int32_t newState) override {
    // A change from state 0 to 1 of item 12 reads "listener state 12 0>1".
    Log("state", item.GetId(), " " + std::to_string(oldState) + ">" + std::to_string(newState));
  }
  void OnObjectStateChanged(Logic::KS::CCombatItem& item, int32_t oldState, int32_t newState) override {
    Log("object state", item.GetId(), " " + std::to_string(oldState) + ">" + std::to_string(newState));
  }
  void OnObjectAdded(Logic::KS::CCombatItem& item) override { Log("object", item.GetId()); }
  // Only the fact of a hit is logged, not who was involved, so null characters do no harm here.
  void OnHit(Logic::KS::CPlayer*, Logic::KS::CPlayer*, const Logic::KS::CCombatHitRecord&) override {
    m_log->push_back(m_name + " hit");
  }
  void OnPlayerRemoved(int32_t id) override { Log("player removed", id); }
  void OnCombatStarted() override { m_log->push_back(m_name + " started"); }
  void OnCombatEnded() override { m_log->push_back(m_name + " ended"); }

 private:
  void Log(const char* what, int32_t id, const std::string& more = "") {
    m_log->push_back(m_name + " " + what + " " + std::to_string(id) + more);
  }
  CallLog* m_log;
  std::string m_name;
};

// The level's bounds on the x-z plane: 0 to 200 both ways.
class CLevelBounds : public Logic::KS::CPositionGrid::CCornerSource {
 public:
  CMatVector3 GetMinCorner() const override { return CMatVector3(0.0f, -50.0f, 0.0f); }
  CMatVector3 GetMaxCorner() const override { return CMatVector3(200.0f, 50.0f, 200.0f); }
};

// Everything a combat state needs, with recording companions.
class CTacticalWorld {
 public:
  static constexpr int32_t kWeightCount = 8;

  // The optional pointers go into the setup as given and stay the caller's. The fixed seed makes
  // the random draws repeat from run to run.
  explicit CTacticalWorld(CNavMesh* navMesh = nullptr, Logic::KS::CNetwork* statistics = nullptr,
                          Logic::KS::CCombatPhysics* physics = nullptr, const Logic::KS::CGameTime* gameTime = nullptr)
      : random(7) {
    FillSmallCatalogue(catalogue);
    weights.fill(1.0f);
    Logic::KS::CCombatSetup setup;
    setup.catalogue = &catalogue;
    setup.levelBounds = &bounds;
    setup.navMesh = navMesh;
    setup.random = &random;
    setup.gameTime = gameTime;
    setup.stimulusWeights = weights;
    setup.statistics = statistics;
    setup.physics = physics;
    auto knowledgeOwned = std::make_unique<CLoggedKnowledge>(&log);
    // Taken before the move, which empties the unique_ptr; it lets tests read and fill the known
    // items while the combat owns the object.
    knowledge = knowledgeOwned.get();
    setup.knowledge = std::move(knowledgeOwned);
    setup.groups = std::make_unique<CLoggedGroups>(&log);
    setup.areaWatch = std::make_unique<CLoggedAreaWatch>(&log);
    setup.eventTracker = std::make_unique<CLoggedEventTracker>(&log);
    // Looks at mapArea on each call, so a test may set it after construction; until then the
    // answer is 7. The captured address means the world must not be copied or moved.
    setup.mapArea = [this](const CMatVector3& point) { return mapArea ? mapArea(point) : 7; };
    combat = std::make_unique<Logic::KS::CCombat>(std::move(setup));
  }

  // A character of a new definition of that name and side, added to the
  // combat in the group.
  CFakePlayer& AddCharacter(int32_t id, const std::string& name, int32_t side, const CMatVector3& position,
                            int32_t group = 0) {
    // Held by unique_ptr so that a definition keeps its address when the vector grows.
    definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>(name, side));
    auto character =
        std::make_unique<Logic::KS::CWorldCharacter>(id, *definitions.back(), catalogue, nullptr, random, nullptr);
    auto player = std::make_unique<CFakePlayer>(std::move(character), position, &log);
    // Moving the unique_ptr does not move the character, so this reference stays good after the
    // combat takes ownership.
    CFakePlayer& stored = *player;
    combat->AddPlayer(std::move(player), group);
    return stored;
  }

  CFakeItem& AddItem(int32_t kind, const CMatVector3& position, const Logic::CObject* source = nullptr) {
    auto item = std::make_unique<CFakeItem>(*combat, kind, position, &log, source);
    // The cast relies on the combat returning the very item it was given.
    return static_cast<CFakeItem&>(combat->RegisterCombatItem(std::move(item)));
  }

  CallLog log;
  // The strategic map's ground kind under a level point (none by default).
  std::function<int32_t(const CMatVector3&)> mapArea;
  Logic::KS::CCatalogue catalogue;
  CLevelBounds bounds;
  CBaseRandom random;
  std::array<float, kWeightCount> weights{};
  std::vector<std::unique_ptr<Logic::KS::CCharacterDefinition>> definitions;
  CLoggedKnowledge* knowledge = nullptr;
  // Declared last and so destroyed first, while the log, catalogue, generator and definitions
  // above still exist.
  std::unique_ptr<Logic::KS::CCombat> combat;
};

}  // namespace tactical_fixtures
