#pragma once
// The root window of the game's interface. It owns the interface fonts,
// templates and text tables, the five full-screen modules (strategic map,
// combat HUD, main menu, game start, game over), the overlays above them,
// the tooltip, the quest notices, the desktop-wide button groups and the
// interface state file "interface.dat" in the user folder. Buttons of every
// screen pass their message ids up the window tree; the ids no screen
// handles reach OnMessage here, which switches modules, opens and closes
// overlays, starts games and asks the client system to load and save.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/display/view_matrices.h"
#include "code_shared/ui/desktop.h"

class CBaseProgress;
class CBaseStreamIn;
class CDspTexture;
class CUIDisplayQuad3DElement;
class CUIDisplayVideoElement;
class CUITemplates;
struct CMatVector3;

namespace Client {
class CScreenFader;
}  // namespace Client

namespace Game::KS {
class CCursor;
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CContainer;
class CItemRecord;
class CQuestState;
class CSystem;
class CWorld;
class CWorldCharacter;
class CWorldTrader;
}  // namespace Logic::KS

namespace Client::Interface {

class CButtonGroups;
class CCombatHUD;
class CGameOver;
class CGameStart;
class CLivePortraitBodies;
class CMainMenu;
class CPlayerPortraitBodies;
class CModule;
class COverlayWindow;
class CQuestUpdateWindow;
class CTutorial;
class CToolTipView;

// The interface's view of the client system.
class CDesktopCallbacks {
 public:
  virtual ~CDesktopCallbacks() = default;
  // A tactical level, fresh or (with a stream) from a save.
  virtual void LoadLevel(const std::string& levelName, CBaseStreamIn* stream) = 0;
  // -1 loads nothing.
  virtual void LoadGame(int32_t slot) = 0;
  // Slot -1 lets the save-slot index pick a new slot of the kind.
  virtual void SaveGame(int32_t key, int32_t slot) = 0;
};

class CDesktop : public CUIDesktop {
 public:
  enum : int32_t { kStrategicMap = 0, kCombatHUD = 1, kMainMenu = 2, kGameStart = 3, kGameOver = 4, kNoModule = 5 };
  static constexpr int32_t kModuleCount = 5;
  enum : int32_t {
    kExchange = 0,
    kLooting = 1,
    kTrade = 2,
    kMilitia = 3,
    kCharacter = 4,
    kLaptop = 5,
    kOptions = 6,
    kDialog = 7,
    kNoOverlay = 8
  };
  static constexpr int32_t kOverlayCount = 8;
  // Text-table slots.
  enum : int32_t {
    kMainTexts = 0,
    kHelpTexts = 1,
    kMailTexts = 2,
    kEquipmentTexts = 3,
    kCharacterTexts = 4,
    kQuestTexts = 5
  };
  static constexpr int32_t kTextTableCount = 6;
  // Each slot's table: the templates' name for its id, and its file below
  // "interface\" (".ctx").
  static constexpr const char* kTextIdNames[kTextTableCount] = {"EMainTextID",      "EHelpTextID", "EMailTextID",
                                                                "EEquipmentTextID", "ECharTextID", "EQuestTextID"};
  static constexpr const char* kTextFiles[kTextTableCount] = {"main",      "help",      "mail",
                                                              "equipment", "character", "quests"};
  static constexpr uint8_t kStateFileVersion = 1;
  static constexpr const char* kStateFileName = "interface.dat";
  static constexpr float kBuildVersion = 0.91f;
  static constexpr const char* kBuildText = "FINAL Dec 22 2011";

  // The data folder holds "interface\" with the fonts, templates and text
  // tables; the state file lives in the user folder. Reading them can fail:
  // GetStartError then names the file, and the interface must not be used.
  CDesktop(const std::string& dataFolder, const std::string& userFolder, const CUIRect& rect, Game::KS::CCursor* cursor,
           Client::CScreenFader* fader, Game::KS::CSystem* game, CDesktopCallbacks* callbacks);
  ~CDesktop() override;

  const std::string& GetStartError() const { return m_startError; }

  // Creates every screen, inside a progress step "Interface".
  void CreateScreens(CBaseProgress* progress);

  void SetModule(int32_t index, bool force);
  // Opens the overlay of the kind; one already open goes at once (no fade),
  // through its own close hook and the module's.
  void ShowOverlay(int32_t kind);
  void CloseOverlay();
  // The two characters' inventories side by side.
  void OpenExchange(Logic::KS::CWorldCharacter& first, Logic::KS::CWorldCharacter& second);
  // The character's bag beside a container, or beside a trader's stock.
  void OpenLooting(Logic::KS::CWorldCharacter& character, Logic::KS::CContainer& container);
  void OpenTrade(Logic::KS::CWorldCharacter& character, Logic::KS::CWorldCharacter& traderCharacter,
                 Logic::KS::CWorldTrader& trader);
  // The character's bag beside a militia member's equipment; what is thrown
  // away lands at the position.
  void OpenMilitia(Logic::KS::CWorldCharacter& character, Logic::KS::CWorldCharacter& militia,
                   const CMatVector3& dropPosition);
  // The conversations of the dialog overlay; each fills it, then shows it.
  void OpenHiringDialog(const Logic::KS::CWorldCharacter& character);
  void OpenQuestDialog(int32_t targetId, const Logic::KS::CWorldCharacter& character,
                       const Logic::KS::CQuestState& entry);
  void OpenRecruitingDialog(const Logic::KS::CWorldCharacter& character, const std::string& mercenaryName);
  // The character screen for the world character; thrown items land at the point.
  void OpenCharacterScreen(Logic::KS::CWorldCharacter& character, const CMatVector3& point);

  bool GetKeyName(int32_t key, std::u16string& name) override;
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  bool ShowToolTip(const std::u16string& text) override;

  void SetViewMatrices(const CDspViewMatrices& matrices) { m_viewMatrices = matrices; }
  // Before the world pass: the current module's and the open overlay's.
  void PreRender();
  // After the display device was restored.
  void Refresh();
  // The campaign's world ends (a new game, a load): every module lets go of
  // its characters and objects.
  void ReleaseWorld();

  // Entry `id` of the table in `slot`; the invalid text when the slot or
  // the id is not in the table.
  const std::u16string& GetText(int32_t slot, int32_t id) const;
  const std::u16string& GetItemText(int32_t n) const { return GetText(kEquipmentTexts, n); }
  const std::u16string& GetItemDescription(int32_t n) const { return GetText(kEquipmentTexts, 7001 + n); }
  void PlayItemSound(const Logic::KS::CItemRecord& item);
  // The character's picture and its 96 x 96 cell; null, leaving `source`
  // as it was, for a name not in the table.
  CDspTexture* GetMugshot(const std::string& name, CUIRect& source) const;
  CDspTexture* GetWorldMapIcon(int32_t index, bool first, bool second, CUIRect& source) const;
  // The lettered label of squad n.
  void FormatIndexedName(std::u16string& out, int32_t n) const;
  // The world point on the screen, each coordinate held to -15000..15000.
  void WorldToScreen(CUIPoint& out, const CMatVector3& point) const;

  // The windows of the table; null where a screen is not built.
  CModule* GetModule(int32_t index) const;
  COverlayWindow* GetOverlay(int32_t kind) const;
  int32_t GetCurrentModule() const { return m_currentModule; }
  int32_t GetPreviousModule() const { return m_previousModule; }
  int32_t GetOpenOverlayKind() const { return m_openOverlayKind; }
  COverlayWindow* GetOpenOverlay() const { return m_openOverlay; }
  CMainMenu* GetMainMenu() const;
  CGameStart* GetGameStart() const;
  CGameOver* GetGameOver() const;
  CCombatHUD* GetCombatHUD() const;
  CToolTipView* GetToolTipView() const { return m_toolTip; }
  CQuestUpdateWindow* GetQuestUpdateWindow() const { return m_questUpdates; }
  CTutorial* GetTutorial() const { return m_tutorial.get(); }
  // Screens of later issues take their place in the table here.
  void SetModuleWindow(int32_t index, CModule* module);
  void SetOverlayWindow(int32_t kind, COverlayWindow* overlay);

  CUITemplates* GetTemplates() const { return m_templates.get(); }
  CButtonGroups& GetButtonGroups() const { return *m_buttonGroups; }
  CUIDisplayQuad3DElement* GetQuad3DElement() const { return m_quad3D.get(); }
  CUIDisplayVideoElement* GetVideoElement() const { return m_video.get(); }
  Game::KS::CSystem* GetGame() const { return m_game; }
  // The body data live portraits draw heads from; null without a game.
  CLivePortraitBodies* GetPortraitBodies();
  Logic::KS::CSystem* GetLogic() const;
  // Null before a campaign exists.
  Logic::KS::CWorld* GetWorld() const;
  CDesktopCallbacks* GetCallbacks() const { return m_callbacks; }
  Game::KS::CCursor* GetCursor() const { return m_cursor; }
  Client::CScreenFader* GetFader() const { return m_fader; }
  const std::string& GetDataFolder() const { return m_dataFolder; }
  const std::string& GetStateFilePath() const { return m_stateFilePath; }
  int32_t GetTextTableId(int32_t slot) const;
  uint32_t GetHintCounter() const { return m_hintCounter; }
  void SetHintCounter(uint32_t counter) { m_hintCounter = counter; }
  bool IsQuitRequested() const { return m_quitRequested; }
  void RequestQuit() { m_quitRequested = true; }
  // Whether the pointer may act on the world.
  bool GetWorldInput() const { return m_worldInput; }
  void SetWorldInput(bool on) { m_worldInput = on; }
  float GetTimeStep() const { return m_timeStep; }
  const CUIPoint& GetPointer() const { return m_pointer; }
  // True while a tactical level is loaded.
  bool IsLevelLoaded() const;
  // Whether the location's sector has a level in the data; only such a
  // place can be entered.
  bool HasLevel(int32_t location) const;
  bool IsTutorialMode() const;

  // Writes the interface state file now (the destructor does too).
  bool WriteStateFile() const;
  // The state file's bytes: version, hint counter, the button groups' times.
  static std::string StateBytes(const CButtonGroups& groups, uint32_t hintCounter);
  // Reads them back into the groups and the counter (a counter past the
  // hints starts again at 0). False, with no group left, when they are cut
  // short or damaged.
  static bool ReadStateBytes(const std::string& bytes, CButtonGroups& groups, uint32_t& hintCounter);

 private:
  bool LoadFonts();
  bool LoadTemplates();
  bool LoadTextTables();
  void ReadStateFile();
  // Module switch of the message handlers: nothing when already current.
  void SwitchModule(int32_t index);
  // Hides the current module and shows the new one (none for 5).
  void ApplyModule(int32_t index);
  // Closes the open overlay at once (see ShowOverlay).
  void DropOpenOverlay();
  void StopTutorial();
  void FailStart(const std::string& file, const std::string& problem);

  float m_timeStep = 0.0f;
  CDspViewMatrices m_viewMatrices;
  bool m_quitRequested = false;
  uint32_t m_hintCounter = 0;
  std::unique_ptr<CUIDisplayQuad3DElement> m_quad3D;
  std::unique_ptr<CUIDisplayVideoElement> m_video;
  std::string m_dataFolder;
  std::string m_stateFilePath;
  CDesktopCallbacks* m_callbacks;
  Game::KS::CSystem* m_game;
  Client::CScreenFader* m_fader;
  Game::KS::CCursor* m_cursor;
  CUIPoint m_pointer;
  std::array<int32_t, kTextTableCount> m_textTableIds;
  bool m_worldInput = true;

  // The window table.
  std::array<CModule*, kModuleCount> m_modules{};
  int32_t m_previousModule = kNoModule;
  int32_t m_currentModule = kNoModule;
  std::unique_ptr<CUITemplates> m_templates;
  CQuestUpdateWindow* m_questUpdates = nullptr;
  std::unique_ptr<CTutorial> m_tutorial;
  std::unique_ptr<CButtonGroups> m_buttonGroups;
  std::unique_ptr<CPlayerPortraitBodies> m_portraitBodies;
  CToolTipView* m_toolTip = nullptr;
  std::array<COverlayWindow*, kOverlayCount> m_overlays{};
  int32_t m_openOverlayKind = kNoOverlay;
  COverlayWindow* m_openOverlay = nullptr;

  std::string m_startError;
};

// The body data of the desktop's live portraits; null without a desktop or a
// game (the portraits then stay empty).
inline CLivePortraitBodies* PortraitBodies(CDesktop* desktop) {
  return desktop != nullptr ? desktop->GetPortraitBodies() : nullptr;
}

}  // namespace Client::Interface
