#pragma once
// The campaign game system of a GL test in the demo's Old Mine: the
// campaign's tables read, the level loaded from the test's folder and its
// fight begun with one update (frame 1). The devices (gl_level_devices.h)
// must be open on the folder first and close after the system has gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "code_shared/base/progress.h"
#include "code_shared/math/vector3.h"
#include "presentation/system.h"
#include "tests/presentation/demo_level.h"

namespace demo_level {

// `applyOptions` applies the game's options before the tables are read, as
// the game does when it starts.
inline ::testing::AssertionResult OpenSystem(const CDemoFolder& folder, bool applyOptions,
                                             std::unique_ptr<Game::KS::CSystem>& system) {
  system = std::make_unique<Game::KS::CSystem>(kDataRoot, (folder.Root() / "user").string() + "/", nullptr, nullptr);
  system->CreateWorld(0);
  if (applyOptions) system->ApplyOptions(true);
  CBaseProgress progress;
  if (!system->LoadCampaignTables(kCampaign, &progress, true))
    return ::testing::AssertionFailure() << "campaign tables: " << system->GetError();
  if (!system->LoadLevel(kLevelFile, CMatVector3(0, 0, 0), 100000.0f, false, &progress))
    return ::testing::AssertionFailure() << "level: " << system->GetError();
  system->InitLogicLevel(&progress);
  system->Update(0.0f, 100000.0f, 1, true);
  if (system->GetCombat() == nullptr) return ::testing::AssertionFailure() << "the level has no combat";
  return ::testing::AssertionSuccess();
}

}  // namespace demo_level
