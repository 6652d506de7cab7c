/*
 * Turns the squad members' command plans into on-screen icon stacks and in-world previews by
 * replaying the plans on predicted poses. When marked, Rebuild walks the plans and opens a new
 * stack where a command moves the character. Update then walks the plans again, anchors the stacks
 * at screen points and fills the preview pools. The two walks are linked only by the order of
 * m_stacks, so they must split plans by the same rule. Pooled previews are released first, taken
 * again by the Add methods and handed out as raw pointers by Collect.
 */
#include "client/interface/command_stack.h"

#include <algorithm>
#include <cmath>

#include "client/interface/command_line.h"
#include "client/interface/desktop.h"
#include "client/interface/wide_format.h"
#include "code_shared/navigation/path.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "presentation/plan_preview.h"
#include "presentation/player_control_mouse.h"
#include "presentation/target_kind.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_character.h"

namespace command_stack {

using Logic::KS::CPlayerCommand;
namespace Kind = Logic::KS::CommandKind;

// Single-precision machine epsilon: a shift of this length or less counts as standing still, so
// rounding noise opens no new stack.
constexpr float kMoveEpsilon = 1.1920929e-7f;
constexpr int32_t kEyePoint = 0;
// Origin of the clear-line tests in CollectAimPoints. The aiming lines themselves are drawn from
// kMuzzlePoint, so the tested line and the drawn one start at different body points.
constexpr int32_t kAimFromPoint = 3;
constexpr int32_t kMuzzlePoint = 6;
constexpr int32_t kThrowHand = 11;
constexpr int32_t kQueryShots = 3;
constexpr uint8_t kOtherCellAlpha = 130;
// Used for throws that fall short and also for those whose arc is blocked.
const CMatColor kUnreachableThrow{0.35f, 0.30f, 0.10f};

// Pool numbers for CountInUse. Callers outside this file pass plain integers, so the order has to
// stay in step with the one given in the header.
enum : int32_t { kPaths = 0, kCurves, kAimings, kSights, kArrows };

// Maps 0..255 channels to 0..1, so 51 becomes 0.2. Alpha is dropped; the previews set their
// opacity separately.
CMatColor ColorOf(CUIColor color) {
  return CMatColor(static_cast<float>(color.R()) / 255.0f, static_cast<float>(color.G()) / 255.0f,
                   static_cast<float>(color.B()) / 255.0f);
}

CMatColor Scaled(const CMatColor& color, float factor) {
  return CMatColor(color.r * factor, color.g * factor, color.b * factor);
}

bool Moved(const CMatVector3& before, const CMatVector3& after) { return (after - before).Length() > kMoveEpsilon; }

// Kinds after which the character faces somewhere else.
bool IsTurningKind(int32_t kind) {
  // The first test is a numeric range, so it depends on the order of the kind values: a kind
  // inserted between kGoto and kAttackRepeated would count as turning too.
  return (kind >= Kind::kGoto && kind <= Kind::kAttackRepeated) || kind == Kind::kThrowGrenade ||
         kind == Kind::kMeleeAttack || kind == Kind::kPlantExplosives || kind == Kind::kPlantMine ||
         kind == Kind::kDie || kind == Kind::kBeg;
}

// An empty range gives false, which is how the last command of a plan is found to have no turn
// after it.
bool HasTurningCommand(std::vector<CPlayerCommand>::const_iterator first,
                       std::vector<CPlayerCommand>::const_iterator last) {
  return std::any_of(first, last, [](const CPlayerCommand& command) { return IsTurningKind(command.GetKind()); });
}

// The target's points of the zone that the attacker can hit from its
// shoulder: each must be in a clear line from there.
std::vector<CMatVector3> CollectAimPoints(const Logic::KS::CPlayerPose& attacker, const Logic::KS::CPlayerPose& target,
                                          int32_t zone, Logic::KS::CCombatRayCaster* rays) {
  std::vector<CMatVector3> points;
  const CMatVector3 from = attacker.GetBodyPoint(kAimFromPoint, true);
  for (const CMatVector3& point : target.GetHitZonePoints(zone)) {
    // Without a ray caster no point can be ruled out, so the whole zone is returned. Otherwise
    // both character ids go into the query along with the two end points.
    if (rays == nullptr || rays->IsLineClearToTarget(kQueryShots, attacker.GetCharacterId(),
                                                     Logic::KS::CCombatRayCaster::kOwnerKindCharacter, from, point,
                                                     target.GetCharacterId()))
      points.push_back(point);
  }
  return points;
}

// Hands out the first free entry and calls make only when the pool has to grow. Growing may
// reallocate the vector, so the returned reference must not be used after another TakeEntry on the
// same pool. The preview objects live on the heap and keep their addresses.
template <typename Entry, typename Make>
Entry& TakeEntry(std::vector<Entry>& pool, Make make) {
  for (Entry& entry : pool) {
    if (!entry.inUse) {
      entry.inUse = true;
      return entry;
    }
  }
  pool.emplace_back();
  pool.back().preview = make();
  pool.back().inUse = true;
  return pool.back();
}

// Releases entries without destroying them, so their previews and buffers can be reused by the
// next TakeEntry.
template <typename Entry>
void Free(std::vector<Entry>& pool) {
  for (Entry& entry : pool) {
    entry.inUse = false;
    entry.preview->SetVisible(false);
  }
}

// Appends raw pointers while the pool keeps ownership, so the list must not outlive the pool.
template <typename Entry>
void CollectUsed(const std::vector<Entry>& pool, std::vector<Game::CWorldViewItem*>& items) {
  for (const Entry& entry : pool) {
    if (entry.inUse) items.push_back(entry.preview.get());
  }
}

template <typename Entry>
int32_t Used(const std::vector<Entry>& pool) {
  return static_cast<int32_t>(std::count_if(pool.begin(), pool.end(), [](const Entry& e) { return e.inUse; }));
}

}  // namespace command_stack

namespace cst = command_stack;
namespace TK = Game::KS::TargetKind;

namespace Client::Interface {

// Returns a copy with the running command in front only if the player has an action and its kind
// is not kNone. With A running and B, C queued the result is A, B, C; with nothing running it is
// B, C.
std::vector<Logic::KS::CPlayerCommand> CollectPlan(const Logic::KS::CPlayerControlQueue& control) {
  std::vector<Logic::KS::CPlayerCommand> plan(control.GetQueue().begin(), control.GetQueue().end());
  if (control.GetPlayer().HasAction() && control.GetCurrentCommand().GetKind() != cst::Kind::kNone)
    plan.insert(plan.begin(), control.GetCurrentCommand());
  return plan;
}

// Maps the target kind to a command kind and fills in the parameters that AddPreviews and
// PredictPose work from. Cases that lack what they need break out of the switch and end in the
// kNone command at the bottom.
Logic::KS::CPlayerCommand MakeClickCommand(const Game::KS::CPlayerTarget& target,
                                           const Game::KS::CPlayerControlMouse& mouse,
                                           const Logic::KS::CPlayerPose& pose) {
  using Logic::KS::CPlayerCommand;
  const auto make = [](int32_t kind) { return CPlayerCommand(-1, kind); };
  const std::vector<CMatVector3>& planned = mouse.GetPlannedDestinations();
  switch (target.kind) {
    case TK::kAttack: {
      // An id of -1 means no character is targeted, so the shot goes at the point itself.
      if (target.characterId == -1) {
        CPlayerCommand command = make(cst::Kind::kAttack);
        command.SetPointParam(0, target.point);
        return command;
      }
      CPlayerCommand command = make(cst::Kind::kAttackPlayer);
      command.SetIntParam(0, target.characterId);
      // AddPreviews reads this parameter back as the hit zone whose points get aiming lines.
      command.SetIntParam(1, target.bodyPart);
      return command;
    }
    case TK::kPlantExplosivesTimed:
    case TK::kPlantExplosivesRemote: {
      CPlayerCommand command = make(cst::Kind::kPlantExplosives);
      command.SetIntParam(0, target.objectId);
      return command;
    }
    case TK::kPlantMine: {
      CPlayerCommand command = make(cst::Kind::kPlantMine);
      command.SetPointParam(0, target.point);
      return command;
    }
    // The cases are listed one by one, so a throw kind added between kThrowFirst + 2 and
    // kThrowLast would fall to the default and give no command.
    case TK::kThrowFirst:
    case TK::kThrowFirst + 1:
    case TK::kThrowFirst + 2:
    case TK::kThrowLast: {
      CPlayerCommand command = make(cst::Kind::kThrowGrenade);
      // Parameter 0 is where the thrower stands, 1 where the throw goes. The curve preview reads
      // only parameter 1 and takes its start from the predicted pose.
      command.SetPointParam(0, pose.GetPosition());
      command.SetPointParam(1, target.point);
      return command;
    }
    case TK::kMove: {
      // With no planned destination there is nowhere to go: the result is kNone and Update adds no
      // click preview.
      if (planned.empty()) break;
      CPlayerCommand command = make(cst::Kind::kGoto);
      command.SetPointParam(0, planned.back());
      return command;
    }
    case TK::kMoveFacing: {
      if (planned.empty()) break;
      CPlayerCommand command = make(cst::Kind::kRotateTo);
      // The point to face comes first and the destination second; the facing arrow is drawn
      // towards parameter 0.
      command.SetPointParam(0, mouse.GetTargetPosition());
      command.SetPointParam(1, planned.back());
      return command;
    }
    case TK::kUseObject:
    case TK::kContainer:
    case TK::kDisarm:
    case TK::kDoor:
    case TK::kDoorKey:
    case TK::kDoorCrowbar:
    case TK::kDoorLockPick:
    case TK::kLadder: {
      // Stays as it is for kUseObject and kContainer. The door test below is a range, so it relies
      // on the door kinds being numbered consecutively from kDoor to kDoorLockPick.
      int32_t kind = cst::Kind::kAccessContainer;
      if (target.kind == TK::kDisarm) kind = cst::Kind::kDisarm;
      else if (target.kind >= TK::kDoor && target.kind <= TK::kDoorLockPick) kind = cst::Kind::kHandleDoor;
      else if (target.kind == TK::kLadder) kind = cst::Kind::kUseLadder;
      CPlayerCommand command = make(kind);
      command.SetIntParam(0, target.objectId);
      return command;
    }
    // These actions share one command that names only the character, so their previews cannot
    // differ by action.
    case TK::kMelee:
    case TK::kTrade:
    case TK::kHeal:
    case TK::kRepair:
    case TK::kTalk: {
      CPlayerCommand command = make(cst::Kind::kIntercept);
      command.SetIntParam(0, target.characterId);
      return command;
    }
    default: break;
  }
  // Update tests for this kind to tell that the target calls for no command.
  return make(cst::Kind::kNone);
}

// --- previews ------------------------------------------------------------------------------

CPlayerCommandPreviews::CPlayerCommandPreviews(const CMatColor& selected, const CMatColor& other)
    : m_selected(selected), m_other(other) {}

// Defined here because the header only forward-declares the preview classes, and unique_ptr needs
// the complete types to delete them.
CPlayerCommandPreviews::~CPlayerCommandPreviews() = default;

// Has to run before a new round of Add calls. Otherwise the old previews would still be collected
// and the pools would grow with each round.
void CPlayerCommandPreviews::ResetAll() {
  cst::Free(m_paths);
  cst::Free(m_curves);
  cst::Free(m_aimings);
  cst::Free(m_sights);
  cst::Free(m_arrows);
}

void CPlayerCommandPreviews::AddPath(const CNavPath& path, CNavMesh& mesh, Logic::KS::CCombatRayCaster& rays,
                                     bool selected, float t) {
  CPathEntry& entry = cst::TakeEntry(m_paths, [] { return std::make_unique<Game::KS::CPlayerPathPreview>(false); });
  // The markers are built into the entry's own track first, because the geometry is made from them
  // and from the track's end point.
  entry.track.BuildMarkers(path, mesh, rays);
  entry.preview->BuildGeometry(entry.track.GetMarkers(), entry.track.GetEndPoint());
  entry.preview->SetAnimationTime(t);
  entry.preview->Color = selected ? m_selected : m_other;
  // Opacity is set on a 0..255 scale here, while the other previews take a fraction: 190 here
  // matches 190 / 255, about 0.75, there.
  entry.preview->Alpha = selected ? 190 : 100;
  entry.preview->SetVisible(true);
}

void CPlayerCommandPreviews::AddCurve(const CMatVector3& start, const CMatVector3& target, float angle, bool reaches,
                                      Logic::KS::CCombatRayCaster* rays, bool selected, float t) {
  CCurveEntry& entry =
      cst::TakeEntry(m_curves, [] { return std::make_unique<Game::KS::CPlayerCurvePreview>(3, false); });
  // A reused entry still holds the points of its previous arc.
  entry.points.clear();
  Logic::KS::CCombatRayCaster::BuildThrowArc(entry.points, start, target, angle);
  entry.preview->SetScroll(t);
  entry.preview->SetPoints(entry.points);
  // Tests the same points that are drawn. Without a ray caster the arc counts as clear, and only
  // the reach decides the colour.
  const bool clear = rays == nullptr || rays->IsArcClear(entry.points);
  if (reaches && clear) {
    if (selected) entry.preview->SetColor(m_selected, 0.75f);
    else entry.preview->SetColor(cst::Scaled(m_other, 0.75f), 0.6f);
  } else {
    entry.preview->SetColor(cst::kUnreachableThrow, 80.0f / 255.0f);
  }
  entry.preview->SetVisible(true);
}

void CPlayerCommandPreviews::AddAiming(const CMatVector3& from, const CMatVector3& to, bool selected, float) {
  auto& entry =
      cst::TakeEntry(m_aimings, [] { return std::make_unique<Game::KS::CPlayerAimingPreview>(kAimingWidth); });
  entry.preview->SetLine(from, to);
  const CMatColor& color = selected ? m_selected : m_other;
  // Marker 0 is darker and more transparent than marker 1: for the selected member opacity is
  // about 0.75 against 0.86, for others about 0.47 against 0.63.
  entry.preview->SetMarker(0, cst::Scaled(color, 0.75f), (selected ? 190.0f : 120.0f) / 255.0f);
  entry.preview->SetMarker(1, color, (selected ? 220.0f : 160.0f) / 255.0f);
  entry.preview->SetVisible(true);
}

void CPlayerCommandPreviews::AddSight(const Logic::KS::CPlayerSightCone& cone, bool selected) {
  auto& entry = cst::TakeEntry(m_sights, [] { return std::make_unique<Game::KS::CPlayerSightPreview>(); });
  entry.preview->SetSight(cone);
  entry.preview->SetColor(selected ? m_selected : m_other, 0.15f);
  entry.preview->SetVisible(true);
}

void CPlayerCommandPreviews::AddArrow(const CMatVector3& from, const CMatVector3& to, Logic::KS::CCombatRayCaster* rays,
                                      bool selected) {
  auto& entry =
      cst::TakeEntry(m_arrows, [] { return std::make_unique<Game::KS::CPlayerArrowPreview>(kArrowSegments, false); });
  entry.preview->BuildTrajectory(rays, from, to, kArrowSpacing, kArrowHeight);
  entry.preview->SetColor(selected ? m_selected : m_other, (selected ? 190.0f : 120.0f) / 255.0f);
  entry.preview->SetVisible(true);
}

// Appends to the list without clearing it, so items put there by the caller stay in front.
void CPlayerCommandPreviews::Collect(std::vector<Game::CWorldViewItem*>& items) const {
  cst::CollectUsed(m_paths, items);
  cst::CollectUsed(m_curves, items);
  cst::CollectUsed(m_aimings, items);
  cst::CollectUsed(m_sights, items);
  cst::CollectUsed(m_arrows, items);
}

// A pool number outside 0..4 counts as empty.
int32_t CPlayerCommandPreviews::CountInUse(int32_t pool) const {
  switch (pool) {
    case cst::kPaths: return cst::Used(m_paths);
    case cst::kCurves: return cst::Used(m_curves);
    case cst::kAimings: return cst::Used(m_aimings);
    case cst::kSights: return cst::Used(m_sights);
    case cst::kArrows: return cst::Used(m_arrows);
    default: return 0;
  }
}

// --- one stack -----------------------------------------------------------------------------

CPlayerCommandStackElement::CPlayerCommandStackElement(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style)
    : CUIWindowButtonElement(rect, style, kMessage, 0), m_desktop(desktop),
      m_icons(desktop->FindTexture(kCommandIconTexture)) {
  SetToolTip(desktop->GetText(CDesktop::kHelpTexts, kToolTip));
}

// The flag also decides whether the button can be pressed, so of the stacks only the selected
// member's last one reacts to clicks.
void CPlayerCommandStackElement::SetLastOfSelected(bool on) {
  m_lastOfSelected = on;
  SetEnabled(on, true);
}

// The enabled state is set again after the base class has run, so that m_lastOfSelected has the
// final say on a reused stack.
void CPlayerCommandStackElement::OnVisibilityChanged(bool visible) {
  CUIWindowButtonElement::OnVisibilityChanged(visible);
  if (visible) SetEnabled(m_lastOfSelected, true);
}

// Merges only with the record directly before it, keeping the first command. Attack X, attack X,
// another command, attack X gives three records with counts 2, 1 and 1.
void CPlayerCommandStackElement::AddCommand(const Logic::KS::CPlayerCommand& command) {
  if (!m_records.empty() && m_records.back().command.IsSameAttack(command)) {
    ++m_records.back().count;
    return;
  }
  m_records.push_back({command, 1});
}

// Cells grow upwards from the anchor, the top-left corner of cell 0. With the anchor at (100,
// 200), cell 2 covers (100, 136) to (132, 168).
CUIRect CPlayerCommandStackElement::GetCell(int32_t k) const {
  return CUIRect(m_anchorX, m_anchorY - kSize * k, m_anchorX + kSize, m_anchorY + kSize - kSize * k);
}

bool CPlayerCommandStackElement::OnMouse(CUIControls& input, float timeStep) {
  m_time += timeStep;
  SetEnabled(m_lastOfSelected, true);
  const auto n = static_cast<int32_t>(m_records.size());
  // Moves the clickable rectangle onto the top cell, the same area as GetCell(n - 1): with three
  // records it runs from anchorY - 64 to anchorY - 32. This must come before the base call, which
  // handles the mouse with this rectangle.
  m_rect = CUIRect(m_anchorX, m_anchorY + kSize - kSize * n, m_anchorX + kSize, m_anchorY + 2 * kSize - kSize * n);
  return CUIWindowButtonElement::OnMouse(input, timeStep);
}

void CPlayerCommandStackElement::Draw(CUIDisplay& display) {
  const CUITemplates* templates = m_desktop->GetTemplates();
  const auto* background = templates != nullptr ? templates->FindImage(kBackgroundImage) : nullptr;
  const CUIRect& screen = m_desktop->GetRect();
  const auto n = static_cast<int32_t>(m_records.size());
  for (int32_t k = 0; k < n; ++k) {
    const CUIRect cell = GetCell(k);
    // Cells that merely touch the screen edge are skipped as well, since they show no pixel.
    if (cell.right <= screen.left || cell.left >= screen.right || cell.bottom <= screen.top ||
        cell.top >= screen.bottom)
      continue;
    // Only the top cell of the selected member's last stack pulses; it is also the only cell
    // OnMouse makes clickable.
    const bool pulsing = m_lastOfSelected && k == n - 1;
    CUIColor opaque = m_color;
    opaque.SetAlpha(255);
    CUIColor back = m_color;
    if (pulsing) {
      // Turns the sine's -1..1 into 0..scale and rounds down, so the result fits a byte. A sine of
      // 0 with scale 255 gives 127.
      const auto weight = [this](float speed, float scale) {
        return static_cast<uint8_t>(std::floor((std::sin(speed * m_time) * 0.5f + 0.5f) * scale));
      };
      const CUIColor pulse = CUIColor(0xFF000000u).Lerp(CUIColor(0xFF8C8C8Cu), weight(6.25f, 255.0f));
      // The background swings between two blends of different speeds: pulse runs from black to
      // grey, and at most a weight of 100 out of 255 of it is mixed into the stack colour.
      back = opaque.Lerp(pulse, weight(4.5f, 100.0f));
    } else {
      back.SetAlpha(cst::kOtherCellAlpha);
    }
    if (background != nullptr) {
      for (int32_t i = 0; i < (pulsing ? 2 : 1); ++i)
        display.DrawImage(background->texture, cell, background->source, back, 1, m_layer, CUIPoint{});
    }
    if (m_icons != nullptr) {
      const CCommandIcon icon = GetCommandIcon(m_records[static_cast<size_t>(k)].command);
      // The icon lies one layer above the background, and the remove mark further down goes three
      // above, so it covers both.
      display.DrawImage(m_icons, cell, icon.cell, pulsing ? opaque : m_color, 1, static_cast<uint8_t>(m_layer + 1),
                        CUIPoint{});
    }
    // A single command shows no number; merged attacks show theirs from 2 up.
    if (m_records[static_cast<size_t>(k)].count > 1 && m_style != nullptr) {
      PrepareFontOutput(2, m_style->GetStateGradient(1));
      m_style->GetFontOutput().PrintAligned(FormatWide(u"%d", {m_records[static_cast<size_t>(k)].count}, 16), cell, 2,
                                            1);
    }
    // The hover flag belongs to the whole element, but its rectangle is just the top cell, so the
    // mark appears only when the pointer is on the command it would remove.
    if (pulsing && HasFlag(UIW_HOVERED) && templates != nullptr) {
      if (const auto* remove = templates->FindImage(kRemoveImage)) {
        const int32_t w = remove->source.Width();
        const int32_t h = remove->source.Height();
        display.DrawImage(remove->texture, CUIRect(cell.right - w, cell.top, cell.right, cell.top + h), remove->source,
                          CUIColor(0xFFFFFFFFu), 1, static_cast<uint8_t>(m_layer + 3), CUIPoint{});
      }
    }
  }
}

// --- the stacks ----------------------------------------------------------------------------

CPlayerCommandStack::CPlayerCommandStack(CDesktop* desktop, const CUIRect& rect, uint8_t depth)
    : CUIWindow(rect, UIW_TRANSPARENT), m_desktop(desktop), m_depth(depth) {
  const CUITemplates* templates = desktop->GetTemplates();
  const CUIColor selected = templates != nullptr ? templates->GetColorGradient(kSelectedGradient).A : CUIColor();
  const CUIColor other = templates != nullptr ? templates->GetColorGradient(kOtherGradient).A : CUIColor();
  // The preview colours are fixed at construction, whereas Rebuild reads the same gradients anew
  // for the icons.
  m_previews = std::make_unique<CPlayerCommandPreviews>(cst::ColorOf(selected), cst::ColorOf(other));
}

CPlayerCommandStack::~CPlayerCommandStack() = default;

// Takes the first hidden stack, or appends a new one. As Rebuild hides them all beforehand, stacks
// are handed out in m_stacks order, which is the order Update counts on when it places them.
CPlayerCommandStackElement* CPlayerCommandStack::OpenStack() {
  for (CPlayerCommandStackElement* stack : m_stacks) {
    if (!stack->IsVisible()) {
      stack->SetVisible(true);
      return stack;
    }
  }
  auto* stack = new CPlayerCommandStackElement(
      m_desktop, CUIRect(0, 0, CPlayerCommandStackElement::kSize, CPlayerCommandStackElement::kSize),
      m_desktop->GetElementStyle(kStyle));
  stack->SetLayer(m_depth);
  AddChild(stack);
  m_stacks.push_back(stack);
  return stack;
}

// Replays each member's plan and starts a stack at the first command and at each one that moves
// the character, the moving command being the stack's first. Goto, attack, attack, goto, reload
// gives two stacks: goto with a doubled attack, then goto with reload.
void CPlayerCommandStack::Rebuild(Logic::KS::CPlayerSquad& squad, const CCommandStackLevel& level) {
  for (CPlayerCommandStackElement* stack : m_stacks) {
    stack->ClearCommands();
    stack->SetVisible(false);
  }
  const CUITemplates* templates = m_desktop->GetTemplates();
  const Logic::KS::CPlayerControlQueue* chosen = level.mouse != nullptr ? level.mouse->GetSelectedControl() : nullptr;
  for (int32_t i = 0; i < squad.GetMemberCount(); ++i) {
    const Logic::KS::CPlayerControlQueue* member = squad.GetMember(i);
    if (member == nullptr) continue;
    const bool selected = member == chosen;
    Logic::KS::CPlayerPose pose = member->GetPlayer().MakePose();
    CPlayerCommandStackElement* open = nullptr;
    for (const Logic::KS::CPlayerCommand& command : CollectPlan(*member)) {
      const CMatVector3 before = pose.GetPosition();
      // PredictPose also advances the pose, so it must run for each command in order. Without a
      // combat nothing counts as moving and a member gets one stack for its whole plan.
      const bool moves =
          level.combat != nullptr && command.PredictPose(pose, *level.combat) && cst::Moved(before, pose.GetPosition());
      if (moves || open == nullptr) {
        open = OpenStack();
        // A reused stack may still carry the flag from an earlier rebuild.
        open->SetLastOfSelected(false);
        // Records which squad member the stack belongs to, as the member's index.
        open->Parameter = i;
        CUIColor color = templates != nullptr
                             ? templates->GetColorGradient(selected ? kSelectedGradient : kOtherGradient).A
                             : CUIColor();
        color.SetAlpha(selected ? kSelectedAlpha : kOtherAlpha);
        open->SetColor(color);
      }
      open->AddCommand(command);
    }
    // At this point open is the member's last stack; it stays null when the plan is empty.
    if (selected && open != nullptr) open->SetLastOfSelected(true);
  }
  m_rebuild = false;
}

void CPlayerCommandStack::AddPreviews(const Logic::KS::CPlayerCommand& command,
                                      const std::vector<Logic::KS::CPlayerCommand>& plan, size_t position,
                                      CPreviewContext& context, const CCommandStackLevel& level) {
  const Logic::KS::CTacticalPlayer& player = context.control->GetPlayer();
  Logic::KS::CPlayerPose& pose = context.pose;
  // Kept because PredictPose overwrites the pose. The pose advances even if no route is found and
  // no path is drawn.
  const CMatVector3 before = pose.GetPosition();
  if (level.combat != nullptr && command.PredictPose(pose, *level.combat) && cst::Moved(before, pose.GetPosition())) {
    CNavPath path(before, pose.GetPosition());
    CNavMesh* mesh = level.combat->GetNavMesh();
    if (mesh != nullptr && level.rays != nullptr && player.FindPath(path))
      m_previews->AddPath(path, *mesh, *level.rays, context.selected, context.time);
  }
  // From here on the pose is the one after the command, so aiming lines and throws start where the
  // character will stand.
  switch (command.GetKind()) {
    case cst::Kind::kRotateTo: {
      // A click command comes with position equal to the plan's size and so has nothing after it.
      // In a plan of three, position 2 gives begin + 3, which is also the end.
      const auto next = position < plan.size() ? plan.begin() + static_cast<std::ptrdiff_t>(position) + 1 : plan.end();
      // A later command that turns the character, not just the next one, makes this facing
      // temporary, so neither cone nor arrow is shown for it.
      if (cst::HasTurningCommand(next, plan.end())) break;
      if (const auto* body = dynamic_cast<const Logic::KS::CTacticalCharacter*>(&player)) {
        Logic::KS::CPlayerSightCone cone = body->GetSightCone(context.control->IsPlayerAiming());
        // The cone comes from the character as it is now, so its eye and heading are replaced by
        // those of the predicted pose.
        cone.eye = pose.GetBodyPoint(cst::kEyePoint, false);
        cone.heading = pose.GetHeading();
        if (context.control->IsPlayerAiming()) m_previews->AddSight(cone, context.selected);
      }
      m_previews->AddArrow(pose.GetPosition(), command.GetPointParam(0), level.rays, context.selected);
      break;
    }
    case cst::Kind::kAttack:
      m_previews->AddAiming(pose.GetBodyPoint(cst::kMuzzlePoint, true), command.GetPointParam(0), context.selected,
                            context.time);
      break;
    case cst::Kind::kAttackPlayer:
    case cst::Kind::kAttackRepeated: {
      const auto* target =
          level.combat != nullptr
              ? dynamic_cast<const Logic::KS::CTacticalPlayer*>(level.combat->GetPlayerById(command.GetIntParam(0)))
              : nullptr;
      // No lines are drawn if the id does not lead to a tactical player. The target's pose is its
      // current one; its own plan is not replayed.
      if (target == nullptr) break;
      for (const CMatVector3& point :
           cst::CollectAimPoints(pose, target->MakePose(), command.GetIntParam(1), level.rays))
        m_previews->AddAiming(pose.GetBodyPoint(cst::kMuzzlePoint, true), point, context.selected, context.time);
      break;
    }
    case cst::Kind::kThrowGrenade: {
      const CMatVector3 start = pose.GetBodyPoint(cst::kThrowHand, true);
      CMatVector3 target = command.GetPointParam(1);
      // Starts at 45 degrees in radians. ComputeThrowArc has to run before AddCurve, which draws
      // with whatever target and angle it leaves.
      float angle = 0.785398185f;
      const float strength =
          player.GetWorldCharacter().GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedThrowRange, nullptr);
      const bool reaches = Logic::KS::CCombatRayCaster::ComputeThrowArc(strength, start, target, angle);
      m_previews->AddCurve(start, target, angle, reaches, level.rays, context.selected, context.time);
      break;
    }
    default: break;
  }
}

Logic::KS::CPlayerPose CPlayerCommandStack::Update(float totalTime, Logic::KS::CPlayerSquad* squad,
                                                   const CCommandStackLevel& level, bool previewsWanted,
                                                   std::vector<Game::CWorldViewItem*>& items) {
  Logic::KS::CPlayerPose result;
  // The rebuild mark stays set, so the stacks are rebuilt once there is a squad again. The item
  // list is left untouched.
  if (squad == nullptr) {
    m_previews->ResetAll();
    return result;
  }
  // Must come before the placing loop, whose cursor assumes that the stacks match the current
  // plans.
  if (m_rebuild) Rebuild(*squad, level);
  m_previews->ResetAll();
  const Logic::KS::CPlayerControlQueue* chosen = level.mouse != nullptr ? level.mouse->GetSelectedControl() : nullptr;
  std::vector<bool> anchored(m_stacks.size(), false);
  // Index of the stack the current command belongs to, advanced by the same rule by which Rebuild
  // opened the stacks.
  size_t cursor = 0;
  for (int32_t i = 0; i < squad->GetMemberCount(); ++i) {
    const Logic::KS::CPlayerControlQueue* member = squad->GetMember(i);
    if (member == nullptr) continue;
    CPreviewContext context{member, member == chosen, totalTime, member->GetPlayer().MakePose()};
    const std::vector<Logic::KS::CPlayerCommand> plan = CollectPlan(*member);
    for (size_t position = 0; position < plan.size(); ++position) {
      const CMatVector3 before = context.pose.GetPosition();
      AddPreviews(plan[position], plan, position, context, level);
      // A member's first command opens its stack whether it moves or not, so only later moves step
      // on. In goto, attack, goto the cursor advances once, at the third command.
      if (position > 0 && cst::Moved(before, context.pose.GetPosition())) ++cursor;
      // The first command of a stack sets its anchor and the rest leave it alone. The bounds check
      // covers plans that have come to need more stacks than the last rebuild opened.
      if (cursor < m_stacks.size() && !anchored[cursor]) {
        CUIPoint point;
        m_desktop->WorldToScreen(point, context.pose.GetPosition());
        // Centres the stack over the point, with the lower edge of the bottom cell on it: a point
        // at (400, 300) gives the anchor (384, 268).
        m_stacks[cursor]->SetAnchor(point.x - CPlayerCommandStackElement::kSize / 2,
                                    point.y - CPlayerCommandStackElement::kSize);
        anchored[cursor] = true;
      }
    }
    // Steps past the member's last stack. A member with an empty plan opened none, so the cursor
    // must stay put.
    if (!plan.empty()) ++cursor;
    // Runs after the plan loop, so the click command is predicted from where the plan ends.
    if (context.selected && previewsWanted && level.mouse != nullptr && level.mouse->HasTarget()) {
      const Game::KS::CPlayerTarget& target = level.mouse->GetTarget();
      if (target.valid) {
        const Logic::KS::CPlayerCommand click = MakeClickCommand(target, *level.mouse, context.pose);
        if (click.GetKind() != cst::Kind::kNone) AddPreviews(click, plan, plan.size(), context, level);
      }
      // Taken after the click preview, so the pose includes any move the click command would make.
      // An invalid target still yields the pose at the end of the plan.
      result = context.pose;
    }
  }
  m_previews->Collect(items);
  return result;
}

}  // namespace Client::Interface
