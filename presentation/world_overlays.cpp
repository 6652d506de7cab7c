/*
 * Marks characters and draws interface hints over the tactical world, and writes matching lines
 * for the state report. UpdateMarkersAndCones collects the active logic characters, asks for their
 * sight cones and hands them with the selected id to the highlight, which picks a ghost by
 * relation and mark. Drawing and reporting turn world points into pixels through one shared
 * projection, so a reported bubble or number lies where it is drawn, to within a pixel. The
 * materials are built once in the constructor, and the characters receive plain pointers to them,
 * so the material set has to outlive their use.
 */
#include "presentation/world_overlays.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "code_shared/display/depth_only_material.h"
#include "code_shared/display/view.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/materials/ghostly.h"
#include "code_shared/scene/material_modifier.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/font_output.h"
#include "presentation/combat.h"
#include "presentation/player.h"
#include "presentation/player_control_mouse.h"
#include "presentation/player_feedback.h"
#include "presentation/sight_cones.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/knowledge.h"
#include "rules/tactical/knowledge_human.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/tactical_player.h"

namespace Game::KS {

namespace {

// The order is that of the side relation: Update uses the relation as the index into materials
// built from these words, so reordering them would give characters the wrong ghosts.
const char* const kKindWords[3] = {"pc", "npc", "enemy"};
// The middle of a standing body above its feet, and of a door above its
// threshold.
constexpr float kBodyMiddle = 9.0f;
constexpr float kDoorMiddle = 12.0f;
// A speech bubble's tail points a little above the top of the head; the
// text wraps at the bubble's width.
constexpr float kAboveHead = 21.0f;
// This limits the text alone; the padding comes on top, so a text 220 wide gets a box of 220 + 2 *
// 6 = 232 pixels.
constexpr int16_t kBubbleTextWidth = 220;
constexpr int32_t kBubblePadding = 6;
// Serves both as the tail's height and as the width of its base, half of it on either side of the
// anchor.
constexpr int32_t kBubbleTail = 10;

// The pixel of the view a world point falls on; false behind the camera or
// outside the view.
bool ProjectToView(const CDspViewMatrices& view, const CMatVector3& p, float& x, float& y) {
  const CMatMatrix44& m = view.ViewProjection;
  // The point is multiplied as a row vector, so each result takes one column of the matrix. A w
  // near zero or below means the point is at or behind the camera, and is refused before the
  // divisions. On failure x and y keep their old values.
  const float w = p.x * m.m03 + p.y * m.m13 + p.z * m.m23 + m.m33;
  if (w <= 1e-4f) return false;
  const float cx = (p.x * m.m00 + p.y * m.m10 + p.z * m.m20 + m.m30) / w;
  const float cy = (p.x * m.m01 + p.y * m.m11 + p.z * m.m21 + m.m31) / w;
  if (std::fabs(cx) > 1.0f || std::fabs(cy) > 1.0f) return false;
  // Maps -1..1 to pixels and turns y over, since pixel rows count downwards. In a view of 800 by
  // 600, cx = 0 and cy = 0.5 give x = 400 and y = 150.
  x = (cx + 1.0f) * 0.5f * view.ViewportWidth;
  y = (1.0f - cy) * 0.5f * view.ViewportHeight;
  return true;
}

// The four texture names share one stem: "hud_mode_" and "npc" give "hud_mode_npc_layer_a",
// "hud_mode_npc_depth" and so on. The constructor call wants them in this order, with layer_b
// last.
std::unique_ptr<CMtlGhostly> MakeGhost(const std::string& prefix, const std::string& word) {
  const std::string stem = prefix + word;
  return std::make_unique<CMtlGhostly>(stem + "_layer_a", stem + "_depth", stem + "_velvet", stem + "_layer_b");
}

// Holds the settings that the plan-mode and behind-roof ghosts share; they differ in the blend
// mode and the flag passed in. Colours are left to the caller.
void SetUpGhost(CMtlGhostly& ghost, uint32_t mode, bool variants) {
  ghost.SetBlendMode(mode, variants);
  ghost.SetDepthRange(38.0f);
  ghost.SetLayer(0, 8.0f, 0.2f, 0.42f, true);
  ghost.SetLayer(1, 8.0f, -0.171f, -0.368f, true);
}

}  // namespace

CHudModeMaterials::CHudModeMaterials(Logic::KS::CSystem* logic) : m_logic(logic) {
  for (int32_t k = 0; k < 3; ++k) {
    const std::string word = kKindWords[k];
    // Each relation takes two neighbouring places, unmarked at 2 * k and marked at 2 * k + 1.
    // GetGhost and Update count on this layout.
    m_ghosts[static_cast<size_t>(2 * k)] = MakeGhost("hud_mode_", word);
    // The marked own character has its own textures, the marked hostile
    // ones the "enemy_a" set; a marked neutral one looks like an unmarked.
    const std::string marked = k == 0 ? "pc_s" : k == 2 ? "enemy_a" : word;
    m_ghosts[static_cast<size_t>(2 * k + 1)] = MakeGhost("hud_mode_", marked);
  }
  for (auto& ghost : m_ghosts) SetUpGhost(*ghost, 3, true);
  // Only the unmarked own ghost is given colours here; the other five keep those they were
  // constructed with.
  m_ghosts[0]->SetColor(0, CMatColor(0.8f, 0.8f, 0.8f), 0.8f);
  m_ghosts[0]->SetColor(2, CMatColor(0.0f, 0.0f, 0.0f), 0.0f);
  m_ghosts[0]->SetColor(1, CMatColor(0.5f, 0.5f, 0.5f), 1.0f);

  m_depthOnly = std::make_unique<CDspDepthOnlyMaterial>(3, 2);
  m_depthOnly->DepthMode = 3;
  m_depthOnly->SetDepthBiasOffset(1e-6f);

  // One set of settings serves the three wrappers, which differ only in the ghost they wrap.
  CMtlMaterialModifierSettings behind;
  behind.SetDepthMode(true, 10);
  behind.SetCullMode(true, 2);
  behind.SetTransparencyClass(true, false, 0);
  for (int32_t k = 0; k < 3; ++k) {
    auto& ghost = m_behindRoof[static_cast<size_t>(k)];
    ghost = MakeGhost("behind_roof_", kKindWords[k]);
    SetUpGhost(*ghost, 2, false);
    ghost->SetColor(0, CMatColor(1.0f, 1.0f, 1.0f), 0.7f);
    ghost->SetColor(2, CMatColor(1.0f, 1.0f, 1.0f), 1.0f);
    ghost->SetColor(1, CMatColor(1.0f, 1.0f, 1.0f), 0.6f);
    // The wrapper is built on the ghost made just above, so the ghost must exist first. The
    // members are declared in the same order, so on destruction the wrappers go before the ghosts
    // they were given.
    m_wrappers[static_cast<size_t>(k)] = std::make_unique<CMtlMaterialModifier>(*ghost, behind);
  }
}

// Defined here because the header only forward-declares the material classes, and a unique_ptr
// needs the complete type to delete its object.
CHudModeMaterials::~CHudModeMaterials() = default;

CDspMaterial* CHudModeMaterials::GetEntry(int32_t index) const {
  // The index runs through the arrays one after another: 1 to 6 plan-mode ghosts, 7 depth only, 8
  // to 10 behind-roof ghosts, 11 to 13 their wrappers. Index 12, for example, is m_wrappers[1],
  // the "npc" one. Index 0 and numbers outside the table give null.
  if (index >= 1 && index <= 6) return m_ghosts[static_cast<size_t>(index - 1)].get();
  if (index == 7) return m_depthOnly.get();
  if (index >= 8 && index <= 10) return m_behindRoof[static_cast<size_t>(index - 8)].get();
  if (index >= 11 && index <= 13) return m_wrappers[static_cast<size_t>(index - 11)].get();
  return nullptr;
}

CMtlGhostly* CHudModeMaterials::GetGhost(int32_t relation, int32_t variant) const {
  if (relation < 0 || relation > 2 || variant < 0 || variant > 1) return nullptr;
  // Reaches the same objects as entries 1 to 6: relation 2 with variant 1 is m_ghosts[5], which is
  // also GetEntry(6).
  return m_ghosts[static_cast<size_t>(2 * relation + variant)].get();
}

void CHudModeMaterials::Update(const std::vector<CHudModeTarget*>& characters,
                               const std::map<int32_t, Logic::KS::CPlayer*>& logicCharacters, int32_t selectedId,
                               bool planMode, const Logic::KS::CKnowledge* knowledge) {
  for (CHudModeTarget* target : characters) {
    if (target == nullptr) continue;
    const int32_t id = target->GetHudModeId();
    const auto found = logicCharacters.find(id);
    if (found == logicCharacters.end() || found->second == nullptr) {
      // The map passed by UpdateMarkersAndCones holds active characters only. One that has dropped
      // out of it gets both materials cleared, otherwise it would keep the highlight of an earlier
      // frame.
      target->SetHudModeMaterials(nullptr, nullptr);
      continue;
    }
    if (!planMode) {
      // The first argument is null, so the character keeps its own look; the depth-only material
      // goes into the wrapper's place. Passing null there also takes away the wrapper left over
      // from plan mode.
      target->SetHudModeMaterials(nullptr, target->IsInHiddenBuilding() ? m_depthOnly.get() : nullptr);
      continue;
    }
    // The relation is measured against side 0, whichever character is selected.
    const int32_t relation = Logic::KS::GetSideRelation(found->second->GetWorldCharacter().GetSide(), 0);
    int32_t variant = 0;
    // The mark has two meanings. A friendly character is marked when it is the selected one; for
    // the others it depends on knowledge, where a missing record or one that is merely sensed
    // leaves them unmarked.
    if (relation == Logic::KS::kRelationFriendly) {
      variant = selectedId == id ? 1 : 0;
    } else if (knowledge != nullptr) {
      const Logic::KS::CKnowledgePlayer* known = knowledge->FindPlayer(id);
      variant = known != nullptr && known->state != Logic::KS::CKnowledgePlayer::kStateSensed ? 1 : 0;
    }
    // A relation of 2 with variant 1 gives entry 1 + 4 + 1 = 6, the "enemy_a" ghost, and wrapper
    // 13. The wrapper depends on the relation alone, so the mark does not show behind roofs.
    target->SetHudModeMaterials(GetEntry(1 + 2 * relation + variant), GetEntry(11 + relation));
  }
}

void DrawDragRectangle(CUIDisplay& display, const std::array<float, 4>& rectangle, float runningTime) {
  const auto x = static_cast<int32_t>(rectangle[0]);
  const auto y = static_cast<int32_t>(rectangle[1]);
  const auto w = static_cast<int32_t>(rectangle[2] - rectangle[0]);
  const auto h = static_cast<int32_t>(rectangle[3] - rectangle[1]);
  // The sine is brought to 0..1 and scaled to 0..120. At running time 0 it gives b = 60 and so the
  // colour values 220, 180, 255, 180; the first value swings between 200 and 240, the second and
  // fourth between 120 and 240.
  const auto b = static_cast<int32_t>((std::sin(3.0f * runningTime) * 0.5f + 0.5f) * 120.0f);
  const CUIColor color = CUIColor::FromArgb(static_cast<uint32_t>(200 + b / 3), static_cast<uint32_t>(120 + b), 255u,
                                            static_cast<uint32_t>(120 + b));
  const auto at = [&](int32_t px, int32_t py) {
    return CUILineVertex{static_cast<int16_t>(px), static_cast<int16_t>(py), color};
  };
  // The far edges are the last pixels inside the rectangle: x = 10 with w = 100 ends at 109.
  const int32_t right = x + w - 1;
  const int32_t bottom = y + h - 1;
  const CUILineVertex edges[4][2] = {{at(x, y), at(right, y)},
                                     {at(right, y), at(right, bottom)},
                                     {at(right, bottom), at(x, bottom)},
                                     {at(x, bottom), at(x, y)}};
  for (const auto& edge : edges) display.DrawLine(edge, CUIPoint{});
}

void DrawWorldOverlays(CUIDesktop& desktop, const CUITemplates& templates, const CDspView& view,
                       const CPlayerControlMouse* mouse, const std::vector<CPlayerFeedback*>& feedback, bool planMode,
                       float runningTime) {
  if (mouse != nullptr && mouse->IsDragBoxActive())
    DrawDragRectangle(desktop.GetDisplay(), mouse->GetDragRectangle(), runningTime);
  for (CPlayerFeedback* display : feedback) {
    if (display != nullptr) DrawPlayerFeedbackDisplay(*display, desktop, templates, view, planMode);
  }
}

bool SpeechBubbleAnchor(const CPlayer& player, const CDspViewMatrices& view, float& x, float& y) {
  // An inactive character shows no bubble even while its time still runs. Drawing and report both
  // ask here, so they agree on which bubbles exist.
  if (!player.IsSpeechBubbleVisible() || !player.GetLogicCharacter().IsActive()) return false;
  return ProjectToView(view, player.GetLogicCharacter().GetPosition() + CMatVector3(0.0f, kAboveHead, 0.0f), x, y);
}

void DrawSpeechBubbles(CUIDesktop& desktop, const CDspView& view, const CCombat& combat) {
  CUIElementStyle* style = desktop.GetElementStyle("SpeechBubble");
  // Without the style there is neither a font nor a colour to draw with, so no bubbles appear.
  if (style == nullptr) return;
  CUIFontOutput& font = style->GetFontOutput();
  // The font belongs to the style, so it is set up before the loop. Its size must be known before
  // WrapText measures, and LineHeight is used again below for the height of the box.
  font.SetFontSize(style->TextSize);
  font.LineHeight = style->LineSpacing;
  font.LayerOffset = 5;
  font.EffectMode = 2;
  font.Colors[0] = style->GetStateGradient(0);
  font.EffectColor = style->GetStateGradient(5);
  CUIDisplay& display = desktop.GetDisplay();
  display.SetDepthLayer(0);
  const CUIColor frame = style->GetStateGradient(0).A;
  const auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const CUILineVertex edge[2] = {{static_cast<int16_t>(x0), static_cast<int16_t>(y0), frame},
                                   {static_cast<int16_t>(x1), static_cast<int16_t>(y1), frame}};
    display.DrawLine(edge, CUIPoint{});
  };
  for (const auto& [id, player] : combat.GetPlayers()) {
    float fx = 0.0f;
    float fy = 0.0f;
    if (player == nullptr || !SpeechBubbleAnchor(*player, view.GetMatrices(), fx, fy)) continue;
    std::u16string wrapped;
    // Wrapping fills the text with its line breaks and gives the width it needs; the box is made
    // for at least 8 pixels, however short the text.
    const int32_t width = std::max<int32_t>(font.WrapText(kBubbleTextWidth, player->GetSpeechBubbleText(), wrapped), 8);
    // Lines are counted as breaks plus one, so an empty text still gets a box one line high.
    const auto lines = 1 + static_cast<int32_t>(std::count(wrapped.begin(), wrapped.end(), u'\n'));
    const int32_t height = lines * std::max<int32_t>(font.LineHeight, 1);
    // The bubble stands on its tail, whose tip is the anchor above the head.
    const auto x = static_cast<int32_t>(fx);
    const auto tip = static_cast<int32_t>(fy);
    // Built upwards from the tip. With the anchor at (400, 200), a width of 101 and two lines of
    // 12 pixels, bottom is 190, top 190 - 24 - 12 = 154, left 344 and right 457. Rounding up on
    // the right keeps the odd pixel: 113 = 101 + 2 * 6.
    const int32_t bottom = tip - kBubbleTail;
    const int32_t top = bottom - height - 2 * kBubblePadding;
    const int32_t left = x - width / 2 - kBubblePadding;
    const int32_t right = x + (width + 1) / 2 + kBubblePadding;
    // The outline runs round from the top left corner. The bottom edge is left open between x + 5
    // and x - 5, where the two slanted lines of the tail meet at the tip.
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(right, bottom, x + kBubbleTail / 2, bottom);
    line(x + kBubbleTail / 2, bottom, x, tip);
    line(x, tip, x - kBubbleTail / 2, bottom);
    line(x - kBubbleTail / 2, bottom, left, bottom);
    line(left, bottom, left, top);
    font.PrintAligned(wrapped, CUIRect(left, top + kBubblePadding, right, bottom - kBubblePadding), 2, 0);
  }
}

void ReportSpeechBubbles(const CCombat& combat, const CDspViewMatrices& view, CBaseStateReport::CLines& lines) {
  for (const auto& [id, player] : combat.GetPlayers()) {
    float x = 0.0f;
    float y = 0.0f;
    // The anchor is rounded to the nearest pixel, while the drawing cuts off the fraction, so the
    // two can differ by one. The length is that of the text before wrapping.
    if (player != nullptr && SpeechBubbleAnchor(*player, view, x, y))
      lines.Add("speech_bubble", id, std::lround(x), std::lround(y), player->GetSpeechBubbleText().size());
  }
}

void ReportFloatingNumbers(const CCombat& combat, const CDspViewMatrices& view, CBaseStateReport::CLines& lines) {
  for (const auto& [id, player] : combat.GetPlayers()) {
    if (player == nullptr) continue;
    // The numbers are kept by this one kind of feedback; a character with another kind, or with
    // none, is passed over.
    const auto* display = dynamic_cast<const CPlayerFeedbackDisplay*>(player->GetFeedback());
    if (display == nullptr) continue;
    const CPlayerFeedback& feedback = display->GetFeedback();
    float fx = 0.0f;
    float fy = 0.0f;
    // The display draws nothing when its anchor is this near the top.
    if (!ProjectToView(view, feedback.GetAnchorPoint(), fx, fy) || fy < 10.0f) continue;
    const auto x = static_cast<int32_t>(fx);
    const auto y = static_cast<int32_t>(fy);
    for (const CPlayerFeedback::FloatingEvent& event : feedback.GetFloatingEvents()) {
      // Events not yet revealed and plain texts are left out, so the report holds only numbers
      // that can be seen.
      if (!feedback.IsRevealed(event) || event.kind == CPlayerFeedback::kDefaultText) continue;
      lines.Add("floating_number", id, event.kind, event.value, std::lround(event.age * 1000.0f), x,
                CPlayerFeedback::FloatingRowTop(y, event.age) + 10);
    }
  }
}

int32_t UpdateMarkersAndCones(Logic::KS::CCombat& combat, bool planMode, CSightCones* cones, const CMatFrustum& camera,
                              const CPlayerControlMouse* mouse, CHudModeMaterials* materials,
                              const std::vector<CHudModeTarget*>& characters) {
  std::vector<Logic::KS::CPlayer*> active;
  combat.GetActivePlayers(active);
  std::map<int32_t, Logic::KS::CPlayer*> byId;
  // The highlight looks characters up by id, and only active ones enter the map; that is how
  // inactive ones lose their ghost.
  for (Logic::KS::CPlayer* character : active) byId[character->GetWorldCharacter().GetId()] = character;
  if (planMode && cones != nullptr) {
    std::vector<Logic::KS::CPlayer*> shown;
    for (Logic::KS::CPlayer* character : active) {
      if (cones->IsConeShown(character->GetWorldCharacter().GetId())) shown.push_back(character);
    }
    // The request is made even when no cone may show, with an empty list.
    cones->RequestCones(shown, camera);
  }
  const Logic::KS::CPlayerControlQueue* selected = mouse != nullptr ? mouse->GetSelectedControl() : nullptr;
  const int32_t selectedId = selected != nullptr ? selected->GetPlayer().GetWorldCharacter().GetId() : -1;
  if (materials != nullptr) {
    // If the combat's knowledge is of another class the cast gives null, and the highlight then
    // leaves those who are not friendly unmarked.
    const auto* knowledge = dynamic_cast<const Logic::KS::CKnowledge*>(&combat.GetKnowledge());
    materials->Update(characters, byId, selectedId, planMode, knowledge);
  }
  return selectedId;
}

void ReportScreenPoints(const Logic::KS::CCombat& combat, const CDspViewMatrices& view,
                        CBaseStateReport::CLines& lines) {
  const CMatMatrix44& m = view.ViewProjection;
  // The third column is left out because it only yields depth, which a pixel position does not
  // need. The line is written even when no point follows.
  lines.Add("view_projection", view.ViewportWidth, view.ViewportHeight, m.m00, m.m01, m.m03, m.m10, m.m11, m.m13, m.m20,
            m.m21, m.m23, m.m30, m.m31, m.m33);
  float x = 0.0f;
  float y = 0.0f;
  for (const auto& [id, player] : combat.GetPlayers()) {
    if (!player->IsActive()) continue;
    if (ProjectToView(view, player->GetPosition() + CMatVector3(0.0f, kBodyMiddle, 0.0f), x, y))
      lines.Add("screen_point", "character", id, std::lround(x), std::lround(y));
  }
  for (const auto& [id, item] : combat.GetCombatItems()) {
    // Other combat items are not reported, whatever their place on the screen.
    if (item->GetKind() != Logic::KS::CCombatItem::kKindDoor) continue;
    if (ProjectToView(view, item->GetPosition() + CMatVector3(0.0f, kDoorMiddle, 0.0f), x, y))
      lines.Add("screen_point", "door", id, std::lround(x), std::lround(y));
  }
}

}  // namespace Game::KS
