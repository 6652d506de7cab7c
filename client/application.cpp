#include "client/application.h"

#include "client/cursor.h"
#include "client/game_settings.h"
#include "client/statistics_adaptor.h"
#include "client/system.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/fs/pak.h"
#include "code_shared/network/main.h"
#include "code_shared/physics/main.h"
#include "code_shared/sound/main.h"
#include "code_shared/ui/video.h"
#include "engine/terrain/main.h"
#include "engine/visual/system.h"
#include "presentation/system.h"
#include "platform/win32/message_box.h"
#include "platform/win32/shell_folders.h"

namespace Client {

CApplication::CApplication() : CGameApplication(kRegistryName, 1, 0), m_cursor(std::make_unique<CCursor>(this)) {}

CApplication::~CApplication() {
  m_system.reset();
  m_network.reset();
  m_cursor.reset();
}

std::string CApplication::PackageFileName(const std::string& name, bool encrypted) const {
  return CContentPackages::FileName(m_packageRoot, name, encrypted);
}

void CApplication::MountPackages() {
  m_dataRoot = "bin_win32\\";
  if (m_mountPackages == 0) return;
  m_packages.Mount(m_packageRoot, ReadPackageKey(m_registryName));
}

std::string CApplication::DescribeMissingData() const {
  for (int32_t i = 0; i < CContentPackages::kCount; ++i) {
    const CFsPak* package = m_packages.Get(i);
    if (package != nullptr && package->IsValid()) return {};
  }
  if (CFsFileSystem::Instance()->IsDirectory(m_dataRoot)) return {};
  std::string names;
  for (const CContentPackages::CEntry& entry : CContentPackages::kPackages) {
    names += CContentPackages::FileName("", entry.m_name, entry.m_encrypted) + ", ";
  }
  std::string folder = m_dataRoot;
  for (char& c : folder) c = c == '\\' ? '/' : c;
  return "No game data was found in the working folder " + CFsFileSystem::Instance()->GetWorkingDirectory() +
         ": none of the packages " + names + "nor the folder " + folder + ". Start the game from its own folder.";
}

// Asked after the statistics adaptor is gone, so the layer is asked itself.
bool CApplication::IsShutdownComplete() {
  if (!Network::IsInitialized()) return true;
  Network::CMain* main = Network::CMain::GetInstance();
  return main == nullptr || main->RequestShutdown();
}

void CApplication::OnDeviceRestored() {
  if (m_system != nullptr) m_system->OnDeviceRestored();
}

bool CApplication::Update(float timeStep) {
  m_gameSeconds += timeStep;
  if (m_network != nullptr) m_network->Update(timeStep);
  if (m_cursor->TakeChanged()) ReloadCursor();
  bool running = m_system != nullptr && m_system->Update(timeStep);
  ++m_frameCount;
  if (m_frameLimit != 0 && m_frameCount >= m_frameLimit) running = false;
  if (!running) m_quitRequested = true;
  return running;
}

void CApplication::BeforeRedraw() {
  Game::KS::CSystem* game = m_system != nullptr ? m_system->GetGame() : nullptr;
  Visual::CSystem* visual = game != nullptr ? game->GetVisualSystem() : nullptr;
  if (PatchGround::CMain* terrain = visual != nullptr ? visual->GetTerrainMain() : nullptr) terrain->BakePending();
  // The world's effects wrote their quads into the stack as the frame drew,
  // and it was closed after: they write them again now.
  if (CEftManager::Instance != nullptr) CEftManager::Instance->ReopenDynamicBuffers();
}

void CApplication::Render() {
  if (m_system != nullptr) m_system->Render();
}

int32_t CApplication::GetCursorId() { return m_cursor->GetCursorId(); }

bool CApplication::InitGame() {
  // The user's own data folder: save games written there cannot be planted
  // or read by other users. Without it the game does not start, rather than
  // write elsewhere (a folder shared by all users, the file system's root).
  char folder[MAX_PATH] = {};
  const bool rootMade = SHGetSpecialFolderPathA(nullptr, folder, CSIDL_COMMON_DOCUMENTS, TRUE) != FALSE;
  m_userFolder = rootMade ? std::string(folder) + "\\" + kTitle + "\\" : std::string();
  if (rootMade && GetFileAttributesA(m_userFolder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    CreateDirectoryA(m_userFolder.c_str(), nullptr);
  }
  if (!rootMade || GetFileAttributesA(m_userFolder.c_str()) != FILE_ATTRIBUTE_DIRECTORY) {
    const std::string where = rootMade ? m_userFolder : Win32DescribeUserDataRoot();
    m_userFolder.clear();
    std::string text = "The folder for saved games and statistics cannot be created: " + where + ".\n";
    for (char& c : text) c = c == '\\' ? '/' : c;
    text += "Make it writable, or point XDG_DATA_HOME at a folder of yours.";
    MessageBoxA(nullptr, text.c_str(), kTitle, MB_ICONERROR);
    return false;
  }

  m_network = std::make_unique<CNetwork>(m_dataRoot, m_userFolder, m_online);
  if (CSndMain::Instance != nullptr) {
    CSndMain::Instance->AddSearchPath(m_dataRoot + "sounds\\");
    CSndMain::Instance->Set3DSettings(1.0f, 1.0f, 1.0f);
  }
  m_system = std::make_unique<CSystem>(m_dataRoot, m_userFolder, m_cursor.get(), m_network.get());
  // A run driven frame by frame plays its videos by the game's frames, so
  // the same frames show the same pictures; the intro, played by now, kept
  // the clock.
  if (GetExactTimeStep() > 0.0f) {
    m_steadyVideoClock = CUIVideo::Clock;
    CUIVideo::Clock = [this] { return static_cast<int64_t>(m_gameSeconds * 1000.0); };
  }

  CPskMain* physics = CPskMain::Instance;
  if (physics != nullptr && physics->IsStarted()) {
    Game::KS::CSystem* game = m_system->GetGame();
    if (game != nullptr && m_system->GetStartError().empty()) {
      ReadGameSettings(m_registryName, *game);
      game->ApplyOptions(true);
      if (m_system->StartCampaign(kCampaignMain)) {
        // The equipment is the campaign's own configuration (the configs
        // package): without it a campaign starts with nothing to carry and
        // nobody to hire. A game file the game cannot do without, reported
        // as the file system reports one it cannot give.
        const std::string& unread = game->GetEquipment().GetUnreadFile();
        if (!unread.empty()) {
          CFsFileSystem* files = CFsFileSystem::Instance();
          files->ReportError(files->FileExists(unread) ? kFsErrorRead : kFsErrorNotFound, kFsSeverityFatal, unread);
        }
        return true;
      }
    }
    // The interface or the campaign could not read its files: said in words,
    // and the start ends.
    const std::string text =
        m_system->GetStartError().empty() ? std::string("The game could not be started.") : m_system->GetStartError();
    if (m_displaySettings.m_fullScreen) ToggleFullScreen();
    MessageBoxA(nullptr, text.c_str(), kTitle, MB_ICONERROR);
    return false;
  }
  if (m_displaySettings.m_fullScreen) ToggleFullScreen();
  m_network.reset();
  const std::u16string text = physics != nullptr ? physics->GetErrorText() : u"The physics engine did not start.";
  const std::u16string caption = physics != nullptr ? physics->GetErrorCaption() : u"Error";
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
  return false;
}

void CApplication::ShutdownGame() {
  if (m_steadyVideoClock) CUIVideo::Clock = std::move(m_steadyVideoClock);
  if (m_system != nullptr && m_system->GetGame() != nullptr) WriteGameSettings(m_registryName, *m_system->GetGame());
  m_system.reset();
  if (CPskMain::Instance != nullptr) CPskMain::Instance->Release();
  m_network.reset();
  m_packages.Release();
}

}  // namespace Client
