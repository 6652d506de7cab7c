#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/game/level_frame.h"
#include "presentation/system.h"

class CBaseProgress;

namespace Logic::KS {
class CCombat;
class CCombatGround;
class CLevelInstance;
class CSystem;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client {

// Starts the campaign's tactical levels: when a level's resources load it
// makes the level's running instance over the logic system's level, with
// the level's navigation mesh, position grid and a physics scene for its
// shots and sight; the game system's frame keeps that ground in step with
// the fight. The logic system places the world's groups once the instance
// is in.
class CLevelStart final : public Game::CLevelScene {
 public:
  CLevelStart(std::string dataRoot, Game::KS::CSystem& game);
  ~CLevelStart() override;
  CLevelStart(const CLevelStart&) = delete;
  CLevelStart& operator=(const CLevelStart&) = delete;

  // Null when the level has no navigation mesh or grid (it then runs
  // without characters); the reason is printed.
  std::unique_ptr<Logic::KS::CLevelInstance> Create(CBaseProgress* progress, const std::string& levelFile);
  // Told of every character the level prepares, before its body is made
  // (runs that fight with a fixed equipment give it here); none by default.
  void SetCharacterPrepared(std::function<void(Logic::KS::CWorldCharacter&)> prepared) {
    m_prepared = std::move(prepared);
  }
  // Before the frame's logic: door leaves and hit zones stand where the
  // fight has them, so that the frame's shots, sight and throws meet a
  // scene made in the order the fight placed its characters and items, the
  // first frame included.
  void BeforeLogic() override;
  // After the frame's logic (the fight's step, 0 while paused): the
  // ground's scene steps, door leaves and hit zones follow the fight.
  void StepAfterLogic(float scaledStep) override;

 private:
  std::string m_dataRoot;
  Game::KS::CSystem& m_game;
  Game::KS::CFileSystemFiles m_files;
  std::unique_ptr<Logic::KS::CCombatGround> m_ground;
  std::function<void(Logic::KS::CWorldCharacter&)> m_prepared;
  // The explosions the fight has made since the level began, by item id.
  std::set<int32_t> m_explosions;

  // The running level's fight while its ground is there; null otherwise.
  Logic::KS::CCombat* RunningCombat();
};

}  // namespace Client
