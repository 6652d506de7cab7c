/*
 * Builds the root window of the client's interface and decides what the player sees: one current
 * module, with at most one overlay screen over it. The constructor loads fonts, templates and text
 * tables, stopping at the first problem and storing a message; CreateScreens then makes the
 * windows, and does nothing after a failed start. Per frame, OnMouse advances input, tutorial,
 * quest notices and tooltip, and PreRender reuses its time step. The Open methods settle the open
 * overlay, fill a screen with its subjects and pass it to ShowOverlay. Tooltip and hint progress
 * is read at construction and written back by the destructor.
 */
#include "client/interface/desktop.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "client/interface/button_groups.h"
#include "client/interface/conversation.h"
#include "client/interface/live_portrait.h"
#include "client/interface/character_screen.h"
#include "client/interface/combat_hud.h"
#include "client/interface/event_log.h"
#include "client/interface/exchange.h"
#include "client/interface/game_over.h"
#include "client/interface/game_start.h"
#include "client/interface/laptop.h"
#include "client/interface/looting.h"
#include "client/interface/main_menu.h"
#include "client/interface/militia.h"
#include "client/interface/options.h"
#include "client/interface/overlay_window.h"
#include "client/interface/strategic_map.h"
#include "client/interface/trade.h"
#include "client/interface/wide_format.h"
#include "client/interface/widgets.h"
#include "client/interface/tutorial_windows.h"
#include "presentation/player_feedback.h"
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/random_source.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/system_info.h"
#include "code_shared/base/text_util.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/fs/os_path.h"
#include "code_shared/math/vector3.h"
#include "code_shared/ui/display_elements.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/font.h"
#include "code_shared/ui/templates.h"
#include "code_shared/ui/text.h"
#include "platform/win32/whole_file.h"
#include "presentation/cursor.h"
#include "presentation/player_bodies.h"
#include "presentation/system.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/quest_definition.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"

namespace desktop_detail {

constexpr uint16_t kTextQuads = 20000;
constexpr uint16_t kImageQuads = 2000;
constexpr uint16_t kLines = 1500;
constexpr uint16_t kPoints = 3200;
constexpr uint32_t kQuad3DCapacity = 500;
constexpr uint32_t kVideoSlots = 10;
// Each entry serves both as the file name under the interface folder and as the name the font is
// found by afterwards.
constexpr const char* kFonts[4] = {"universe", "fixed", "courier", "verdana_bold"};
// Colour A of these gradients are the game's interface colours 0-3.
constexpr int32_t kInterfaceGradients[4] = {17, 16, 18, 19};
constexpr int32_t kFeedbackDefaultText = 827;  // main table
constexpr const char* kToolTipStyle = "TextToolTip";
// Only the starting place: OnMouse moves the tooltip beside the pointer each frame it is visible
// and keeps its width and height.
const CUIRect kToolTipRect(100, 100, 400, 120);
constexpr uint8_t kToolTipDepth = 115;
constexpr const char* kBarsStyle = "ButtonPlayerBars";
constexpr int32_t kToolTipOffsetX = 24;
constexpr int32_t kToolTipOffsetY = 22;
constexpr int32_t kToolTipMargin = 5;
// Lies well inside the 16-bit range of a CUIPoint, so a clamped coordinate can be cast without
// overflowing.
constexpr float kWorldToScreenLimit = 15000.0f;
// A stored hint counter must lie from 0 to 24; ReadStateBytes turns anything higher into 0.
constexpr uint32_t kHintCount = 25;
constexpr int32_t kEscapeKey = 48;
const std::u16string kInvalidText = u"<invalid text>";

// The pictures of the campaign's people on the mugshot sheet: a 100-pixel
// grid of 96 x 96 cells.
struct CMugshot {
  const char* name;
  // Goes into the texture name as two digits, so sheet 0 is looked up as ui_character_mugshots_00.
  int32_t sheet;
  // The top left pixel of the cell; GetMugshot adds the cell size to get the other corner.
  int16_t x, y;
};
// Eight cells make a row, so the entry at index 8 starts the second row at (0, 100). GetMugshot
// takes the first entry whose name matches, so a name should stand here once.
constexpr CMugshot kMugshots[] = {
    {"Brann Tolle", 0, 0, 0},      {"Ilse Varga", 0, 100, 0},    {"Otto Kern", 0, 200, 0},
    {"Aldo Venn", 0, 300, 0},      {"Mira Holt", 0, 400, 0},     {"Morvane", 0, 500, 0},
    {"Halvek", 0, 600, 0},         {"Cora Lind", 0, 700, 0},     {"Dagan Roe", 0, 0, 100},
    {"Esme Tarr", 0, 100, 100},    {"Fenn Oakes", 0, 200, 100},  {"Greta Moss", 0, 300, 100},
    {"Hale Dunmore", 0, 400, 100}, {"Ines Carrow", 0, 500, 100}, {"Jory Fane", 0, 600, 100},
    {"Kasia Wren", 0, 700, 100},   {"Lute Marren", 0, 0, 200},   {"Maren Hask", 0, 100, 200},
    {"Nils Brecht", 0, 200, 200},  {"Orla Quist", 0, 300, 200},  {"Piet Sandor", 0, 400, 200},
    {"Rhea Colt", 0, 500, 200},    {"Sten Ivory", 0, 600, 200},  {"Tamsin Rook", 0, 700, 200},
    {"Ulric Vane", 0, 0, 300},     {"Vesna Kell", 0, 100, 300},  {"Wade Harrow", 0, 200, 300},
    {"Xenia Dorn", 0, 300, 300},   {"Yaro Pell", 0, 400, 300},   {"Zora Lenk", 0, 500, 300},
    {"Abel Strand", 0, 600, 300},  {"Brisa Holm", 0, 700, 300},  {"Cato Fenwick", 0, 0, 400},
    {"Della Rusk", 0, 100, 400},   {"Emil Grane", 0, 200, 400},  {"Fara Olsen", 0, 300, 400},
    {"Gideon Ash", 0, 400, 400},   {"Hedda Vos", 0, 500, 400},   {"Ivo Marsh", 0, 600, 400},
    {"Juna Pike", 0, 700, 400},    {"Kurt Bellamy", 0, 0, 500},  {"Lena Sorrel", 0, 100, 500},
    {"Mads Ulver", 0, 200, 500},   {"Nadia Crane", 0, 300, 500},
};
// Adding or removing a person means changing this number as well, or the build stops.
static_assert(std::size(kMugshots) == 44);
constexpr int32_t kMugshotSize = 96;

// Works on its own copy and serves messages only; the paths used to open files keep their
// backslashes.
std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// A window is as visible as the least visible of its ancestors.
constexpr float kUnseenAlpha = 0.001f;

// One line per named element the player can see: where it lies on the
// screen and whether it takes input.
void ReportWindows(const CUIWindow& window, CBaseStateReport::CLines& lines) {
  for (const CUIWindow* child : window.GetChildren()) {
    // Skipping a child skips its whole subtree, so a visible window inside a hidden or fully faded
    // parent is not reported.
    if (!child->IsVisible() || child->GetAlpha() <= kUnseenAlpha) continue;
    if (const auto* element = dynamic_cast<const CUIWindowElement*>(child);
        element != nullptr && !element->GetName().empty()) {
      const CUIRect& r = child->GetRect();
      lines.Add("window", element->GetName(), r.left, r.top, r.Width(), r.Height(), !child->HasFlag(UIW_DISABLED));
    }
    // Runs for unnamed windows too: they get no line of their own, but named elements inside them
    // still do.
    ReportWindows(*child, lines);
  }
}

}  // namespace desktop_detail

namespace dd = desktop_detail;

namespace Client::Interface {

// The steps build on each other: the gradients and text table ids come from the templates, and the
// feedback text comes from the text tables. A failed step returns early and leaves a desktop whose
// later members are still null, with m_startError telling why.
CDesktop::CDesktop(const std::string& dataFolder, const std::string& userFolder, const CUIRect& rect,
                   Game::KS::CCursor* cursor, Client::CScreenFader* fader, Game::KS::CSystem* game,
                   CDesktopCallbacks* callbacks)
    : CUIDesktop(rect, dd::kTextQuads, dd::kImageQuads, dd::kLines, dd::kPoints), m_dataFolder(dataFolder),
      m_stateFilePath(userFolder + kStateFileName), m_callbacks(callbacks), m_game(game), m_fader(fader),
      m_cursor(cursor) {
  // -1 marks a slot without a text table id, which is also what GetTextTableId gives for a slot
  // out of range.
  m_textTableIds.fill(-1);
  // The callback holds a bare pointer to this desktop, so it must be unregistered before any of
  // the windows it walks are gone. It is registered ahead of the loading steps and therefore also
  // exists after a failed start.
  CBaseStateReport::Instance().Register(this, "desktop", [this](CBaseStateReport::CLines& lines) {
    lines.Add("module", m_currentModule);
    lines.Add("overlay", m_openOverlayKind);
    desktop_detail::ReportWindows(*this, lines);
    // The tooltip as far as it has faded in (0 to 100), where it lies and
    // what it says.
    if (m_toolTip != nullptr && m_toolTip->IsVisible()) {
      const CUIRect& r = m_toolTip->GetRect();
      std::string text;
      // The report takes bytes, so each UTF-16 unit is narrowed to one character.
      for (const char16_t unit : m_toolTip->GetShownText()) text += static_cast<char>(NarrowUnit(unit));
      // Adding 0.5 before the cast rounds to the nearest percent: an alpha of 0.257 is reported as
      // 26, not 25.
      lines.Add("tooltip", static_cast<int32_t>(m_toolTip->GetAlpha() * 100.0f + 0.5f), r.left, r.top, r.Width(),
                r.Height(), text);
    }
  });
  m_quad3D = std::make_unique<CUIDisplayQuad3DElement>(GetDisplay(), dd::kQuad3DCapacity);
  m_video = std::make_unique<CUIDisplayVideoElement>(GetDisplay(), dd::kVideoSlots);
  if (!LoadFonts() || !LoadTemplates()) return;
  if (m_game != nullptr) {
    uint32_t colors[4];
    for (int32_t i = 0; i < 4; ++i) colors[i] = m_templates->GetColorGradient(dd::kInterfaceGradients[i]).A.Value;
    m_game->SetColourGradients(colors[0], colors[1], colors[2], colors[3]);
  }
  if (!LoadTextTables()) return;
  // What a character's floating "default text" event shows above its head.
  Game::KS::SetFeedbackDefaultText(GetText(kMainTexts, dd::kFeedbackDefaultText));
  // Made only once everything above has loaded, and needed by ReadStateFile, which fills it.
  // WriteStateFile takes a null here to mean that there is no state to save.
  m_buttonGroups = std::make_unique<CButtonGroups>(this);
  ReadStateFile();
}

void CDesktop::FailStart(const std::string& file, const std::string& problem) {
  // Keeps the first problem only, since later ones may just follow from it. A non-empty message is
  // also the mark of a failed start that CreateScreens and the destructor test.
  if (m_startError.empty()) m_startError = "The interface file " + dd::Slashed(file) + " " + problem + ".";
}

bool CDesktop::LoadFonts() {
  for (const char* name : dd::kFonts) {
    const std::string path = m_dataFolder + "interface\\" + name + ".jff";
    if (!CFsFileSystem::Instance()->FileExists(path)) {
      FailStart(path, "is missing");
      return false;
    }
    AddFont(path, name);
    const CUIFont* font = FindFont(name);
    // A font object alone is not enough: one that reports a load error or holds no sizes fails the
    // start as well.
    if (font == nullptr || !font->GetLoadError().empty() || font->GetSizes().empty()) {
      FailStart(path, "cannot be read (" + (font != nullptr ? font->GetLoadError() : std::string("no font")) + ")");
      return false;
    }
  }
  return true;
}

bool CDesktop::LoadTemplates() {
  const std::string path = m_dataFolder + "interface\\interface.cui";
  if (!CFsFileSystem::Instance()->FileExists(path)) {
    FailStart(path, "is missing");
    return false;
  }
  m_templates = std::make_unique<CUITemplates>(path);
  if (!m_templates->GetLoadError().empty()) {
    FailStart(path, "cannot be read (" + m_templates->GetLoadError() + ")");
    // Templates that failed to load are dropped, so no later code can look up styles or ids in a
    // half-read set.
    m_templates.reset();
    return false;
  }
  return true;
}

bool CDesktop::LoadTextTables() {
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  const int32_t language = info != nullptr ? info->m_language : 0;
  // A missing system info or a language number outside the table falls back to entry 0, so the
  // index is in range whatever was configured.
  const char* code = kBaseLanguages[language >= 0 && language < kBaseLanguageCount ? language : 0].m_lowerCode;
  for (int32_t slot = 0; slot < kTextTableCount; ++slot) {
    const std::string path = m_dataFolder + "interface\\" + kTextFiles[slot] + ".ctx";
    const int32_t id = m_templates->FindTemplateId(kTextIdNames[slot]);
    // Stored even when it is -1, so the slot then reads as having no table. The file check below
    // comes first all the same: a missing file fails the start whether or not the templates name
    // an id for it.
    m_textTableIds[static_cast<size_t>(slot)] = id;
    if (!CFsFileSystem::Instance()->FileExists(path)) {
      FailStart(path, "is missing");
      return false;
    }
    if (id == -1) {
      // Its texts then show as invalid; the game goes on.
      std::fprintf(stderr, "interface: the templates name no id for the text table %s; its texts stay empty\n",
                   dd::Slashed(path).c_str());
      continue;
    }
    AddTextTable(path, code, id);
    const CUIText* table = GetTextTable(id);
    // A table that loads but holds no texts is treated as damage too, as every lookup in it would
    // come up empty.
    if (table == nullptr || !table->IsComplete() || table->GetCount() == 0) {
      FailStart(path, "is damaged");
      return false;
    }
  }
  return true;
}

void CDesktop::ReadStateFile() {
  const std::string osPath = FsResolveOsPath(m_stateFilePath);
  std::string bytes, error;
  const Win32FileRead read = Win32ReadWholeFile(osPath, bytes, error);
  // No file is a normal case, as on a first start: nothing is reported, and the groups and the
  // counter stay as they were constructed.
  if (read == Win32FileRead::kMissing) return;
  // A file that could not be read never reaches the parser. Both kinds of failure end in the same
  // reset below, which also clears groups that were only partly filled before the data ran out.
  const bool ok = read == Win32FileRead::kRead && ReadStateBytes(bytes, *m_buttonGroups, m_hintCounter);
  if (!ok) {
    // The tooltips and hints only start afresh; the file is written anew at exit.
    m_hintCounter = 0;
    m_buttonGroups->Clear();
    std::fprintf(stderr, "interface: %s is damaged (%s); the tooltips and hints start afresh\n", osPath.c_str(),
                 read == Win32FileRead::kRead ? "cut short" : error.c_str());
  }
}

// Reads the fields in the order StateBytes writes them: one byte of version, four bytes of hint
// counter, then the button groups. A change to one method's layout needs the same change in the
// other.
bool CDesktop::ReadStateBytes(const std::string& bytes, CButtonGroups& groups, uint32_t& hintCounter) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  uint8_t version = 0;
  uint32_t hint = 0;
  StreamReadU8(in, version);
  StreamReadU32(in, hint);
  // One test covers both reads above, because a failed stream stays failed. The caller's counter
  // is untouched up to here.
  if (in.HasFailed()) {
    groups.Clear();
    return false;
  }
  if (!groups.Read(in)) return false;
  // Set only after the groups were read in full, so a failed read leaves the caller's counter
  // alone. A stored 24 is kept, while 25 becomes 0.
  hintCounter = hint < dd::kHintCount ? hint : 0;
  return true;
}

std::string CDesktop::StateBytes(const CButtonGroups& groups, uint32_t hintCounter) {
  CBaseMemoryStreamOut out(256);
  StreamWriteU8(out, kStateFileVersion);
  StreamWriteU32(out, hintCounter);
  groups.Write(out);
  // Built from pointer and length, not as a C string, because the binary data can contain zero
  // bytes.
  return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}

bool CDesktop::WriteStateFile() const {
  if (m_buttonGroups == nullptr) return false;
  return Win32ReplaceWholeFile(FsResolveOsPath(m_stateFilePath), StateBytes(*m_buttonGroups, m_hintCounter));
}

CDesktop::~CDesktop() {
  // Comes first, so that no state report can walk the window tree while it is being taken apart.
  CBaseStateReport::Instance().Unregister(this);
  // Only a desktop that read its state rewrites it: a failed start keeps the
  // player's file as it was.
  if (m_startError.empty() && !WriteStateFile())
    std::fprintf(stderr, "interface: %s could not be written\n", FsResolveOsPath(m_stateFilePath).c_str());
  for (CModule*& module : m_modules) {
    if (module != nullptr) module->Destroy();
    module = nullptr;
  }
  m_templates.reset();
  m_quad3D.reset();
  m_video.reset();
  m_buttonGroups.reset();
}

// Meant to follow the constructor as a separate step, since loading the resources takes time and
// can report progress. The progress object may be null.
void CDesktop::CreateScreens(CBaseProgress* progress) {
  if (!m_startError.empty()) return;
  if (progress != nullptr) progress->BeginStep(0.5f, "Interface");
  // The resources are loaded before the first window is made, because windows take their styles by
  // name while they are built, as the tooltip does below.
  m_templates->LoadResources(*this, m_dataFolder + "interface\\", progress);
  const CUIRect& rect = GetRect();

  // The tutorial's windows come first in the window tree, then the overlays
  // by kind, the tooltip and the modules by index; each list is made in its
  // own order and then added.
  m_tutorial = std::make_unique<CTutorial>(this, rect, m_game);

  // Starts out all null, so a kind that gets no window here simply leaves its slot empty in
  // SetOverlayWindow.
  std::array<COverlayWindow*, kOverlayCount> overlays{};
  overlays[kDialog] = new CDialogWindow(this, rect, m_game);
  overlays[kCharacter] = new CPlayerCharacter(this, rect, m_game);
  overlays[kLooting] = new CPlayerLooting(this, rect, m_game);
  overlays[kTrade] = new CPlayerTrade(this, rect, m_game);
  overlays[kMilitia] = new CPlayerMilitia(this, rect, m_game);
  overlays[kExchange] = new CPlayerExchange(this, rect, m_game);
  overlays[kOptions] = new COptionsWindow(this, rect, m_game, false);
  overlays[kLaptop] = new CLaptopWindow(this, rect, m_game);
  for (int32_t kind = 0; kind < kOverlayCount; ++kind) SetOverlayWindow(kind, overlays[static_cast<size_t>(kind)]);

  m_toolTip = new CToolTipView(this, dd::kToolTipRect, GetElementStyle(dd::kToolTipStyle));
  m_toolTip->SetVisible(false);
  m_toolTip->SetLayer(dd::kToolTipDepth);
  AddChild(m_toolTip);

  auto* mainMenu = new CMainMenu(this, rect, m_game);
  mainMenu->SetBuildLabel(kBuildVersion, kBuildText);
  m_modules[kMainMenu] = mainMenu;
  m_modules[kStrategicMap] = new CStrategicMap(this, rect, m_game);
  m_modules[kCombatHUD] = new CCombatHUD(this, rect, m_game);
  m_modules[kGameOver] = new CGameOver(this, rect, m_game);
  m_modules[kGameStart] = new CGameStart(this, rect, m_game);
  // The modules were put straight into the array above; this loop adds them to the tree by index,
  // whatever order they were made in. All start hidden until ApplyModule shows one.
  for (CModule* module : m_modules) {
    if (module == nullptr) continue;
    module->SetVisible(false);
    AddChild(module);
  }

  m_questUpdates = new CQuestUpdateWindow(this, rect);
  AddChild(m_questUpdates);

  if (CUIElementStyle* bars = GetElementStyle(dd::kBarsStyle)) {
    // Without offsets the player bars stay in place when they are hovered over or pressed.
    bars->PressedOffsetX = bars->PressedOffsetY = 0;
    bars->HoverOffsetX = bars->HoverOffsetY = 0;
  }
  if (progress != nullptr) progress->EndStep();
}

// Answers null for an index out of range as well as for an empty slot, so callers can pass
// m_currentModule without checking it first.
CModule* CDesktop::GetModule(int32_t index) const {
  return index >= 0 && index < kModuleCount ? m_modules[static_cast<size_t>(index)] : nullptr;
}

COverlayWindow* CDesktop::GetOverlay(int32_t kind) const {
  return kind >= 0 && kind < kOverlayCount ? m_overlays[static_cast<size_t>(kind)] : nullptr;
}

// A dynamic_cast of null gives null, so this and the next three getters also work before
// CreateScreens has run.
CMainMenu* CDesktop::GetMainMenu() const { return dynamic_cast<CMainMenu*>(GetModule(kMainMenu)); }
CGameStart* CDesktop::GetGameStart() const { return dynamic_cast<CGameStart*>(GetModule(kGameStart)); }
CGameOver* CDesktop::GetGameOver() const { return dynamic_cast<CGameOver*>(GetModule(kGameOver)); }
CCombatHUD* CDesktop::GetCombatHUD() const { return dynamic_cast<CCombatHUD*>(GetModule(kCombatHUD)); }

// Takes over the module and destroys the one it replaces. The new window is visible only if its
// index is the current one, so a replacement during play shows up at once without a call to
// SetModule.
void CDesktop::SetModuleWindow(int32_t index, CModule* module) {
  if (index < 0 || index >= kModuleCount) return;
  CModule*& entry = m_modules[static_cast<size_t>(index)];
  if (entry != nullptr) entry->Destroy();
  entry = module;
  if (module == nullptr) return;
  module->SetVisible(index == m_currentModule);
  AddChild(module);
}

void CDesktop::SetOverlayWindow(int32_t kind, COverlayWindow* overlay) {
  if (kind < 0 || kind >= kOverlayCount) return;
  COverlayWindow*& entry = m_overlays[static_cast<size_t>(kind)];
  if (entry != nullptr) {
    // The open overlay is being replaced: the desktop must forget it before Destroy, or
    // m_openOverlay would point at a dead window. This path does not run the close hooks that
    // DropOpenOverlay runs.
    if (m_openOverlay == entry) {
      m_openOverlay = nullptr;
      m_openOverlayKind = kNoOverlay;
    }
    entry->Destroy();
  }
  entry = overlay;
  if (overlay == nullptr) return;
  // A new overlay starts hidden; ShowOverlay is what brings it up.
  overlay->SetVisible(false);
  AddChild(overlay);
}

Logic::KS::CSystem* CDesktop::GetLogic() const {
  return m_game != nullptr ? m_game->GetCampaignLogicSystem() : nullptr;
}

Logic::KS::CWorld* CDesktop::GetWorld() const {
  Logic::KS::CSystem* logic = GetLogic();
  return logic != nullptr ? logic->GetWorld() : nullptr;
}

bool CDesktop::IsLevelLoaded() const {
  Logic::KS::CSystem* logic = GetLogic();
  return logic != nullptr && logic->GetLevel() != nullptr;
}

bool CDesktop::IsTutorialMode() const {
  Logic::KS::CSystem* logic = GetLogic();
  // Every campaign mode other than 0 counts as tutorial; without a logic system the answer is
  // false.
  return logic != nullptr && logic->GetCampaignMode() != 0;
}

int32_t CDesktop::GetTextTableId(int32_t slot) const {
  return slot >= 0 && slot < kTextTableCount ? m_textTableIds[static_cast<size_t>(slot)] : -1;
}

void CDesktop::StopTutorial() {
  if (m_tutorial != nullptr) m_tutorial->Stop();
}

// With force, a module can be applied again although it is already current, which hides and shows
// it and stops the tutorial.
void CDesktop::SetModule(int32_t index, bool force) {
  if (index == m_currentModule && !force) return;
  ApplyModule(index);
}

void CDesktop::SwitchModule(int32_t index) {
  if (index != m_currentModule) ApplyModule(index);
}

// An index without a module is accepted: the old module is hidden and none is shown. Applying the
// current module again makes the previous index equal to the current one. An open overlay is left
// as it is.
void CDesktop::ApplyModule(int32_t index) {
  m_previousModule = m_currentModule;
  if (CModule* current = GetModule(m_currentModule)) current->SetVisible(false);
  m_currentModule = index;
  if (CModule* next = GetModule(index)) next->SetVisible(true);
  StopTutorial();
}

void CDesktop::DropOpenOverlay() {
  if (m_openOverlay == nullptr) return;
  // The screen that was open goes at once, but through its close hook and
  // the module's, so that what it held (items moved, a trade's sum, a
  // militia's new weapon) is settled and not lost.
  const int32_t kind = m_openOverlayKind;
  m_openOverlay->CloseAtOnce();
  m_openOverlay = nullptr;
  m_openOverlayKind = kNoOverlay;
  if (CModule* current = GetModule(m_currentModule)) current->OnOverlayClosed(kind);
}

// Opening always closes first, so two overlays are never open together. A kind without a window
// therefore works as a plain close: the old screen goes and nothing takes its place.
void CDesktop::ShowOverlay(int32_t kind) {
  DropOpenOverlay();
  if (m_cursor != nullptr) {
    // What the camera control's reset does to the cursor.
    m_cursor->SetFrozen(false);
    m_cursor->SetHidden(false);
  }
  COverlayWindow* overlay = GetOverlay(kind);
  if (overlay == nullptr) {
    m_openOverlayKind = kNoOverlay;
    return;
  }
  // Set before Show, so that code run from there already finds this overlay as the open one.
  m_openOverlay = overlay;
  overlay->Show();
  m_openOverlayKind = kind;
}

// The ordinary way to close, through Hide, whereas DropOpenOverlay uses CloseAtOnce to make room
// for another screen.
void CDesktop::CloseOverlay() {
  if (m_openOverlay == nullptr) return;
  const int32_t kind = m_openOverlayKind;
  const auto* dialog = kind == kDialog ? dynamic_cast<CDialogWindow*>(m_openOverlay) : nullptr;
  // Asked before Hide, while the dialog still holds the conversation it was opened with. Closing a
  // hiring talk leads back to the laptop's agency page instead of the game view.
  const bool backToLaptop = dialog != nullptr && dialog->GetKind() == CDialogWindow::kHiring;
  m_openOverlay->Hide();
  m_openOverlay->SetVisible(false);
  m_openOverlay = nullptr;
  if (CModule* current = GetModule(m_currentModule)) current->OnOverlayClosed(kind);
  m_openOverlayKind = kNoOverlay;
  if (!backToLaptop) return;
  ShowOverlay(kLaptop);
  if (COverlayWindow* laptop = GetOverlay(kLaptop))
    laptop->OnMessage(0, CLaptopWindow::kPageMessages[CLaptopWindow::kAgencyBrowser], 0);
}

void CDesktop::OpenExchange(Logic::KS::CWorldCharacter& first, Logic::KS::CWorldCharacter& second) {
  auto* exchange = dynamic_cast<CPlayerExchange*>(GetOverlay(kExchange));
  if (exchange == nullptr) return;
  // Must come before SetCharacters: the exchange window may itself be open, and its close has to
  // settle with the old pair before the new one is set. ShowOverlay then finds nothing left to
  // drop. The other Open methods keep the same order.
  DropOpenOverlay();
  exchange->SetCharacters(first, second);
  ShowOverlay(kExchange);
}

void CDesktop::OpenLooting(Logic::KS::CWorldCharacter& character, Logic::KS::CContainer& container) {
  auto* looting = dynamic_cast<CPlayerLooting*>(GetOverlay(kLooting));
  if (looting == nullptr) return;
  // If another container is still being looted in this same window, that session ends here, before
  // the window is given the new one.
  DropOpenOverlay();
  looting->SetCharacterAndContainer(character, container);
  ShowOverlay(kLooting);
}

void CDesktop::OpenTrade(Logic::KS::CWorldCharacter& character, Logic::KS::CWorldCharacter& traderCharacter,
                         Logic::KS::CWorldTrader& trader) {
  auto* trade = dynamic_cast<CPlayerTrade*>(GetOverlay(kTrade));
  if (trade == nullptr) return;
  // An unfinished trade is settled with its own trader first; only then do the new partners go in.
  DropOpenOverlay();
  trade->SetCharacters(character, traderCharacter, trader);
  ShowOverlay(kTrade);
}

void CDesktop::OpenMilitia(Logic::KS::CWorldCharacter& character, Logic::KS::CWorldCharacter& militia,
                           const CMatVector3& dropPosition) {
  auto* screen = dynamic_cast<CPlayerMilitia*>(GetOverlay(kMilitia));
  if (screen == nullptr) return;
  DropOpenOverlay();
  screen->SetCharacters(character, militia, dropPosition);
  ShowOverlay(kMilitia);
}

// Made on first use and kept for later dialogs. While there is no game, or the game has no bodies
// yet, it returns null and tries again at the next call.
CLivePortraitBodies* CDesktop::GetPortraitBodies() {
  if (m_portraitBodies == nullptr && m_game != nullptr)
    if (const Game::KS::CPlayerBodies* bodies = m_game->GetBodies())
      m_portraitBodies = std::make_unique<CPlayerPortraitBodies>(*bodies);
  return m_portraitBodies.get();
}

void CDesktop::OpenHiringDialog(const Logic::KS::CWorldCharacter& character) {
  auto* dialog = dynamic_cast<CDialogWindow*>(GetOverlay(kDialog));
  if (dialog == nullptr) return;
  DropOpenOverlay();
  // Set ahead of OpenHiring on each opening, since the bodies may have been unavailable the last
  // time.
  dialog->SetBodies(GetPortraitBodies());
  dialog->OpenHiring(character);
  ShowOverlay(kDialog);
}

void CDesktop::OpenQuestDialog(int32_t targetId, const Logic::KS::CWorldCharacter& character,
                               const Logic::KS::CQuestState& entry) {
  auto* dialog = dynamic_cast<CDialogWindow*>(GetOverlay(kDialog));
  if (dialog == nullptr) return;
  DropOpenOverlay();
  dialog->SetBodies(GetPortraitBodies());
  dialog->OpenQuest(targetId, character, entry);
  ShowOverlay(kDialog);
}

void CDesktop::OpenRecruitingDialog(const Logic::KS::CWorldCharacter& character, const std::string& mercenaryName) {
  auto* dialog = dynamic_cast<CDialogWindow*>(GetOverlay(kDialog));
  if (dialog == nullptr) return;
  DropOpenOverlay();
  dialog->SetBodies(GetPortraitBodies());
  dialog->OpenRecruiting(character, mercenaryName);
  ShowOverlay(kDialog);
}

void CDesktop::OpenCharacterScreen(Logic::KS::CWorldCharacter& character, const CMatVector3& point) {
  auto* screen = dynamic_cast<CPlayerCharacter*>(GetOverlay(kCharacter));
  if (screen == nullptr) return;
  DropOpenOverlay();
  screen->Open(character, point);
  ShowOverlay(kCharacter);
}

bool CDesktop::OnMouse(CUIControls& input, float timeStep) {
  // Using up the flag means Escape is tested at most once for each time it is set. With a popup
  // open, Escape leaves the overlay alone, and without an overlay the flag stays set.
  if (m_openOverlay != nullptr && m_worldInput) {
    m_worldInput = false;
    if (input.KeyState(dd::kEscapeKey) < 0 && !m_openOverlay->HasOpenPopup()) CloseOverlay();
  }
  m_timeStep = timeStep;
  // Measured from the desktop's own top left corner.
  m_pointer = CUIPoint{static_cast<int16_t>(input.x - m_rect.left), static_cast<int16_t>(input.y - m_rect.top)};
  // The lesson advances before the window tree sees the frame, so that a
  // step shown or closed here is drawn and hit-tested in this same frame.
  if (m_tutorial != nullptr && m_currentModule == kCombatHUD) m_tutorial->Update(timeStep);
  // Cleared before the window tree runs, so a mark found by UpdateFade below was set during this
  // frame. The fade has to stay after CUIWindow::OnMouse for this to hold.
  if (m_toolTip != nullptr) m_toolTip->SetFlag(UIW_CHECKED, false);
  if (Logic::KS::CWorld* world = GetWorld(); world != nullptr && m_questUpdates != nullptr) {
    Logic::KS::CWorldQuestManager& quests = world->GetQuests();
    // Each changed quest is announced once, because the list is cleared right after. While there
    // is no update window, the changes stay in the list.
    for (const Logic::KS::CQuestState* quest : quests.GetChanged())
      m_questUpdates->AddUpdate(quest->GetDefinition().number, quest->state, quest->complete);
    quests.ClearChanged();
  }
  const bool result = CUIWindow::OnMouse(input, timeStep);
  if (m_toolTip != nullptr) {
    m_toolTip->UpdateFade(timeStep);
    if (m_toolTip->IsVisible()) {
      const CUIRect& tip = m_toolTip->GetRect();
      int32_t left = m_pointer.x + dd::kToolTipOffsetX;
      int32_t top = m_pointer.y + dd::kToolTipOffsetY;
      // Pushes the tooltip back inside the margin. With the right edge at 1024, a pointer at 800
      // and a tip 300 wide, left is 824; 1124 passes 1019, so left becomes 719.
      if (left + tip.Width() > m_rect.right - dd::kToolTipMargin)
        left = m_rect.right - dd::kToolTipMargin - tip.Width();
      if (top + tip.Height() > m_rect.bottom - dd::kToolTipMargin)
        top = m_rect.bottom - dd::kToolTipMargin - tip.Height();
      m_toolTip->SetRect(CUIRect(left, top, left + tip.Width(), top + tip.Height()));
    }
  }
  // Both status updates run every frame, whether or not their module is the one shown.
  if (auto* map = dynamic_cast<CStrategicMap*>(GetModule(kStrategicMap))) map->UpdateStatus();
  if (CGameStart* start = GetGameStart()) start->GetWindow()->UpdateStatus();
  return result;
}

void CDesktop::PreRender() {
  // Uses the time step of the last OnMouse call, so OnMouse has to run first in a frame. The
  // module goes before the overlay that lies over it.
  if (CModule* current = GetModule(m_currentModule)) current->PreRender(m_timeStep);
  if (m_openOverlay != nullptr && m_openOverlay->IsVisible()) m_openOverlay->PreRender(m_timeStep);
}

void CDesktop::ReleaseWorld() {
  // Hidden modules are told as well, as they can hold on to world objects just like the current
  // one.
  for (CModule* module : m_modules)
    if (module != nullptr) module->ReleaseWorld();
}

void CDesktop::Refresh() {
  if (m_openOverlay != nullptr) m_openOverlay->Refresh();
  if (CModule* current = GetModule(m_currentModule)) current->Refresh();
}

bool CDesktop::ShowToolTip(const std::u16string& text) {
  if (m_toolTip != nullptr) m_toolTip->SetText(text);
  // The button groups get the same text, as they keep the tooltip progress that the state file
  // stores.
  if (m_buttonGroups != nullptr) m_buttonGroups->OnToolTip(text);
  return true;
}

bool CDesktop::GetKeyName(int32_t key, std::u16string& name) {
  std::u16string keyName;
  const bool known = CUIDesktop::GetKeyName(key, keyName);
  // Wraps the name for use behind a label, with colour codes around it: F1 becomes "
  // |c2|(F1)|c0|". The wrapping is done for an unknown key too, so the return value is the only
  // sign of one.
  name = u" |c2|(" + keyName + u")|c0|";
  return known;
}

const std::u16string& CDesktop::GetText(int32_t slot, int32_t id) const {
  const CUIText* table = GetTextTable(GetTextTableId(slot));
  // The fallback is a constant that lives as long as the program, so returning a reference to it
  // is valid. A negative id is caught before the cast would turn it into a huge index.
  if (table == nullptr || id < 0) return dd::kInvalidText;
  return table->GetString(static_cast<uint32_t>(id));
}

void CDesktop::PlayItemSound(const Logic::KS::CItemRecord& item) {
  using namespace Logic::KS;
  // The general sound, 38 to 43, stands unless a case below replaces it; an item whose type data
  // is missing keeps it. This random number is drawn on every call, even when it is then replaced.
  int32_t sound = 38 + BaseRand() % 6;
  switch (item.GetType()) {
    case kItemTypeCollectible:
      if (const CItemCollectibleData* data = item.GetCollectibleData(); data != nullptr && data->convertToMoney != 0)
        sound = 25;
      break;
    case kItemTypeWeapon:
      if (const CItemWeaponData* data = item.GetWeaponData())
        sound = data->weaponClass == 3 ? 30 + BaseRand() % 2 : 32 + BaseRand() % 4;
      break;
    case kItemTypeAmmunition: sound = 60 + BaseRand() % 2; break;
    case kItemTypeClothing:
      if (const CItemClothingData* data = item.GetClothingData(); data != nullptr && data->clothingKind != 2)
        sound = 27 + BaseRand() % 2;
      break;
    case kItemTypeAttachment:
      if (const CItemAttachmentData* data = item.GetAttachmentData()) sound = data->silencing > 0 ? 59 : 58;
      break;
    default: break;
  }
  PlaySound(sound);
}

CDspTexture* CDesktop::GetMugshot(const std::string& name, CUIRect& source) const {
  for (const dd::CMugshot& mugshot : dd::kMugshots) {
    if (CompareStdStrings(name, mugshot.name, false) != 0) continue;
    char texture[64];
    std::snprintf(texture, sizeof(texture), "ui_character_mugshots_%2.2d", mugshot.sheet);
    source = CUIRect(mugshot.x, mugshot.y, mugshot.x + dd::kMugshotSize, mugshot.y + dd::kMugshotSize);
    return FindTexture(texture);
  }
  // No entry has this name; source is then left as the caller passed it.
  return nullptr;
}

CDspTexture* CDesktop::GetWorldMapIcon(int32_t index, bool first, bool second, CUIRect& source) const {
  // The double remainder keeps negative indexes in the row: -1 becomes column 25 at pixel 500, and
  // 27 wraps to column 1 at pixel 20.
  const int32_t left = 20 * (((index % 26) + 26) % 26);
  // The two flags choose one of four icon rows on the sheet.
  const int32_t top = first ? (second ? 212 : 235) : (second ? 468 : 491);
  source = CUIRect(left, top, left + 20, top + 20);
  return FindTexture("ui_icons_worldmap");
}

void CDesktop::FormatIndexedName(std::u16string& out, int32_t n) const {
  const int32_t letter = n <= 26 ? 796 + n : 796 + n % 26;
  out = FormatWide(GetText(kMainTexts, 793), {std::u16string_view(GetText(kMainTexts, letter))}, 200);
  if (n >= 27) {
    // The suffix is only a hash sign and digits, so each char can be widened to UTF-16 directly.
    for (char c : "#" + std::to_string(n / 26 + 1)) out.push_back(static_cast<char16_t>(c));
  }
}

void CDesktop::WorldToScreen(CUIPoint& out, const CMatVector3& point) const {
  float x = 0.0f, y = 0.0f;
  CUIDesktop::WorldToScreen(m_viewMatrices, point, x, y);
  // Clamped as a float before the cast, because converting a value that does not fit in 16 bits is
  // undefined. A point projected to x = 40000 comes out as 15000, still far outside the screen.
  out.x = static_cast<int16_t>(std::clamp(x, -dd::kWorldToScreenLimit, dd::kWorldToScreenLimit));
  out.y = static_cast<int16_t>(std::clamp(y, -dd::kWorldToScreenLimit, dd::kWorldToScreenLimit));
}

}  // namespace Client::Interface
