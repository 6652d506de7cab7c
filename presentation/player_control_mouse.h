#pragma once

// The player's hand on a tactical level: mouse and keys over the world
// become selections of the player's characters and commands queued for
// them. Once a frame the control refreshes the selection of the current
// squad, asks what lies under the cursor, picks the cursor's shape, shows
// the throw curve and the facing arrow, and on the right button queues the
// order the target calls for. Its listeners (the combat HUD) learn which
// portrait expression to show while the selected character answers.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/state_report.h"
#include "code_shared/math/color.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"
#include "engine/game/world_view.h"
#include "presentation/target_kind.h"

class CDspViewMatrices;
struct CMatFrustum;

namespace Logic::KS {
class CCombat;
class CCombatRayCaster;
class CPlayer;
class CPlayerControl;
class CPlayerControlManager;
class CPlayerControlQueue;
class CPlayerSquad;
class CPlayerSquadManager;
class CTacticalPlayer;
}  // namespace Logic::KS

namespace Visual {
class CGroup;
class CGroups;
}  // namespace Visual

namespace Game::KS {

class CAudioManager;
class CAudioVoice;
class CCursor;
class CPlayerArrowPreview;
class CPlayerCurvePreview;

// Told which portrait expression to show, and for how long.
class CPlayerControlListener {
 public:
  virtual ~CPlayerControlListener() = default;
  virtual void OnPortraitExpression(int32_t expression, float duration) = 0;
};

// Input codes of the input system's values the control reads.
namespace PlayerControlInput {
inline constexpr int32_t kEscape = 48;
inline constexpr int32_t kRightShift = 76;
inline constexpr int32_t kLeftShift = 77;
inline constexpr int32_t kLeftButton = 102;
inline constexpr int32_t kRightButton = 103;
inline constexpr int32_t kCursorX = 117;
inline constexpr int32_t kCursorY = 118;
}  // namespace PlayerControlInput

// Cursor shapes the control sets.
namespace PlayerCursor {
inline constexpr int32_t kMove = 1;
inline constexpr int32_t kImpossible = 2;
inline constexpr int32_t kAttack = 3;
inline constexpr int32_t kThrow = 7;
inline constexpr int32_t kNothing = 8;
inline constexpr int32_t kOwnCharacter = 9;
inline constexpr int32_t kBoxSelection = 10;
inline constexpr int32_t kHeal = 11;
inline constexpr int32_t kDisarm = 12;
inline constexpr int32_t kPlantExplosives = 13;
inline constexpr int32_t kPlantMine = 14;
inline constexpr int32_t kTalk = 15;
inline constexpr int32_t kDoor = 16;
inline constexpr int32_t kLadder = 17;
inline constexpr int32_t kTurn = 19;
inline constexpr int32_t kContainer = 21;
inline constexpr int32_t kTrade = 22;
inline constexpr int32_t kRepair = 23;
}  // namespace PlayerCursor

// What lies under the cursor for the acting character, as the game layer's
// target context settles it: the kind of order (the requested kind on the
// way in), whether it can be carried out, the point and the ids hit.
struct CPlayerTarget {
  bool valid = false;
  uint32_t kind = 0;
  CMatVector3 point;
  int32_t characterId = -1;
  int32_t vehicleId = -1;
  uint8_t bodyPart = 0;
  int32_t objectId = -1;
  bool throughHidden = false;
};

// The question the control asks each frame.
struct CPlayerTargetQuery {
  CMatVector3 origin;
  CMatVector3 direction;
  const Logic::KS::CPlayer* acting = nullptr;
  const std::vector<Visual::CGroup*>* hiddenGroups = nullptr;
  bool seeThroughHidden = true;
  uint32_t requestedKind = 0;
};

// Builds the target context of a frame (the game layer's target context
// stands behind it).
using PlayerTargetSource = std::function<CPlayerTarget(const CPlayerTargetQuery& query)>;

// A marker shown in the world by the selection (ring, planned and ordered
// destinations); the world's markers stand behind it.
class CSelectionMarker : public CWorldViewItem {
 public:
  virtual void Show(const CMatTransform& transform) = 0;
  virtual void Hide() = 0;
  virtual bool IsShown() const = 0;
  virtual void Advance(float timeStep, float time) = 0;
};
// Makes the marker of a kind (0 selection, 1 planned, 3 ordered).
using SelectionMarkerFactory = std::function<std::unique_ptr<CSelectionMarker>(int32_t kind)>;

// The three markers of one possible squad member.
class CSelectionMarkerSet {
 public:
  explicit CSelectionMarkerSet(const SelectionMarkerFactory& make);
  CSelectionMarker* Get(int32_t index) const { return m_markers[static_cast<size_t>(index)].get(); }

 private:
  std::array<std::unique_ptr<CSelectionMarker>, 3> m_markers;
};

// The running level as the control reaches it; any part may be null.
struct PlayerControlLevel {
  Logic::KS::CCombat* combat = nullptr;
  Logic::KS::CPlayerControlManager* controls = nullptr;
  Logic::KS::CCombatRayCaster* rays = nullptr;
};
using PlayerControlLevelSource = std::function<PlayerControlLevel()>;

class CPlayerControl {
 public:
  virtual ~CPlayerControl() = default;
  // True when the selection changed this frame.
  virtual bool Update(const int32_t* input, float timeStep, const CDspViewMatrices& view, bool pointerOverWorld,
                      bool inputEnabled) = 0;
  // Each listener once.
  void AddListener(CPlayerControlListener* listener);
  // A listener that goes away first.
  void RemoveListener(CPlayerControlListener* listener);
  void SetPlanMode(bool on) { m_planMode = on ? 1 : 0; }
  bool IsPlanMode() const { return m_planMode != 0; }

 protected:
  int32_t m_planMode = 0;
  std::vector<CPlayerControlListener*> m_listeners;
};

class CPlayerControlMouse : public CPlayerControl {
 public:
  static constexpr int32_t kMarkerSets = 6;
  static constexpr float kDragSeconds = 0.1f;
  static constexpr float kRightDragSeconds = 0.2f;
  static constexpr int32_t kMinimumBox = 6;

  // Everything stays the caller's; the camera focus may be empty.
  struct Links {
    // Null: the squads of the running level's controls.
    Logic::KS::CPlayerSquadManager* squads = nullptr;
    PlayerControlLevelSource level;
    PlayerTargetSource targets;
    CCursor* cursor = nullptr;
    CAudioManager* audio = nullptr;
    std::function<void(const CMatVector3& point, const std::string& name)> focusCamera;
  };

  explicit CPlayerControlMouse(Links links);
  ~CPlayerControlMouse() override;
  CPlayerControlMouse(const CPlayerControlMouse&) = delete;
  CPlayerControlMouse& operator=(const CPlayerControlMouse&) = delete;

  bool Update(const int32_t* input, float timeStep, const CDspViewMatrices& view, bool pointerOverWorld,
              bool inputEnabled) override;

  void CreateSelectionMarkers(const SelectionMarkerFactory& make);
  void SetPreviewColour(uint32_t packed);
  void ResetForLevel();
  bool SelectPlayer(int32_t index, bool add, bool focusCamera);
  Logic::KS::CPlayerSquad* SelectNextSquad();
  Logic::KS::CPlayerSquad* SelectPreviousSquad();
  void ClearSelection();
  const CMatVector3& GetTargetPosition() const { return m_target.point; }
  void UpdateSelectionMarkers(float timeStep, float time);
  // Shows the building groups the control hid last frame, then hides the
  // level's listed groups while group hiding is on.
  void UpdateHiddenGroups(const Visual::CGroups* groups, const std::vector<std::string>& groupNames);
  void CollectPreviews(std::vector<CWorldViewItem*>& items) const;
  // Plays a voice event of the selected character and tells the listeners
  // which expression goes with it.
  void PlayVoiceEvent(int32_t event);

  // The combat HUD's controls.
  void SetRequestedKind(uint32_t kind) { m_requestedKind = kind; }
  uint32_t GetRequestedKind() const { return m_requestedKind; }
  void SetGroupHiding(bool on) { m_groupHiding = on ? 1 : 0; }
  bool IsGroupHiding() const { return m_groupHiding != 0; }

  Logic::KS::CPlayerSquad* GetCurrentSquad() const { return m_squad; }
  int32_t GetCurrentSquadIndex() const { return m_squadIndex; }
  Logic::KS::CPlayerControlQueue* GetSelectedControl() const { return m_selected; }
  bool HasTarget() const { return m_hasTarget; }
  const CPlayerTarget& GetTarget() const { return m_target; }
  const std::vector<CMatVector3>& GetPlannedDestinations() const { return m_planned; }
  const std::vector<CMatVector3>& GetThrowArc() const { return m_throwArc; }
  // Whether the throw under the cursor reaches its point (else it is refused).
  bool IsThrowInReach() const { return m_throwInReach; }
  bool IsDragBoxActive() const { return m_dragBox != 0; }
  const std::array<float, 4>& GetDragRectangle() const { return m_dragRect; }
  CPlayerCurvePreview& GetCurvePreview() const { return *m_curve; }
  CPlayerArrowPreview& GetArrowPreview() const { return *m_arrow; }
  const CSelectionMarkerSet* GetMarkerSet(int32_t index) const { return m_markers[static_cast<size_t>(index)].get(); }
  const std::vector<Visual::CGroup*>& GetHiddenGroups() const { return m_hiddenGroups; }

  // The expression and whether the line may cut the one being spoken.
  struct Expression {
    int32_t expression;
    bool mayInterrupt;
  };
  static Expression ExpressionOfEvent(int32_t event);

 private:
  struct Buttons {
    bool pressed = false;
    bool released = false;
    bool dragged = false;
  };

  void RefreshVoice();
  bool IsAble(const Logic::KS::CPlayerControlQueue* control) const;
  int32_t PickCharacter(const CMatVector3& origin, const CMatVector3& direction) const;
  bool HandleLeftButton(const int32_t* input, float timeStep, const CDspViewMatrices& view, bool planMode, bool shift);
  void ClickCharacter(int32_t id, bool shift);
  void SelectByBox(const CDspViewMatrices& view, bool shift);
  void ActOnTarget(const Buttons& right, float timeStep, const std::vector<Logic::KS::CPlayerControlQueue*>& commanded,
                   bool picked);
  void ActOnMove(const Buttons& right, const std::vector<Logic::KS::CPlayerControlQueue*>& commanded);
  void ShowThrowPreview(float timeStep);
  void ShowOrderedDestination(const CMatVector3& point);
  void SetCursor(int32_t shape);
  PlayerControlLevel Level() const { return m_links.level ? m_links.level() : PlayerControlLevel{}; }
  Logic::KS::CPlayerSquadManager* Squads() const;

  Links m_links;
  int32_t m_squadIndex = 0;
  Logic::KS::CPlayerSquad* m_squad = nullptr;
  Logic::KS::CPlayerControlQueue* m_selected = nullptr;
  CMatColor m_previewColour{0.5f, 1.0f, 0.5f};
  std::vector<CMatVector3> m_planned;
  CAudioVoice* m_voice = nullptr;
  uint32_t m_requestedKind = 0;
  bool m_hasTarget = false;
  CPlayerTarget m_target;
  const Logic::KS::CPlayer* m_targetActor = nullptr;
  uint8_t m_selectionChanged = 0;
  float m_leftHold = 0.0f;
  float m_rightHold = 0.0f;
  std::array<float, 4> m_dragRect{0.0f, 0.0f, 1.0f, 1.0f};
  float m_dragStart[2] = {0.0f, 0.0f};
  uint8_t m_dragBox = 0;
  CMatVector3 m_rightPress;
  std::vector<Visual::CGroup*> m_hiddenGroups;
  std::vector<CMatVector3> m_throwArc;
  float m_throwElevation = 0.0f;
  bool m_throwInReach = false;
  std::unique_ptr<CPlayerCurvePreview> m_curve;
  std::unique_ptr<CPlayerArrowPreview> m_arrow;
  std::array<std::unique_ptr<CSelectionMarkerSet>, kMarkerSets> m_markers;
  uint8_t m_groupHiding = 1;
};

// The world point at a screen pixel on the near (depth 0) or far (depth 1)
// plane of the view.
CMatVector3 ScreenToWorldPoint(const CDspViewMatrices& view, float x, float y, float depth);

// For the state report: `cursor_point <x> <y> <z>`, the world point under
// the cursor the control aims at (when it aims at one), and `queued
// <characterId> <count>` for each of the player's characters, the orders
// waiting in its queue, and `hidden_group <name>` for each building group
// the control hides (a roof over someone inside), and `throw_arc <points>
// <in reach> <alpha>` while the throw preview is shown.
void ReportPlayerControl(const CPlayerControlMouse& mouse, const PlayerControlLevel& level,
                         CBaseStateReport::CLines& lines);

}  // namespace Game::KS
