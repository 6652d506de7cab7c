// The sight cones and their worker: which characters show a cone, the order
// the worker serves requests in, the waves that become batches and fade in
// together, the shape the worker gives a cone, and the worker thread casting
// physics rays while the main thread steps the scene and clears.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "code_shared/base/frame_workers.h"
#include "code_shared/base/random.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/vertices.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "presentation/sight_cones.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/tactical_character.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/presentation/probe_cones.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Game::KS::CSightCones;
using Game::KS::SightConeBatch;
using tactical_test::CProbePlayer;

constexpr float kRange = 40.0f;
constexpr float kEyeHeight = 10.0f;

// A probe whose alert state the test sets.
class AlertProbe : public CProbePlayer {
 public:
  using CProbePlayer::CProbePlayer;
  int32_t GetAlertState() const override { return alert; }
  int32_t alert = 1;
};

// An action of a kind that runs until it is replaced.
class CHeldAction : public Logic::KS::CPlayerAction {
 public:
  CHeldAction(Logic::KS::CPlayer* player, int32_t type) : CPlayerAction(nullptr, player, type, kOpenEnded) {}
  int32_t Update(float, Logic::KS::CCharacterEventQueue*, const Logic::KS::PlayerListeners&) override { return 0; }
};

class SightConesTest : public dsp_test::RecorderScreenView {
 protected:
  void SetUp() override {
    RecorderScreenView::SetUp();
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0.0f, 100.0f, -100.0f), CMatVector3(0.0f, 0.0f, 0.0f), CMatVector3(0, 1, 0));
    m_view->SetClipRange(1.0f, 600.0f);
    m_view->SetPerspective(camera, 1.0f);
    m_view->UpdateFrustum();
    m_cones = std::make_unique<preview_test::ProbeCones>(
        [this] {
          return Game::KS::SightConeLevel{m_world.world.combat.get(), &m_controls};
        },
        preview_test::ProbeCones::Look{kEyeHeight, kRange, 30.0f, 0.0f});
  }
  void TearDown() override {
    m_cones.reset();
    RecorderScreenView::TearDown();
  }

  // The worker thread stopped: the test runs the worker's steps itself.
  void StopWorkerThread() {
    m_cones->GetWorker().SignalStop();
    m_cones->GetWorker().Join();
  }
  // Waits until the worker has nothing pending, then collects.
  void Settle(float step) {
    while (m_cones->GetWorker().GetPendingCount() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_cones->Update(step);
  }
  std::vector<int32_t> Ids(const SightConeBatch& batch) const {
    std::vector<int32_t> ids;
    for (const auto& record : batch.records) ids.push_back(record.id);
    return ids;
  }

  AlertProbe& Add(int32_t id, int32_t side, const CMatVector3& at) {
    tactical_fixtures::CTacticalWorld& world = m_world.world;
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("probe" + std::to_string(id), side));
    auto character = std::make_unique<Logic::KS::CWorldCharacter>(id, *world.definitions.back(), world.catalogue,
                                                                  nullptr, world.random, nullptr);
    auto probe = std::make_unique<AlertProbe>(std::move(character), at);
    AlertProbe& stored = *probe;
    world.combat->AddPlayer(std::move(probe), 0);
    return stored;
  }

  tactical_test::CProbeWorld m_world;
  CBaseRandom m_random{5};
  Logic::KS::CPlayerControlManager m_controls{m_random, nullptr};
  std::unique_ptr<preview_test::ProbeCones> m_cones;
};

TEST_F(SightConesTest, WhoseConeShows) {
  struct Case {
    const char* what;
    int32_t side;
    int32_t alert;
    bool guarding;
    int32_t action;  // -1 none, else the action's type
    int32_t queued;  // -1 nothing, else a command kind
    bool shown;
  };
  const Case cases[] = {
      {"own, not guarding", 0, 1, false, -1, -1, false},
      {"own, guarding idle", 0, 1, true, -1, -1, true},
      {"own, guarding in a guard action", 0, 1, true, Logic::KS::ActionType::kGuard, -1, true},
      {"own, guarding while it reloads", 0, 1, true, Logic::KS::ActionType::kReload, -1, false},
      {"own, guarding with a stance change queued", 0, 1, true, -1, Logic::KS::CommandKind::kTakeStance, true},
      {"own, guarding with a move queued", 0, 1, true, -1, Logic::KS::CommandKind::kGoto, false},
      {"own, guarding with a turn queued", 0, 1, true, -1, Logic::KS::CommandKind::kRotateTo, false},
      {"militia, unalerted", 1, 1, false, -1, -1, true},
      {"militia, alerted", 1, 4, false, -1, -1, false},
      {"hostile, unalerted", 2, 1, false, -1, -1, true},
      {"hostile, alerted", 2, 8, false, -1, -1, false},
      {"neutral", 5, 1, false, -1, -1, false},
  };
  int32_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AlertProbe& probe = Add(++id, c.side, CMatVector3(10, 0, 10));
    probe.scope = c.guarding;
    probe.alert = c.alert;
    if (c.action >= 0) probe.action = std::make_unique<CHeldAction>(&probe, c.action);
    if (c.side == 0) {
      Logic::KS::CPlayerControlLocal& control = m_controls.AddLocalControl(probe, *m_world.world.combat, 0);
      if (c.queued >= 0) {
        Logic::KS::CPlayerCommand command(0, c.queued);
        control.QueueCommand(command);
      }
    }
    EXPECT_EQ(m_cones->IsConeShown(id), c.shown);
    // Down or dead characters never show one.
    probe.GetWorldCharacter().SetFlags(Logic::KS::CWorldCharacter::kFlagDowned, true);
    EXPECT_FALSE(m_cones->IsConeShown(id));
  }
  EXPECT_FALSE(m_cones->IsConeShown(9999));
}

TEST_F(SightConesTest, TheWorkerServesTheNewestFirstAndOneWaveFadesInAsOneBatch) {
  StopWorkerThread();
  std::vector<Logic::KS::CPlayer*> characters;
  for (int32_t i = 0; i < 3; ++i) characters.push_back(&Add(i + 1, 2, CMatVector3(10.0f * i, 0, 0)));
  // Out of the camera's view: not requested, and tried again next frame.
  AlertProbe& far = Add(9, 2, CMatVector3(3000, 0, 0));
  characters.push_back(&far);
  m_cones->RequestCones(characters, m_view->GetFrustum());
  EXPECT_FALSE(m_cones->IsRequested(&far));
  EXPECT_EQ(m_cones->GetWorker().GetPendingCount(), 3u);
  // Requested characters are not asked for again.
  m_cones->RequestCones(characters, m_view->GetFrustum());
  EXPECT_EQ(m_cones->GetWorker().GetPendingCount(), 3u);

  // Nothing is collected while requests are pending.
  EXPECT_TRUE(m_cones->GetWorker().ComputeNext());
  m_cones->Update(0.1f);
  EXPECT_TRUE(m_cones->GetBatches().empty());
  EXPECT_TRUE(m_cones->GetWorker().ComputeNext());
  EXPECT_TRUE(m_cones->GetWorker().ComputeNext());
  EXPECT_FALSE(m_cones->GetWorker().ComputeNext());
  m_cones->Update(0.25f);
  ASSERT_EQ(m_cones->GetBatches().size(), 1u);
  EXPECT_EQ(Ids(m_cones->GetBatches()[0]), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_FLOAT_EQ(m_cones->GetBatches()[0].fade, 0.75f);

  // A second wave while the first still fades in stays apart until the
  // first has faded in; then faded batches join the first.
  characters[0] = &Add(4, 2, CMatVector3(0, 0, 30));
  m_cones->RequestCones({characters[0]}, m_view->GetFrustum());
  EXPECT_TRUE(m_cones->GetWorker().ComputeNext());
  m_cones->Update(0.5f);
  ASSERT_EQ(m_cones->GetBatches().size(), 2u);
  EXPECT_FLOAT_EQ(m_cones->GetBatches()[0].fade, 0.25f);
  EXPECT_FLOAT_EQ(m_cones->GetBatches()[1].fade, 0.5f);
  m_cones->Update(0.5f);
  ASSERT_EQ(m_cones->GetBatches().size(), 1u);
  EXPECT_EQ(Ids(m_cones->GetBatches()[0]), (std::vector<int32_t>{3, 2, 1, 4}));

  // The tint fades in linearly over a second.
  EXPECT_FLOAT_EQ(CSightCones::AlphaOfFade(0.5f) * 0.25f, 0.08125f);
  EXPECT_FLOAT_EQ(CSightCones::AlphaOfFade(-3.0f) * 0.25f, 0.1625f);
  EXPECT_FLOAT_EQ(CSightCones::AlphaOfFade(std::nanf("")) * 0.25f, 0.1625f);
  EXPECT_FLOAT_EQ(CSightCones::AlphaOfFade(1.0f), 0.0f);

  // Clear forgets everything: every character is requested afresh.
  m_cones->Clear();
  EXPECT_TRUE(m_cones->GetBatches().empty());
  EXPECT_FALSE(m_cones->IsRequested(characters[1]));
  m_cones->RequestCones(characters, m_view->GetFrustum());
  EXPECT_EQ(m_cones->GetWorker().GetPendingCount(), 3u);
  m_cones->Clear();
  EXPECT_EQ(m_cones->GetWorker().GetPendingCount(), 0u);
}

// Under a fixed step the frame waits for its work: the wave asked for in one
// frame is one batch in the next, however far the worker thread has got.
TEST_F(SightConesTest, AWaveAwaitedByTheFrameIsCollectedWholeByTheNextUpdate) {
  struct Awaited {
    Awaited() { SetFrameAwaitsWorkers(true); }
    ~Awaited() { SetFrameAwaitsWorkers(false); }
  } awaited;
  std::vector<Logic::KS::CPlayer*> characters;
  for (int32_t i = 0; i < 3; ++i) characters.push_back(&Add(i + 1, 2, CMatVector3(10.0f * i, 0, 0)));
  m_cones->RequestCones(characters, m_view->GetFrustum());
  m_cones->Update(0.25f);
  EXPECT_EQ(m_cones->GetWorker().GetPendingCount(), 0u);
  ASSERT_EQ(m_cones->GetBatches().size(), 1u);
  EXPECT_EQ(Ids(m_cones->GetBatches()[0]), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_FLOAT_EQ(m_cones->GetBatches()[0].fade, 0.75f);
}

TEST_F(SightConesTest, TheWorkerPushesTheConeOffTheBodyAndLowersIt) {
  StopWorkerThread();
  AlertProbe& probe = Add(1, 2, CMatVector3(5, 0, 7));
  m_cones->RequestCones({&probe}, m_view->GetFrustum());
  ASSERT_TRUE(m_cones->GetWorker().ComputeNext());
  m_cones->Update(0.0f);
  ASSERT_EQ(m_cones->GetBatches().size(), 1u);
  const Game::KS::SightConeRecord& record = m_cones->GetBatches()[0].records[0];
  EXPECT_EQ(record.relation, 2);
  ASSERT_NE(record.volume, nullptr);
  const uint32_t count = 140u * 122u + 2u;
  ASSERT_EQ(record.volume->GetVertexCount(), count);
  EXPECT_EQ(record.volume->GetPrimitiveCount(), 140u * 121u * 2u);
  void* data = nullptr;
  ASSERT_TRUE(record.volume->GetVertices(0)->Lock(data));
  const auto* vertices = static_cast<const CMatVector3*>(data);
  const CMatVector3 eye(5, kEyeHeight, 7);
  const auto distance = [&](uint32_t i) { return (vertices[i] + CMatVector3(0, 2, 0) - eye).Length(); };
  // The apex ends 16 along the facing direction; the ring 0.01 from it is
  // pushed out to 17; the ray ends (no physics: full range) stay.
  EXPECT_NEAR(vertices[0].x, 5.0f + 16.0f, 1e-4f);
  EXPECT_NEAR(vertices[0].y, kEyeHeight - 2.0f, 1e-4f);
  for (uint32_t i = 1; i <= 140; ++i) EXPECT_NEAR(distance(i), 17.0f, 1e-3f) << i;
  for (uint32_t i = 141; i < count; ++i) EXPECT_NEAR(distance(i), kRange, 1e-2f) << i;
  record.volume->GetVertices(0)->Unlock();
}

// A wall across the cones' view, in group 4 (one of the sight's ray groups).
class SightConesOnAScene : public SightConesTest {
 protected:
  void SetUp() override {
    m_physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = m_physics;
    CPskActorLayout* layout = m_physics->CreateActorLayout("wall", true, false, 4);
    layout->AddBox(m_physics->GetMaterial("wall"), CMatVector3(0.5f, 40.0f, 60.0f), kMatIdentityTransform);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = CMatVector3(25.5f, 0.0f, 0.0f);
    m_wall = m_physics->CreateActor(layout, pose);
    layout->Release();
    SightConesTest::SetUp();
  }
  void TearDown() override {
    SightConesTest::TearDown();
    if (m_wall != nullptr) m_wall->Release();
    m_physics->Release();
  }
  CPskMainNX* m_physics = nullptr;
  CPskActor* m_wall = nullptr;
};

TEST_F(SightConesOnAScene, TheWorkerCastsRaysWhileTheMainThreadStepsRequestsAndClears) {
  std::vector<Logic::KS::CPlayer*> characters;
  for (int32_t i = 0; i < 6; ++i)
    characters.push_back(&Add(i + 1, 2, CMatVector3(0, 0, -15.0f + 6.0f * static_cast<float>(i))));
  // A wave cleared while the worker may be computing one of it: whatever
  // it finishes later is collected as a batch of its own.
  m_cones->RequestCones(characters, m_view->GetFrustum());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  m_cones->Clear();
  for (int frame = 0; frame < 20; ++frame) {
    m_physics->Simulate(1.0f / 60.0f);
    m_cones->Update(1.0f / 60.0f);
  }
  m_cones->Clear();

  m_cones->RequestCones(characters, m_view->GetFrustum());
  while (m_cones->GetWorker().GetPendingCount() != 0) {
    m_physics->Simulate(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last request may still be in the worker's hands.
  size_t collected = 0;
  for (int tries = 0; tries < 400 && collected < characters.size(); ++tries) {
    m_cones->Update(0.0f);
    collected = 0;
    for (const SightConeBatch& batch : m_cones->GetBatches()) collected += batch.records.size();
    if (collected < characters.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(collected, characters.size());
  // Each cone's centre ray stops at the wall's face, x 25 (lowered by 2).
  for (const SightConeBatch& batch : m_cones->GetBatches()) {
    for (const Game::KS::SightConeRecord& record : batch.records) {
      void* data = nullptr;
      ASSERT_TRUE(record.volume->GetVertices(0)->Lock(data));
      const CMatVector3 centre = static_cast<const CMatVector3*>(data)[record.volume->GetVertexCount() - 1];
      record.volume->GetVertices(0)->Unlock();
      EXPECT_NEAR(centre.x, 25.0f, 1e-2f);
      EXPECT_NEAR(centre.y, kEyeHeight - 2.0f, 1e-2f);
    }
  }
  // Destroying the cones with requests pending stops and joins the worker.
  m_cones->Clear();
  m_cones->RequestCones(characters, m_view->GetFrustum());
  m_cones.reset();
}

// The level going while the worker casts rays for its characters: once the
// cones let go of the level, no cone of it arrives any more and its physics
// may go at once, with the worker thread still running.
TEST_F(SightConesOnAScene, TheLevelGoesWhileTheWorkerCasts) {
  std::vector<Logic::KS::CPlayer*> characters;
  for (int32_t i = 0; i < 6; ++i)
    characters.push_back(&Add(i + 1, 2, CMatVector3(0, 0, -15.0f + 6.0f * static_cast<float>(i))));
  for (int32_t round = 0; round < 8; ++round) {
    m_cones->RequestCones(characters, m_view->GetFrustum());
    std::this_thread::sleep_for(std::chrono::microseconds(250 * round));
    m_cones->ReleaseLevel();
    EXPECT_EQ(m_cones->GetWorker().GetPendingCount(), 0u) << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_cones->Update(1.0f / 60.0f);
    EXPECT_TRUE(m_cones->GetBatches().empty()) << round;
  }
  m_cones->RequestCones(characters, m_view->GetFrustum());
  m_cones->ReleaseLevel();
  m_wall->Release();
  m_wall = nullptr;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  m_cones->Update(1.0f / 60.0f);
  EXPECT_TRUE(m_cones->GetBatches().empty());
}

}  // namespace
