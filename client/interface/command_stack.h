#pragma once
// The plans of the selected squad drawn into the world in plan mode: where a
// member will stand after its commands, a stack of command icons hangs over
// that point (the top icon of the selected member's last stack removes its
// last command), and the plan previews show each command's walk, throw arc,
// aiming lines and facing. For the selected member the command a click on
// the target under the pointer would add is previewed as well.

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/math/color.h"
#include "code_shared/ui/element.h"
#include "rules/tactical/path_marker_track.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_pose.h"

class CDspTexture;
class CNavMesh;
class CNavPath;

namespace Game {
class CWorldViewItem;
}  // namespace Game

namespace Game::KS {
class CPlayerAimingPreview;
class CPlayerArrowPreview;
class CPlayerControlMouse;
class CPlayerCurvePreview;
class CPlayerPathPreview;
class CPlayerSightPreview;
struct CPlayerTarget;
}  // namespace Game::KS

namespace Logic::KS {
class CCombat;
class CCombatRayCaster;
class CPlayerControlQueue;
class CPlayerSquad;
struct CPlayerSightCone;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

// The running level as the command stack reads it; any part may be null.
struct CCommandStackLevel {
  Game::KS::CPlayerControlMouse* mouse = nullptr;
  Logic::KS::CCombat* combat = nullptr;
  Logic::KS::CCombatRayCaster* rays = nullptr;
};

// A member's plan: the queued commands, with the running one in front.
std::vector<Logic::KS::CPlayerCommand> CollectPlan(const Logic::KS::CPlayerControlQueue& control);
// The command a click on the target would give the selected character (kind
// 31 when the target calls for none).
Logic::KS::CPlayerCommand MakeClickCommand(const Game::KS::CPlayerTarget& target,
                                           const Game::KS::CPlayerControlMouse& mouse,
                                           const Logic::KS::CPlayerPose& pose);

// The preview objects of the stacks, pooled: entries are made when a plan
// needs more than ever before and then reused.
class CPlayerCommandPreviews {
 public:
  static constexpr float kAimingWidth = 0.4f;
  static constexpr int32_t kArrowSegments = 60;
  static constexpr float kArrowSpacing = 8.0f;
  static constexpr float kArrowHeight = 2.0f;

  CPlayerCommandPreviews(const CMatColor& selected, const CMatColor& other);
  ~CPlayerCommandPreviews();
  CPlayerCommandPreviews(const CPlayerCommandPreviews&) = delete;
  CPlayerCommandPreviews& operator=(const CPlayerCommandPreviews&) = delete;

  // Every entry free and switched off.
  void ResetAll();
  void AddPath(const CNavPath& path, CNavMesh& mesh, Logic::KS::CCombatRayCaster& rays, bool selected, float t);
  void AddCurve(const CMatVector3& start, const CMatVector3& target, float angle, bool reaches,
                Logic::KS::CCombatRayCaster* rays, bool selected, float t);
  void AddAiming(const CMatVector3& from, const CMatVector3& to, bool selected, float t);
  void AddSight(const Logic::KS::CPlayerSightCone& cone, bool selected);
  void AddArrow(const CMatVector3& from, const CMatVector3& to, Logic::KS::CCombatRayCaster* rays, bool selected);
  // The previews in use: paths, curves, aiming lines, sight cones, arrows.
  void Collect(std::vector<Game::CWorldViewItem*>& items) const;

  // Entries in use of each pool, in the order above.
  int32_t CountInUse(int32_t pool) const;
  const CMatColor& GetSelectedColor() const { return m_selected; }
  const CMatColor& GetOtherColor() const { return m_other; }

  struct CPathEntry {
    bool inUse = false;
    Logic::KS::CPathMarkerTrack track;
    std::unique_ptr<Game::KS::CPlayerPathPreview> preview;
  };
  struct CCurveEntry {
    bool inUse = false;
    std::unique_ptr<Game::KS::CPlayerCurvePreview> preview;
    std::vector<CMatVector3> points;
  };
  template <typename Preview>
  struct CEntry {
    bool inUse = false;
    std::unique_ptr<Preview> preview;
  };
  const std::vector<CPathEntry>& GetPaths() const { return m_paths; }
  const std::vector<CCurveEntry>& GetCurves() const { return m_curves; }
  const std::vector<CEntry<Game::KS::CPlayerAimingPreview>>& GetAimings() const { return m_aimings; }
  const std::vector<CEntry<Game::KS::CPlayerSightPreview>>& GetSights() const { return m_sights; }
  const std::vector<CEntry<Game::KS::CPlayerArrowPreview>>& GetArrows() const { return m_arrows; }

 private:
  CMatColor m_selected;
  CMatColor m_other;
  std::vector<CPathEntry> m_paths;
  std::vector<CCurveEntry> m_curves;
  std::vector<CEntry<Game::KS::CPlayerAimingPreview>> m_aimings;
  std::vector<CEntry<Game::KS::CPlayerSightPreview>> m_sights;
  std::vector<CEntry<Game::KS::CPlayerArrowPreview>> m_arrows;
};

// One stack of icons: the commands a member carries out at one place.
class CPlayerCommandStackElement : public CUIWindowButtonElement {
 public:
  static constexpr int32_t kMessage = 117;
  static constexpr int32_t kToolTip = 56;
  static constexpr int32_t kSize = 32;
  static constexpr int32_t kBackgroundImage = 162;
  static constexpr int32_t kRemoveImage = 5;

  struct CRecord {
    Logic::KS::CPlayerCommand command;
    int32_t count = 1;
  };

  CPlayerCommandStackElement(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style);

  bool OnMouse(CUIControls& input, float timeStep) override;
  void OnVisibilityChanged(bool visible) override;
  void Draw(CUIDisplay& display) override;

  void SetLastOfSelected(bool on);
  // One more of the last record when it is the same attack, else a record.
  void AddCommand(const Logic::KS::CPlayerCommand& command);
  void ClearCommands() { m_records.clear(); }
  void SetColor(CUIColor color) { m_color = color; }
  void SetAnchor(int32_t x, int32_t y) {
    m_anchorX = static_cast<int16_t>(x);
    m_anchorY = static_cast<int16_t>(y);
  }

  const std::vector<CRecord>& GetRecords() const { return m_records; }
  CUIColor GetColor() const { return m_color; }
  int16_t GetAnchorX() const { return m_anchorX; }
  int16_t GetAnchorY() const { return m_anchorY; }
  bool IsLastOfSelected() const { return m_lastOfSelected; }
  // The cell of record k (0 the bottom one).
  CUIRect GetCell(int32_t k) const;

 private:
  CDesktop* m_desktop;
  CDspTexture* m_icons;
  std::vector<CRecord> m_records;
  CUIColor m_color;
  int16_t m_anchorX = 0;
  int16_t m_anchorY = 0;
  bool m_lastOfSelected = false;
  float m_time = 0.0f;
};

class CPlayerCommandStack : public CUIWindow {
 public:
  static constexpr const char* kStyle = "ButtonCombatActionIcon";
  static constexpr int32_t kSelectedGradient = 16;
  static constexpr int32_t kOtherGradient = 17;
  static constexpr uint8_t kSelectedAlpha = 255;
  static constexpr uint8_t kOtherAlpha = 180;

  CPlayerCommandStack(CDesktop* desktop, const CUIRect& rect, uint8_t depth);
  ~CPlayerCommandStack() override;

  // Rebuilds when marked, then places the stacks for the current camera and
  // makes the previews; answers where the selected member ends its plan
  // (an empty pose when no click preview was asked for).
  Logic::KS::CPlayerPose Update(float totalTime, Logic::KS::CPlayerSquad* squad, const CCommandStackLevel& level,
                                bool previewsWanted, std::vector<Game::CWorldViewItem*>& items);
  void MarkForRebuild() { m_rebuild = true; }
  bool IsMarkedForRebuild() const { return m_rebuild; }

  const std::vector<CPlayerCommandStackElement*>& GetStacks() const { return m_stacks; }
  CPlayerCommandPreviews& GetPreviews() const { return *m_previews; }

 private:
  struct CPreviewContext {
    const Logic::KS::CPlayerControlQueue* control;
    bool selected;
    float time;
    Logic::KS::CPlayerPose pose;
  };

  void Rebuild(Logic::KS::CPlayerSquad& squad, const CCommandStackLevel& level);
  CPlayerCommandStackElement* OpenStack();
  // Adds the command's previews and moves the context's pose to where the
  // command leaves the character; `position` is its place in the plan (the
  // plan's size for a command after it).
  void AddPreviews(const Logic::KS::CPlayerCommand& command, const std::vector<Logic::KS::CPlayerCommand>& plan,
                   size_t position, CPreviewContext& context, const CCommandStackLevel& level);

  CDesktop* m_desktop;
  uint8_t m_depth;
  bool m_rebuild = true;
  std::unique_ptr<CPlayerCommandPreviews> m_previews;
  std::vector<CPlayerCommandStackElement*> m_stacks;
};

}  // namespace Client::Interface
