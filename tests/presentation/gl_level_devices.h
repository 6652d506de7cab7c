#pragma once
// What the GL tests of the game's levels share: the process-wide parts a
// level needs on the headless GL device (the physics with the game's
// gravity, the display, the effects manager), opened in a folder of the
// test's own that is the working folder meanwhile, and closed again; the
// demo's unpacked packages linked below a data root; a cursor that shows
// nothing; and the fight kit's level with a squad and raiders placed as
// the level start places them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/math/vector3.h"
#include "code_shared/physics/main_nx.h"
#include "presentation/cursor.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "tests/code_shared/display/gl_display.h"
#include "tools/fight/fight.h"
#include "tools/fight/fight_ground.h"

namespace gl_level {

namespace fs = std::filesystem;

class CNullCursor final : public Game::KS::CCursor {
 public:
  void ApplyShape(int32_t) override {}
  void ApplyFrozen(bool) override {}
  void ApplyHidden(bool) override {}
};

// A new empty folder below the temporary folder, its name beginning so.
inline fs::path MakeFolder(const std::string& prefix) {
  std::string name = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  return ::mkdtemp(name.data()) != nullptr ? fs::path(name) : fs::path();
}

// The demo's unpacked packages under one data root, as the game mounts
// them: folders made, files linked.
inline void LinkDemoPackages(const fs::path& root) {
  for (const fs::directory_entry& package : fs::directory_iterator(KST_DEMO_PACKAGES_DIR)) {
    const fs::path from = package.path() / "bin_win32";
    if (!fs::is_directory(from)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
      const fs::path target = root / fs::relative(entry.path(), from);
      if (entry.is_directory()) {
        fs::create_directories(target);
      } else if (!fs::exists(target)) {
        fs::create_symlink(entry.path(), target);
      }
    }
  }
}

// The physics, the display and the effects manager of one test, with the
// test's folder (and its "user" folder) as the working folder. Close ends
// them and the file system the game mounted, and goes back to the folder
// the test began in; the game systems over them go first.
class CDevices {
 public:
  ::testing::AssertionResult Open(const fs::path& folder, uint32_t width, uint32_t height) {
    fs::create_directories(folder / "user");
    m_previous = fs::current_path();
    fs::current_path(folder);
    m_open = true;
    physics = new CPskMainNX(CMatVector3(0.0f, -92.0f, 0.0f));
    CPskMain::Instance = physics;
    screen = dsp_test::OpenGlDisplay(width, height);
    if (screen == nullptr) return ::testing::AssertionFailure() << "no GL display";
    CEftManager::Create(false, 10.0f);
    return ::testing::AssertionSuccess();
  }

  void Close() {
    if (!m_open) return;
    m_open = false;
    CEftManager::Destroy();
    if (screen != nullptr) dsp_test::CloseGlDisplay(screen);
    screen = nullptr;
    if (physics != nullptr) physics->Release();
    physics = nullptr;
    CPskMain::Instance = nullptr;
    if (CFsFileSystem::Instance() != nullptr) CFsFileSystem::Instance()->DestroyInstance();
    fs::current_path(m_previous);
  }

  CPskMainNX* physics = nullptr;
  CDspView* screen = nullptr;

 private:
  fs::path m_previous;
  bool m_open = false;
};

// Who stands in the fight kit's level: the squad's mercenaries (the
// world's own) at one point, raiders (made for the level) at another; each
// character handed to `prepared` with its side before it is placed.
struct CFightCast {
  std::vector<std::string> squad;
  CMatVector3 squadAt;
  Logic::KS::CLevelGroup raiders;
  CMatVector3 raidersAt;
  std::function<void(Logic::KS::CWorldCharacter&, int32_t side)> prepared;
};

// The fight kit's level as the campaign's level, with the cast placed and
// lit by day, the ground's scene in step; null with the reason in `error`.
// `rays` receives the level's ray caster.
inline Logic::KS::CSystemLevelInstance* EnterFight(Kit::Fight::CFightGround& ground,
                                                   const Kit::Fight::CFightFiles& files, Logic::KS::CSystem& logic,
                                                   CFightCast cast, std::string& error,
                                                   Logic::KS::CCombatRays** rays = nullptr) {
  if (!ground.Load(files, error)) return nullptr;
  Logic::KS::CLevelEnvironment environment;
  if (!ground.Open(environment, error)) return nullptr;
  environment.world = logic.GetWorld();
  environment.catalogue = &logic.GetCatalogue();
  environment.random = &logic.GetRandom();
  Logic::KS::CWorld* world = logic.GetWorld();
  environment.prepareCharacter = [world, prepared = cast.prepared](const std::string& name, int32_t side,
                                                                   Logic::KS::CPlacementRole&) {
    Logic::KS::CWorldCharacter* character = side == 0 ? world->FindCharacter(name) : world->CreateCharacter(name, -1);
    if (character == nullptr) return character;
    character->SetSide(side);
    if (prepared) prepared(*character, side);
    return character;
  };
  auto made = Logic::KS::CSystemLevelInstance::Create(environment, error);
  if (made == nullptr) return nullptr;
  Kit::Fight::CFightGround::LightByDay(*made);
  Logic::KS::CSystemLevelInstance* instance = made.get();
  logic.InitLevel(std::move(made));
  const Logic::KS::CLevelMapPlacement& frame = instance->GetPlacement();
  const auto onMap = [&frame](Logic::KS::CLevelGroup& group, const CMatVector3& at) {
    const CMatVector2 point = frame.LevelToMap(at);
    group.x = point.x;
    group.y = point.y;
  };
  Logic::KS::CLevelGroup squad;
  squad.side = 0;
  squad.names = cast.squad;
  onMap(squad, cast.squadAt);
  Logic::KS::CLevelGroup raiders = cast.raiders;
  raiders.side = Kit::Fight::kEnemySide;
  onMap(raiders, cast.raidersAt);
  instance->PlaceGroups({squad, raiders});
  if (rays != nullptr) *rays = environment.rays;
  return instance;
}

}  // namespace gl_level
