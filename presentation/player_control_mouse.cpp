/*
 * Turns one frame of keyboard and mouse input into squad selection, cursor shapes and queued
 * orders. Update runs first: it fetches the squad, handles the number keys and the left button for
 * selecting, asks the target link what lies under the cursor, and passes the answer with the right
 * button to ActOnTarget. The current squad, the selected character, the target and the planned
 * destinations are shared state that these steps leave for one another. UpdateSelectionMarkers and
 * CollectPreviews belong after Update, since they show what it left behind. Button and key values
 * are 1 on a new press, above 0 while held and -1 on release.
 */
#include "presentation/player_control_mouse.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/view_matrices.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/plane.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/main.h"
#include "engine/visual/groups.h"
#include "presentation/audio_manager.h"
#include "presentation/audio_voice.h"
#include "presentation/cursor.h"
#include "presentation/plan_preview.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_character.h"

namespace Game::KS {

namespace {

namespace In = PlayerControlInput;

constexpr float kPickRange = 1000.0f;
constexpr uint32_t kPickMask = 1u << 3;
constexpr uint16_t kCharacterGroup = 3;
constexpr uint32_t kOwnerIdMask = 0x00FFFFFFu;
constexpr float kAttackMinimumDistance = 10.0f;
constexpr int32_t kVoiceSelected = 0;
constexpr int32_t kVoiceAcknowledged = 8;
constexpr int32_t kDoorClosed = 2;
constexpr int32_t kThrowRelease = 11;

// Gives null for a null control as well as for one of another type, so results of a selection
// lookup can be passed in without a test of their own.
Logic::KS::CPlayerControlQueue* AsQueue(Logic::KS::CPlayerControl* control) {
  return dynamic_cast<Logic::KS::CPlayerControlQueue*>(control);
}

CMatVector3 Raised(const CMatVector3& point, float height) { return point + CMatVector3(0.0f, height, 0.0f); }

// The first clear elevation of the throw from the pose's release point:
// 45 degrees and flatter first, then steeper; 45 degrees when none is.
float ChooseThrowElevation(const Logic::KS::CPlayerPose& pose, Logic::KS::CCombatRayCaster* rays,
                           const CMatVector3& target) {
  // The order is the order of preference, since the first clear arc ends the search.
  static constexpr int32_t kDegrees[] = {45, 37, 29, 21, 13, 5, 53, 61, 69, 77};
  constexpr float kRadiansPerDegree = 0.0174532924f;
  if (rays == nullptr) return 45.0f * kRadiansPerDegree;
  const CMatVector3 release = pose.GetBodyPoint(kThrowRelease, true);
  std::vector<CMatVector3> arc;
  for (int32_t degrees : kDegrees) {
    const float elevation = static_cast<float>(degrees) * kRadiansPerDegree;
    // BuildThrowArc has to come first because IsArcClear tests the points it wrote. An elevation
    // that yields no arc is passed over just like a blocked one.
    if (Logic::KS::CCombatRayCaster::BuildThrowArc(arc, release, target, elevation) && rays->IsArcClear(arc))
      return elevation;
  }
  return 45.0f * kRadiansPerDegree;
}

// A plane through three points, turned to face the inside point.
CMatPlane FacingPlane(const CMatVector3& a, const CMatVector3& b, const CMatVector3& c, const CMatVector3& inside) {
  CMatPlane plane;
  plane.FromPoints(a, b, c);
  // Negating both the normal and the distance keeps the same plane but swaps its sides. Afterwards
  // the inside point has a distance of zero or more, which is what SphereOutside expects.
  if (plane.DistanceTo(inside) < 0.0f) plane = CMatPlane(plane.normal * -1.0f, -plane.d);
  return plane;
}

// True only when the whole sphere lies behind at least one plane. With a radius of 10, a centre at
// -12 is outside, while one at -7 still reaches in and counts as touched.
bool SphereOutside(const CMatPlane* planes, int count, const CMatVector3& centre, float radius) {
  for (int i = 0; i < count; ++i) {
    if (planes[i].DistanceTo(centre) < -radius) return true;
  }
  return false;
}

}  // namespace

CMatVector3 ScreenToWorldPoint(const CDspViewMatrices& view, float x, float y, float depth) {
  // Pixels become clip coordinates from -1 to 1, with y turned over because screen rows grow
  // downwards. With a pixel scale of 0.0025, x = 400 gives 0 and x = 800 gives 1. SelectByBox
  // passes depth 0 for the near and 1 for the far end.
  const CMatVector4 clip(x * view.PixelScaleX - 1.0f, 1.0f - y * view.PixelScaleY, depth, 1.0f);
  const CMatVector4 world = TransformVector4ByMatrix4(clip, view.InverseViewProjection);
  // Undoes the perspective divide; a w of zero is replaced by 1 so that the division stays
  // defined.
  const float w = world.w != 0.0f ? world.w : 1.0f;
  return CMatVector3(world.x / w, world.y / w, world.z / w);
}

CSelectionMarkerSet::CSelectionMarkerSet(const SelectionMarkerFactory& make) {
  // The three slots are made from marker kinds 0, 1 and 3, so slot number and kind differ for the
  // last. Slot 0 marks selected characters, slot 1 planned destinations and slot 2 ordered ones.
  // Without a factory the slots are null, which is why users of a set test each marker.
  static constexpr int32_t kKinds[3] = {0, 1, 3};
  for (size_t i = 0; i < 3; ++i) {
    m_markers[i] = make ? make(kKinds[i]) : nullptr;
    if (m_markers[i] != nullptr) m_markers[i]->Hide();
  }
}

void CPlayerControl::AddListener(CPlayerControlListener* listener) {
  // A listener added twice would hear each event twice, so duplicates are ignored along with null.
  // The list does not own its listeners; they have to be removed before they are destroyed.
  if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) return;
  m_listeners.push_back(listener);
}

void CPlayerControl::RemoveListener(CPlayerControlListener* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

CPlayerControlMouse::CPlayerControlMouse(Links links)
    : m_links(std::move(links)), m_curve(std::make_unique<CPlayerCurvePreview>(3, false)),
      m_arrow(std::make_unique<CPlayerArrowPreview>(60, false)) {
  // Squads reads m_links, so this can only run once the initialiser list has moved the links in.
  if (Squads() != nullptr) m_squad = Squads()->GetSquadByOrder(0);
}

CPlayerControlMouse::~CPlayerControlMouse() = default;

// An explicitly linked manager takes precedence over the one of the level's controls. With neither
// there is none, so callers have to allow for null.
Logic::KS::CPlayerSquadManager* CPlayerControlMouse::Squads() const {
  if (m_links.squads != nullptr) return m_links.squads;
  const PlayerControlLevel level = Level();
  return level.controls != nullptr ? &level.controls->GetSquadManager() : nullptr;
}

void CPlayerControlMouse::CreateSelectionMarkers(const SelectionMarkerFactory& make) {
  for (auto& set : m_markers) set = std::make_unique<CSelectionMarkerSet>(make);
}

void CPlayerControlMouse::SetPreviewColour(uint32_t packed) { m_previewColour.FromPacked(packed); }

void CPlayerControlMouse::SetCursor(int32_t shape) {
  if (m_links.cursor != nullptr) m_links.cursor->SetShape(shape);
}

bool CPlayerControlMouse::IsAble(const Logic::KS::CPlayerControlQueue* control) const {
  return control != nullptr && control->GetPlayer().CanAct();
}

void CPlayerControlMouse::ResetForLevel() {
  // The group pointers are dropped without being shown again, unlike in UpdateHiddenGroups, so
  // this is no way to bring hidden groups back within a level.
  m_hiddenGroups.clear();
  m_hasTarget = false;
  m_targetActor = nullptr;
  m_selected = nullptr;
  m_voice = nullptr;
  m_squadIndex = 0;
  m_squad = Squads() != nullptr ? Squads()->GetSquadByOrder(0) : nullptr;
  for (auto& set : m_markers) {
    if (set == nullptr) continue;
    for (int32_t i = 0; i < 3; ++i) {
      if (CSelectionMarker* marker = set->Get(i)) marker->Hide();
    }
  }
}

// Has to follow a change of m_selected, because PlayVoiceEvent speaks with m_voice. The voice is
// cleared first, so no selection, no audio or a voice type of -1 leaves the player silent instead
// of keeping the previous voice.
void CPlayerControlMouse::RefreshVoice() {
  m_voice = nullptr;
  if (m_selected == nullptr || m_links.audio == nullptr) return;
  const int32_t voiceId = m_selected->GetPlayer().GetWorldCharacter().GetDefinition().voiceType;
  if (voiceId == -1) return;
  m_links.audio->GetVoice(voiceId);
  m_voice = m_links.audio->FindVoice(voiceId);
}

// Gives the portrait expression for a voice event and whether the event may cut off running
// speech. Events 0 and 8, the selected and acknowledged lines used here, may not, so quick clicks
// do not chop up a sentence. Numbers without a case, such as 7, get expression 6 and may
// interrupt.
CPlayerControlMouse::Expression CPlayerControlMouse::ExpressionOfEvent(int32_t event) {
  switch (event) {
    case 0: return {6, false};
    case 1: return {8, true};
    case 2:
    case 3:
    case 4:
    case 5: return {9, false};
    case 6: return {8, true};
    case 8: return {6, false};
    case 9: return {8, true};
    case 11:
    case 12:
    case 14: return {7, true};
    case 13:
    case 15:
    case 16: return {8, true};
    default: return {6, true};
  }
}

void CPlayerControlMouse::PlayVoiceEvent(int32_t event) {
  if (m_voice == nullptr || !IsAble(m_selected)) return;
  const Expression row = ExpressionOfEvent(event);
  if (!row.mayInterrupt && m_voice->IsSpeaking()) return;
  const float length = m_voice->Play(event, true, -1);
  // Listeners get the length that Play returned, so the portrait can match the line. They must not
  // add or remove listeners from this call, as that would disturb the list being walked.
  for (CPlayerControlListener* listener : m_listeners) listener->OnPortraitExpression(row.expression, length);
}

bool CPlayerControlMouse::SelectPlayer(int32_t index, bool add, bool focusCamera) {
  // A target kind asked for earlier belongs to the previous situation, so choosing a player falls
  // back to automatic targeting.
  if (m_hasTarget) {
    m_requestedKind = TargetKind::kAuto;
    m_target.kind = TargetKind::kAuto;
  }
  if (m_squad == nullptr || index < 0 || index >= m_squad->GetMemberCount()) return false;
  Logic::KS::CPlayerControlQueue* member = m_squad->GetMember(index);
  Logic::KS::CPlayerControlList& selection = m_squad->GetSelection();
  const bool selected = selection.ContainsCharacter(member->GetPlayer());
  // Without add, a member who is already the only one selected, or who cannot act, skips this
  // branch. That makes a number key work in two steps: the first press selects the member, the
  // next one moves the camera there.
  if ((IsAble(member) && (!selected || selection.GetControls().size() > 1)) || add) {
    // Plan mode works with a single character, so adding replaces the selection there instead of
    // toggling the member.
    if (m_planMode == 0 && add) {
      m_squad->ToggleSelected(member);
    } else {
      selection.Clear();
      m_squad->AddToSelection(member);
      m_selected = member;
      RefreshVoice();
      PlayVoiceEvent(kVoiceSelected);
    }
    m_selectionChanged = 1;
    return true;
  }
  if (focusCamera) {
    if (m_links.focusCamera)
      m_links.focusCamera(member->GetPlayer().GetPosition(), member->GetPlayer().GetWorldCharacter().GetName());
    // Only m_selected changes here, not the selection list. Outside plan mode the next Update
    // derives m_selected from that list again.
    m_selected = member;
    RefreshVoice();
  }
  return false;
}

Logic::KS::CPlayerSquad* CPlayerControlMouse::SelectNextSquad() {
  const int32_t count = Squads() != nullptr ? Squads()->GetSquadCount() : 0;
  if (count == 0) return nullptr;
  // Wraps at the end: with three squads, index 2 goes to 0. The index has to move together with
  // m_squad, because Update fetches the squad by index each frame.
  m_squadIndex = m_squadIndex + 1 >= count ? 0 : m_squadIndex + 1;
  m_squad = Squads()->GetSquadByOrder(m_squadIndex);
  return m_squad;
}

Logic::KS::CPlayerSquad* CPlayerControlMouse::SelectPreviousSquad() {
  const int32_t count = Squads() != nullptr ? Squads()->GetSquadCount() : 0;
  if (count == 0) return nullptr;
  // The opposite wrap: index 0 goes to the last squad, 2 when there are three.
  m_squadIndex = m_squadIndex - 1 < 0 ? count - 1 : m_squadIndex - 1;
  m_squad = Squads()->GetSquadByOrder(m_squadIndex);
  return m_squad;
}

void CPlayerControlMouse::ClearSelection() {
  if (m_squad != nullptr) m_squad->GetSelection().Clear();
  m_selected = nullptr;
}

// Casts a ray from the camera and returns the id of the character it meets, or -1. Only an active
// character counts, neither downed nor dead, whose side is friendly to side 0. Anything else the
// ray hits first, such as a shape of another group, also gives -1.
int32_t CPlayerControlMouse::PickCharacter(const CMatVector3& origin, const CMatVector3& direction) const {
  CPskMain* physics = CPskMain::Instance;
  const PlayerControlLevel level = Level();
  if (physics == nullptr || level.combat == nullptr) return -1;
  const CPskRayHit hit = physics->Raycast(origin, direction, kPickMask, kPickRange, false);
  if (!hit.m_hit || hit.m_shapeGroup != kCharacterGroup || hit.m_actor == nullptr) return -1;
  // The low 24 bits of the actor's user value are the id, so a value of 0x0100002A gives 0x2A,
  // which is 42.
  const auto id = static_cast<int32_t>(static_cast<uint32_t>(hit.m_actor->m_userValue) & kOwnerIdMask);
  const Logic::KS::CPlayer* character = level.combat->GetPlayerById(id);
  if (character == nullptr || !character->IsActive()) return -1;
  const Logic::KS::CWorldCharacter& world = character->GetWorldCharacter();
  if ((world.GetFlags() & (Logic::KS::CWorldCharacter::kFlagDowned | Logic::KS::CWorldCharacter::kFlagDead)) != 0)
    return -1;
  if (Logic::KS::GetSideRelation(0, world.GetSide()) != Logic::KS::kRelationFriendly) return -1;
  return id;
}

// Follows the left button over several frames and returns true in the frame that completes a
// click. Holding it longer than kDragSeconds outside plan mode opens a selection box instead,
// which is applied on release.
bool CPlayerControlMouse::HandleLeftButton(const int32_t* input, float timeStep, const CDspViewMatrices& view,
                                           bool planMode, bool shift) {
  const auto x = static_cast<float>(input[In::kCursorX]);
  const auto y = static_cast<float>(input[In::kCursorY]);
  const int32_t left = input[In::kLeftButton];
  bool click = false;
  if (left > 0) {
    m_leftHold += timeStep;
    if (left == 1) {
      m_dragStart[0] = x;
      m_dragStart[1] = y;
    }
    if (!planMode && m_leftHold > kDragSeconds) m_dragBox = 1;
  } else if (m_leftHold > 0.0001f) {
    const float width = m_dragRect[2] - m_dragRect[0];
    const float height = m_dragRect[3] - m_dragRect[1];
    // A long hold still counts as a click when its box stayed too narrow or too low, so a slow
    // click is not lost. For a short press the hold time decides alone, as the rectangle may then
    // be left over from an earlier drag.
    click = planMode || m_leftHold < kDragSeconds || width < kMinimumBox || height < kMinimumBox;
    if (!click && m_dragBox != 0) SelectByBox(view, shift);
    m_dragBox = 0;
    m_leftHold = 0.0f;
  }
  if (m_dragBox != 0) {
    // Sorting the corners lets the box be drawn in any direction: a start at (300, 200) and a
    // cursor at (100, 250) give left 100, top 200, right 300 and bottom 250. SelectByBox relies on
    // this order.
    m_dragRect = {std::min(m_dragStart[0], x), std::min(m_dragStart[1], y), std::max(m_dragStart[0], x),
                  std::max(m_dragStart[1], y)};
    SetCursor(PlayerCursor::kBoxSelection);
  }
  return click;
}

void CPlayerControlMouse::ClickCharacter(int32_t id, bool shift) {
  const PlayerControlLevel level = Level();
  Logic::KS::CPlayerControlQueue* control = level.controls != nullptr ? level.controls->GetControl(id) : nullptr;
  if (control == nullptr || m_squad == nullptr) return;
  Logic::KS::CPlayerControlList& selection = m_squad->GetSelection();
  if (m_planMode != 0) {
    // In plan mode only the one selected character takes orders.
    if (selection.ContainsCharacter(control->GetPlayer())) {
      selection.Remove(control);
      selection.Add(control, true);
    } else {
      selection.Clear();
      selection.Add(control, false);
    }
  } else if (shift) {
    // With shift only members of the current squad are toggled; the selection does not reach
    // across squads.
    if (m_squad->IsMember(control)) m_squad->ToggleSelected(control);
  } else if (m_squad->IsMember(control)) {
    selection.Clear();
    m_squad->AddToSelection(control);
  } else if (Logic::KS::CPlayerSquad* squad = Squads()->FindSquadOfPlayer(control->GetPlayer())) {
    m_squad = squad;
    // The index must follow the squad, or the next Update would fetch the former squad again by
    // its old index.
    m_squadIndex = Squads()->GetSquadOrder(squad);
    squad->GetSelection().Clear();
    squad->AddToSelection(control);
  }
  m_selected = control;
  RefreshVoice();
  PlayVoiceEvent(kVoiceSelected);
  m_selectionChanged = 1;
}

// Builds a volume in the world from the box's corners, near and far, and toggles each member who
// can act and touches it. It has four sides and a near plane but no far plane, so distance alone
// excludes nobody.
void CPlayerControlMouse::SelectByBox(const CDspViewMatrices& view, bool shift) {
  if (m_squad == nullptr) return;
  const float corners[4][2] = {{m_dragRect[0], m_dragRect[1]},
                               {m_dragRect[2], m_dragRect[1]},
                               {m_dragRect[2], m_dragRect[3]},
                               {m_dragRect[0], m_dragRect[3]}};
  CMatVector3 nearPoints[4];
  CMatVector3 farPoints[4];
  CMatVector3 centre;
  for (int i = 0; i < 4; ++i) {
    nearPoints[i] = ScreenToWorldPoint(view, corners[i][0], corners[i][1], 0.0f);
    farPoints[i] = ScreenToWorldPoint(view, corners[i][0], corners[i][1], 1.0f);
    // Each of the eight corner points adds an eighth, so the centre is their average. It lies
    // inside the volume and tells FacingPlane which way to turn each plane.
    centre = centre + (nearPoints[i] + farPoints[i]) * 0.125f;
  }
  CMatPlane sides[4];
  // Each side passes through one corner's near and far points and the next corner's near point;
  // the remainder joins corner 3 back to corner 0.
  for (int i = 0; i < 4; ++i) sides[i] = FacingPlane(nearPoints[i], farPoints[i], nearPoints[(i + 1) % 4], centre);
  const CMatPlane nearPlane = FacingPlane(nearPoints[0], nearPoints[1], nearPoints[2], centre);

  Logic::KS::CPlayerControlList& selection = m_squad->GetSelection();
  // Starting from an empty selection, the toggles below can only add. With shift the old selection
  // stays, so boxing a member who is already selected removes that member.
  if (!shift) selection.Clear();
  for (int32_t m = 0; m < m_squad->GetMemberCount(); ++m) {
    Logic::KS::CPlayerControlQueue* member = m_squad->GetMember(m);
    if (!IsAble(member)) continue;
    const Logic::KS::CPlayerPose pose = member->GetPlayer().MakePose();
    for (int32_t point = 0; point <= 4; ++point) {
      // Point 0 is tested with a smaller sphere than points 1 to 4, so it must come closer to the
      // box to count.
      const float radius = point == 0 ? 3.0f : 10.0f;
      const CMatVector3 at = pose.GetBodyPoint(point, false);
      if (SphereOutside(sides, 4, at, radius) || SphereOutside(&nearPlane, 1, at, radius)) continue;
      m_squad->ToggleSelected(member);
      // One touching point is enough. Without the break, a member touched at two points would be
      // toggled twice and end up unchanged.
      break;
    }
  }
  // The selected character stays if the new selection still holds it; otherwise the front of the
  // selection takes over.
  if (m_selected != nullptr && !selection.ContainsCharacter(m_selected->GetPlayer())) m_selected = nullptr;
  if (m_selected == nullptr) m_selected = AsQueue(selection.Front());
  RefreshVoice();
  PlayVoiceEvent(kVoiceSelected);
  m_selectionChanged = 1;
}

void CPlayerControlMouse::ShowOrderedDestination(const CMatVector3& point) {
  CMatTransform at = kMatIdentityTransform;
  at.position = point;
  for (auto& set : m_markers) {
    CSelectionMarker* marker = set != nullptr ? set->Get(2) : nullptr;
    // The first set whose slot 2 is free takes the destination, and when none is free no marker is
    // shown for it. UpdateSelectionMarkers does not hide slot 2 each frame, so markers of earlier
    // orders stay in use.
    if (marker != nullptr && !marker->IsShown()) {
      marker->Show(at);
      return;
    }
  }
}

// Needs a selected character and a current target, which holds when Update reaches it through
// ActOnTarget. It leaves m_throwElevation and m_throwInReach behind, and the throw order uses both
// in the same frame.
void CPlayerControlMouse::ShowThrowPreview(float timeStep) {
  const Logic::KS::CTacticalPlayer& thrower = m_selected->GetPlayer();
  Logic::KS::CPlayerPose pose = thrower.MakePose();
  pose.LookAt(m_target.point);
  const CMatVector3 hand = pose.GetBodyPoint(kThrowRelease, true);
  Logic::KS::CCombatRayCaster* rays = Level().rays;
  m_throwElevation = ChooseThrowElevation(pose, rays, m_target.point);
  // A working copy, like target below. The arc calculation may adjust these, while
  // m_throwElevation keeps the chosen angle for the order.
  float elevation = m_throwElevation;
  const float strength =
      thrower.GetWorldCharacter().GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedThrowRange, nullptr);
  CMatVector3 target = m_target.point;
  // The strength is applied before the arc is built, so the drawn curve ends where the throw would
  // really come down.
  const bool reaches = Logic::KS::CCombatRayCaster::ComputeThrowArc(strength, hand, target, elevation);
  const bool arc = Logic::KS::CCombatRayCaster::BuildThrowArc(m_throwArc, hand, target, elevation);
  // Pulled in short of the point, or no arc at all: the throw cannot get
  // there with her strength, and no grenade is sent.
  m_throwInReach = arc && target == m_target.point;
  const bool clear = rays == nullptr || rays->IsArcClear(m_throwArc);
  m_curve->SetPoints(m_throwArc);
  m_curve->SetScroll(0.0f);
  // Colour and permission differ: a blocked arc is drawn dim, but only m_throwInReach decides
  // whether the cursor allows the throw and whether a press queues it.
  if (reaches && clear) m_curve->SetColor(m_previewColour, 0.75f);
  else m_curve->SetColor(CMatColor(0.35f, 0.3f, 0.1f), 0.3137255f);
  m_curve->SetVisible(true);
  m_curve->AdvanceScroll(timeStep);
  SetCursor(m_throwInReach ? PlayerCursor::kThrow : PlayerCursor::kImpossible);
}

void CPlayerControlMouse::ActOnMove(const Buttons& right,
                                    const std::vector<Logic::KS::CPlayerControlQueue*>& commanded) {
  if (Squads() == nullptr || commanded.empty()) return;
  // During a drag the place pressed first stays the destination, and the cursor then only points
  // out the direction to face.
  const CMatVector3 moveTarget = right.dragged ? m_rightPress : m_target.point;
  std::vector<Logic::KS::CPlayerControl*> controls(commanded.begin(), commanded.end());
  // Fills m_planned with the destinations, which UpdateSelectionMarkers shows in the same frame
  // even before an order is given.
  const bool possible =
      Squads()->ComputeFormation(controls, moveTarget, m_planned, m_target.throughHidden) && !m_planned.empty();
  if (!possible) {
    m_planned.clear();
    SetCursor(PlayerCursor::kImpossible);
    return;
  }
  const CMatVector3& point = m_target.point;
  // A long press with the target point still exactly where it was gives no direction, so it shows
  // the plain move cursor.
  const bool turned = m_rightPress.x != point.x || m_rightPress.y != point.y || m_rightPress.z != point.z;
  if (right.dragged && commanded.size() == 1 && turned) {
    SetCursor(PlayerCursor::kTurn);
    m_target.kind = TargetKind::kMoveFacing;
    m_arrow->SetColor(m_previewColour, 0.8f);
    m_arrow->BuildTrajectory(Level().rays, m_rightPress, point, 8.0f, 2.0f);
    m_arrow->SetVisible(true);
  } else {
    SetCursor(PlayerCursor::kMove);
  }
  // A move is ordered on release, where other orders go out on the press, because a press may
  // still become a drag that sets the facing.
  if (!right.released) return;
  if (commanded.size() == 1) {
    Logic::KS::CPlayerControlQueue* control = commanded.front();
    const CMatVector3 destination = m_planned.back();
    control->QueueGoto(destination, 0, 1.5f);
    if (right.dragged) {
      // Outside plan mode the turn waits behind the walk.
      if (m_planMode == 0) control->SetAppendMode(true);
      control->QueueRotateTo(point, destination);
      if (m_planMode == 0) control->SetAppendMode(false);
    }
    if (m_planMode == 0) ShowOrderedDestination(Raised(destination, 1.0f));
  } else {
    // Several characters are sent as a group. No facing is queued for them, even after a drag.
    Squads()->CreateFormationGroup(m_squad->GetSelection(), m_rightPress, m_target.throughHidden);
    if (m_planMode == 0) {
      for (const CMatVector3& destination : m_planned) ShowOrderedDestination(Raised(destination, 1.0f));
    }
  }
  PlayVoiceEvent(kVoiceAcknowledged);
}

// Sets the cursor for the target kind every frame, but queues an order only in the frame of the
// right press; moves are left to ActOnMove. The spoken acknowledgement comes once at the end,
// however many characters received the order.
void CPlayerControlMouse::ActOnTarget(const Buttons& right, float timeStep,
                                      const std::vector<Logic::KS::CPlayerControlQueue*>& commanded, bool /*picked*/) {
  Logic::KS::CPlayerControlQueue* selected = m_selected;
  const CPlayerTarget& t = m_target;
  const bool press = right.pressed;
  bool queued = false;
  switch (t.kind) {
    case TargetKind::kAttack:
      SetCursor(PlayerCursor::kAttack);
      if (!press) break;
      if (t.characterId != -1) {
        for (Logic::KS::CPlayerControlQueue* control : commanded) {
          // In plan mode one attack is queued per click, otherwise a repeated one. An attack on a
          // character goes to everyone commanded, while an attack on a point below goes to the
          // selected character alone.
          if (m_planMode != 0) control->QueueAttackPlayer(t.characterId, t.bodyPart);
          else control->QueueAttackRepeated(t.characterId, t.bodyPart);
        }
      } else {
        const CMatVector3 from = selected->GetPlayer().GetPosition();
        const float dx = t.point.x - from.x;
        const float dz = t.point.z - from.z;
        // Only the horizontal distance counts, compared as squares to save the root. With dx 6 and
        // dz 8 the sum is 100, which is not above 100, so nothing is queued at exactly ten units.
        if (dx * dx + dz * dz > kAttackMinimumDistance * kAttackMinimumDistance) selected->QueueAttack(t.point);
      }
      queued = true;
      break;
    case TargetKind::kMelee:
      SetCursor(PlayerCursor::kAttack);
      if (!press) break;
      if (t.characterId != -1) selected->QueueMeleeAttack(t.characterId, 1);
      if (t.vehicleId != -1) selected->QueueMeleeAttack(t.vehicleId, 2);
      queued = true;
      break;
    case TargetKind::kPlantExplosivesTimed:
    case TargetKind::kPlantExplosivesRemote:
      SetCursor(PlayerCursor::kPlantExplosives);
      if (press) {
        selected->QueuePlantExplosives(t.objectId, t.kind == TargetKind::kPlantExplosivesTimed ? 1 : 2);
        queued = true;
      }
      break;
    case TargetKind::kPlantMine: {
      const auto* body = dynamic_cast<const Logic::KS::CTacticalCharacter*>(&selected->GetPlayer());
      // Reachability is asked of the character's own agent, so a player without one gets the
      // impossible cursor and no order.
      const bool reachable = body != nullptr && body->GetAgent() != nullptr && body->GetAgent()->CanReach(t.point);
      SetCursor(reachable ? PlayerCursor::kPlantMine : PlayerCursor::kImpossible);
      if (press && reachable) {
        selected->QueuePlantMine(t.point);
        queued = true;
      }
      break;
    }
    case TargetKind::kThrowFirst:
    case TargetKind::kThrowFirst + 1:
    case TargetKind::kThrowFirst + 2:
    case TargetKind::kThrowLast:
      ShowThrowPreview(timeStep);
      if (press && m_throwInReach) {
        selected->QueueThrowGrenade(selected->PredictFinalPose().GetPosition(), t.point, m_throwElevation);
        queued = true;
      }
      break;
    case TargetKind::kMove: ActOnMove(right, commanded); break;
    case TargetKind::kDisarm:
      SetCursor(PlayerCursor::kDisarm);
      if (press) {
        selected->QueueDisarm(t.objectId);
        queued = true;
      }
      break;
    case TargetKind::kContainer:
      SetCursor(PlayerCursor::kContainer);
      if (press) {
        selected->QueueAccessContainer(t.objectId);
        queued = true;
      }
      break;
    case TargetKind::kTrade:
      SetCursor(PlayerCursor::kTrade);
      if (press && t.characterId != -1) {
        selected->QueueTrade(t.characterId);
        queued = true;
      }
      break;
    case TargetKind::kHeal:
      SetCursor(PlayerCursor::kHeal);
      if (press && t.characterId != -1) {
        selected->QueueHeal(t.characterId);
        queued = true;
      }
      break;
    case TargetKind::kRepair:
      SetCursor(PlayerCursor::kRepair);
      if (press && t.characterId != -1) {
        selected->QueueRepair(t.characterId);
        queued = true;
      }
      break;
    case TargetKind::kDoor: {
      SetCursor(PlayerCursor::kDoor);
      const PlayerControlLevel level = Level();
      const Logic::KS::CCombatItem* door =
          level.combat != nullptr ? level.combat->GetCombatItemById(t.objectId) : nullptr;
      if (press && door != nullptr) {
        // A closed door gets action 0 and a door in any other state action 1.
        selected->QueueHandleDoor(t.objectId, door->GetState() == kDoorClosed ? 0 : 1);
        queued = true;
      }
      break;
    }
    case TargetKind::kDoorKey:
    case TargetKind::kDoorCrowbar:
    case TargetKind::kDoorLockPick:
      SetCursor(PlayerCursor::kDoor);
      if (press) {
        // The tools continue the action numbers after 0 and 1: the key gives 2, and the others 2
        // plus their distance from kDoorKey. The order of these kinds in TargetKind therefore
        // decides the action.
        selected->QueueHandleDoor(t.objectId, static_cast<int32_t>(t.kind - TargetKind::kDoorKey) + 2);
        queued = true;
      }
      break;
    case TargetKind::kLadder:
      SetCursor(PlayerCursor::kLadder);
      if (press) {
        selected->QueueUseLadder(t.objectId);
        queued = true;
      }
      break;
    case TargetKind::kTalk:
      SetCursor(PlayerCursor::kTalk);
      if (press && t.characterId != -1) {
        selected->QueueCommunicate(t.characterId);
        queued = true;
      }
      break;
    default: break;
  }
  if (queued) PlayVoiceEvent(kVoiceAcknowledged);
}

bool CPlayerControlMouse::Update(const int32_t* input, float timeStep, const CDspViewMatrices& view,
                                 bool pointerOverWorld, bool inputEnabled) {
  // Previews are hidden at the start and shown again only by this frame's target, so none lingers
  // once the cursor moves elsewhere.
  m_curve->SetVisible(false);
  m_arrow->SetVisible(false);
  m_squad = Squads() != nullptr ? Squads()->GetSquadByOrder(m_squadIndex) : nullptr;
  m_planned.clear();
  bool changed = false;
  const bool planMode = m_planMode != 0;

  if (inputEnabled && input[In::kEscape] == -1) ClearSelection();
  if (!planMode) {
    // Outside plan mode the selected character follows the first able one of the selection, so
    // someone who can no longer act is replaced without a click. In plan mode the choice stays as
    // it was set.
    m_selected = m_squad != nullptr ? AsQueue(m_squad->GetSelection().FirstAble()) : nullptr;
    RefreshVoice();
  }
  const bool shift = input[In::kLeftShift] > 0 || input[In::kRightShift] > 0;

  bool numberKey = false;
  if (inputEnabled) {
    // Keys 1 to 6 stand at the same numbers in the input and select members 0 to 5. The lowest
    // newly pressed one wins, and the mouse is ignored for that frame.
    for (int32_t key = 1; key <= 6; ++key) {
      if (input[key] != 1) continue;
      SelectPlayer(key - 1, shift, true);
      numberKey = true;
      break;
    }
  }

  if (!numberKey && pointerOverWorld && inputEnabled) {
    const auto x = static_cast<float>(input[In::kCursorX]);
    const auto y = static_cast<float>(input[In::kCursorY]);
    const CMatVector3 origin = view.Camera.position;
    const CMatVector3 direction = view.ScreenToWorldDirection(x, y).GetNormalized();
    // Has to run before the box test below, since it both opens and closes the box. While a box is
    // open there is no picking, targeting or ordering.
    const bool click = HandleLeftButton(input, timeStep, view, planMode, shift);
    if (m_dragBox == 0) {
      const int32_t picked = PickCharacter(origin, direction);
      if (picked != -1) SetCursor(PlayerCursor::kOwnCharacter);
      if (click && picked != -1) {
        ClickCharacter(picked, shift);
        changed = true;
      }
      if (IsAble(m_selected)) {
        const Logic::KS::CPlayer* acting = &m_selected->GetPlayer();
        // A requested target kind belongs to the character it was asked for, so it lapses when
        // another one becomes the acting player.
        if (m_hasTarget && m_targetActor != acting) m_requestedKind = TargetKind::kAuto;
        CPlayerTargetQuery query;
        query.origin = origin;
        query.direction = direction;
        query.acting = acting;
        query.hiddenGroups = &m_hiddenGroups;
        query.seeThroughHidden = m_groupHiding != 0;
        query.requestedKind = m_requestedKind;
        m_target = m_links.targets ? m_links.targets(query) : CPlayerTarget{};
        m_hasTarget = true;
        m_targetActor = acting;

        Buttons right;
        const int32_t button = input[In::kRightButton];
        if (button == 1) {
          right.pressed = true;
          m_rightHold = 0.0f;
          // Keeps the place where the press began. ActOnMove uses it as the destination of a drag,
          // so it must be set before ActOnTarget runs.
          m_rightPress = m_target.point;
        }
        if (button > 0) {
          m_rightHold += timeStep;
          right.dragged = m_rightHold > kRightDragSeconds;
        } else if (button == -1) {
          right.released = true;
          // The hold time is reset on the next press, not here, so the release frame still knows
          // that it ends a drag.
          right.dragged = m_rightHold > kRightDragSeconds;
        }
        std::vector<Logic::KS::CPlayerControlQueue*> commanded;
        if (planMode) {
          commanded.push_back(m_selected);
        } else if (m_squad != nullptr) {
          std::vector<Logic::KS::CPlayerControl*> able;
          m_squad->GetSelection().CollectAble(able);
          for (Logic::KS::CPlayerControl* control : able) {
            if (Logic::KS::CPlayerControlQueue* queue = AsQueue(control)) commanded.push_back(queue);
          }
        }
        if (!m_target.valid) {
          // Over an own character the cursor set above stays, even when there is no valid target.
          if (picked == -1) SetCursor(PlayerCursor::kNothing);
        } else {
          // Copied before the call because ActOnMove may change the kind from kMove to
          // kMoveFacing, and the test below needs the kind as it was targeted.
          const uint32_t kind = m_target.kind;
          ActOnTarget(right, timeStep, commanded, picked != -1);
          // A single order takes the selected character out of the formation group. Moves of
          // several are left out because ActOnMove forms a group for them on release.
          if (right.pressed && (commanded.size() == 1 || kind != TargetKind::kMove) && Squads() != nullptr)
            Squads()->LeaveGroup(m_selected);
        }
        // The requested kind lasts through press and hold and ends with the release, so it serves
        // for one order.
        if (right.released) m_requestedKind = TargetKind::kAuto;
      }
    }
  }

  // Set by SelectPlayer, ClickCharacter and SelectByBox, and cleared here, so each change is
  // reported to the caller once.
  if (m_selectionChanged != 0) {
    m_selectionChanged = 0;
    changed = true;
  }
  return changed;
}

void CPlayerControlMouse::UpdateSelectionMarkers(float timeStep, float time) {
  for (auto& set : m_markers) {
    if (set == nullptr) continue;
    // Slots 0 and 1 are dealt out afresh each frame. Hiding them first is what makes the search
    // for a free marker below work. Slot 2 is left alone so that ordered destinations can last
    // over several frames.
    for (int32_t i = 0; i < 2; ++i) {
      if (CSelectionMarker* marker = set->Get(i)) marker->Hide();
    }
  }
  if (m_squad != nullptr) {
    for (Logic::KS::CPlayerControl* control : m_squad->GetSelection().GetControls()) {
      CMatTransform at = kMatIdentityTransform;
      at.position = Raised(control->GetBody().GetPosition(), 1.0f);
      for (auto& set : m_markers) {
        CSelectionMarker* marker = set != nullptr ? set->Get(0) : nullptr;
        // Each selected character takes the first set whose slot 0 is still free; when the sets
        // run out, the rest go unmarked.
        if (marker != nullptr && !marker->IsShown()) {
          marker->Show(at);
          break;
        }
      }
    }
  }
  // Planned destinations use the set of the same index, so those beyond the number of sets are not
  // shown.
  for (size_t i = 0; i < m_planned.size() && i < m_markers.size(); ++i) {
    CSelectionMarker* marker = m_markers[i] != nullptr ? m_markers[i]->Get(1) : nullptr;
    if (marker == nullptr) continue;
    CMatTransform at = kMatIdentityTransform;
    at.position = m_planned[i];
    marker->Show(at);
  }
  for (auto& set : m_markers) {
    if (set == nullptr) continue;
    for (int32_t i = 0; i < 3; ++i) {
      CSelectionMarker* marker = set->Get(i);
      if (marker != nullptr && marker->IsShown()) marker->Advance(timeStep, time);
    }
  }
}

void CPlayerControlMouse::UpdateHiddenGroups(const Visual::CGroups* groups,
                                             const std::vector<std::string>& groupNames) {
  // The previous groups are shown again before the new ones are gathered, so a group that dropped
  // out of the names does not stay hidden. With hiding switched off, or without groups, the work
  // ends after this step. The stored pointers must still be valid here, so ResetForLevel has to
  // run before the groups of a level go away.
  for (Visual::CGroup* group : m_hiddenGroups) group->SetHidden(false);
  m_hiddenGroups.clear();
  if (m_groupHiding == 0 || groups == nullptr) return;
  groups->CollectByName(groupNames, m_hiddenGroups);
  for (Visual::CGroup* group : m_hiddenGroups) group->SetHidden(true);
}

// Adds only what is visible at the moment, as pointers this object still owns. They should not be
// kept past the frame, since CreateSelectionMarkers replaces the markers.
void CPlayerControlMouse::CollectPreviews(std::vector<CWorldViewItem*>& items) const {
  if (m_curve->IsVisible()) items.push_back(m_curve.get());
  if (m_arrow->IsVisible()) items.push_back(m_arrow.get());
  for (const auto& set : m_markers) {
    if (set == nullptr) continue;
    for (int32_t i = 0; i < 3; ++i) {
      CSelectionMarker* marker = set->Get(i);
      if (marker != nullptr && marker->IsShown()) items.push_back(marker);
    }
  }
}

// Writes the control state as report lines: the target point, the hidden groups, a visible throw
// arc with its point count, reach flag and fourth colour component, and the queue length of each
// local character. The queues come from the level passed in and are left out when it has no
// controls.
void ReportPlayerControl(const CPlayerControlMouse& mouse, const PlayerControlLevel& level,
                         CBaseStateReport::CLines& lines) {
  if (mouse.HasTarget()) {
    const CMatVector3& point = mouse.GetTarget().point;
    lines.Add("cursor_point", point.x, point.y, point.z);
  }
  for (const Visual::CGroup* group : mouse.GetHiddenGroups()) lines.Add("hidden_group", group->GetName());
  const CPlayerCurvePreview& curve = mouse.GetCurvePreview();
  if (curve.IsVisible())
    lines.Add("throw_arc", mouse.GetThrowArc().size(), mouse.IsThrowInReach() ? 1 : 0, curve.GetColor()[3]);
  if (level.controls == nullptr) return;
  for (const Logic::KS::CPlayerControlQueue* queue : level.controls->GetLocalControls()) {
    if (queue == nullptr) continue;
    lines.Add("queued", queue->GetBody().GetWorldCharacter().GetId(), queue->GetQueue().size());
  }
}

}  // namespace Game::KS
