#pragma once

// What the campaign system draws over or into the tactical world besides
// the world itself: the plan-mode highlight that gives every character a
// see-through ghost material coloured by its relation to the player (and
// marks the selected character and the enemies in view), the pulsing drag
// rectangle of a box selection, and the feedback displays above the
// characters.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/state_report.h"

class CDspDepthOnlyMaterial;
class CDspMaterial;
class CDspView;
class CDspViewMatrices;
class CMtlGhostly;
class CMtlMaterialModifier;
class CUIDesktop;
class CUIDisplay;
class CUITemplates;
struct CMatFrustum;

namespace Logic::KS {
class CCombat;
class CKnowledge;
class CPlayer;
class CSystem;
}  // namespace Logic::KS

namespace Game::KS {

class CPlayerControlMouse;
class CPlayerFeedback;
class CCombat;
class CPlayer;
class CSightCones;

// A character presentation as the highlight sees it.
class CHudModeTarget {
 public:
  virtual ~CHudModeTarget() = default;
  virtual int32_t GetHudModeId() const = 0;
  // Standing in a building whose roof is hidden.
  virtual bool IsInHiddenBuilding() const = 0;
  // The material the character draws with in place of its own (none: its
  // own) and the wrapper that draws it behind roofs (none: no wrapper).
  virtual void SetHudModeMaterials(CDspMaterial* material, CDspMaterial* wrapper) = 0;
};

class CHudModeMaterials {
 public:
  static constexpr int32_t kEntries = 14;

  // The logic system is not owned.
  explicit CHudModeMaterials(Logic::KS::CSystem* logic);
  ~CHudModeMaterials();
  CHudModeMaterials(const CHudModeMaterials&) = delete;
  CHudModeMaterials& operator=(const CHudModeMaterials&) = delete;

  // In plan mode every character of the level gets the ghost of its
  // relation (marked when it is the selected own character, or a hostile or
  // neutral one the player's side has seen) and the behind-roof wrapper;
  // outside plan mode only those in hidden buildings draw depth only.
  // `knowledge` is the player side's (may be null).
  void Update(const std::vector<CHudModeTarget*>& characters,
              const std::map<int32_t, Logic::KS::CPlayer*>& logicCharacters, int32_t selectedId, bool planMode,
              const Logic::KS::CKnowledge* knowledge);

  // Entries 1 to 13 (0 is the logic system).
  CDspMaterial* GetEntry(int32_t index) const;
  CMtlGhostly* GetGhost(int32_t relation, int32_t variant) const;
  Logic::KS::CSystem* GetLogicSystem() const { return m_logic; }

 private:
  Logic::KS::CSystem* m_logic;
  std::array<std::unique_ptr<CMtlGhostly>, 6> m_ghosts;
  std::unique_ptr<CDspDepthOnlyMaterial> m_depthOnly;
  std::array<std::unique_ptr<CMtlGhostly>, 3> m_behindRoof;
  std::array<std::unique_ptr<CMtlMaterialModifier>, 3> m_wrappers;
};

// The drag rectangle (left, top, right, bottom in pixels) as four lines
// whose colour pulses with the running time.
void DrawDragRectangle(CUIDisplay& display, const std::array<float, 4>& rectangle, float runningTime);

// The interface overlays of the tactical world: the mouse control's drag
// rectangle while a box selection runs, then the feedback display of every
// character that shows one (bars always in plan mode).
void DrawWorldOverlays(CUIDesktop& desktop, const CUITemplates& templates, const CDspView& view,
                       const CPlayerControlMouse* mouse, const std::vector<CPlayerFeedback*>& feedback, bool planMode,
                       float runningTime);

// The speech bubble a character says something in, while its time runs:
// the text wrapped in a framed box whose tail points at the head. The
// anchor is the tail's tip; false when there is no bubble or the anchor is
// off the view.
bool SpeechBubbleAnchor(const CPlayer& player, const CDspViewMatrices& view, float& x, float& y);
void DrawSpeechBubbles(CUIDesktop& desktop, const CDspView& view, const CCombat& combat);
// `speech_bubble <id> <x> <y> <letters>` for each bubble shown: its
// anchor in pixels of the view and the length of its text.
void ReportSpeechBubbles(const CCombat& combat, const CDspViewMatrices& view, CBaseStateReport::CLines& lines);

// `floating_number <id> <kind> <value> <age ms> <x> <y>` for each number
// shown over a character's head (kinds as the feedback display's floating
// events: 0 and 1 damage, 2 and 3 healing, 5 experience): x the anchor's
// column, its box spanning 40 pixels left and 10 right of it, y the middle
// of its row, in pixels of the view.
void ReportFloatingNumbers(const CCombat& combat, const CDspViewMatrices& view, CBaseStateReport::CLines& lines);

// The per-frame work on the level's characters: in plan mode the cones of
// those whose cone may show are requested; the highlight materials follow
// the selection. Returns the selected character's id, or -1.
int32_t UpdateMarkersAndCones(Logic::KS::CCombat& combat, bool planMode, CSightCones* cones, const CMatFrustum& camera,
                              const CPlayerControlMouse* mouse, CHudModeMaterials* materials,
                              const std::vector<CHudModeTarget*>& characters);

// Where the player finds the level's characters and doors on the screen, for
// the state report: `screen_point character <id> <x> <y>` at the middle of
// each standing body and `screen_point door <id> <x> <y>` at each door, in
// pixels of the view, for those in front of the camera and inside the view;
// before them `view_projection <width> <height>` and the view-projection
// matrix's columns that give the pixel of any world point (m00 m01 m03, m10
// m11 m13, m20 m21 m23, m30 m31 m33: x = p.x*m00 + p.y*m10 + p.z*m20 + m30,
// likewise y with m?1 and w with m?3; pixel ((x/w + 1) width/2,
// (1 - y/w) height/2)).
void ReportScreenPoints(const Logic::KS::CCombat& combat, const CDspViewMatrices& view,
                        CBaseStateReport::CLines& lines);

}  // namespace Game::KS
