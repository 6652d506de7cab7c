/*
 * Exercises the physics system as a whole: how a call to Simulate becomes fixed steps, how Create,
 * a failed start and Release treat the process-wide pointers, and what a scene then yields. Tests
 * on the fixture work on its m_main, while those about creation and repeatability build their own
 * systems. The later tests go from material to layout or ground plane to actors to steps, and
 * release their dynamic actors before the material.
 */
#include <atomic>
#include <cstring>
#include <thread>

#include "code_shared/base/system_info.h"
#include "tests/code_shared/physics/physics_fixture.h"

using PhysicsMain = PhysicsTest;

TEST_F(PhysicsMain, SimulateTakesFixedStepsAndCarriesTheRemainder) {
  struct Case {
    std::vector<float> calls;
    uint32_t steps;
    float remainder;
  };
  const Case cases[] = {
      {{0.01f}, 0, 0.01f},
      {{0.01f, 0.01f}, 1, 0.01f + 0.01f - CPskMainNX::kStep},
      {{0.05f}, 2, 0.05f - CPskMainNX::kStep - CPskMainNX::kStep},
      {{1.0f / 30.0f}, 2, 0.0f},
      {{0.1f}, 6, 0.1f - 6 * CPskMainNX::kStep},
      {{0.01f, 0.0f}, 1, 0.01f},  // a zero step whatever is carried
  };
  for (const Case& c : cases) {
    CPskMainNX main(CMatVector3(0, -9.81f, 0));
    for (float dt : c.calls) main.Simulate(dt);
    EXPECT_EQ(main.GetStepCount(), c.steps);
    float expected = 0.0f;
    // Repeats the accumulator's additions and subtractions in the same order, so single-precision
    // rounding agrees and the first check can be exact. The table's closed expressions may round
    // differently and get a tolerance. A zero call skips the loop: 0.01 then 0 counts one step yet
    // still carries 0.01.
    for (float dt : c.calls) {
      expected += dt;
      if (dt != 0.0f)
        while (expected >= CPskMainNX::kStep) expected -= CPskMainNX::kStep;
    }
    EXPECT_EQ(main.GetAccumulator(), expected);
    EXPECT_NEAR(main.GetAccumulator(), c.remainder, 1e-6f);
  }
  // A five-second hitch takes a bounded number of steps and keeps less
  // than a step.
  CPskMainNX hitch(CMatVector3(0, -9.81f, 0));
  hitch.Simulate(5.0f);
  // The 1/30 row puts a step at a sixtieth of a second, so five seconds would be 300 steps. The
  // count stops at the cap, and time beyond it is dropped, not carried over.
  EXPECT_EQ(hitch.GetStepCount(), CPskMainNX::kMaxStepsPerCall);
  EXPECT_LT(hitch.GetAccumulator(), CPskMainNX::kStep);
  // 0.05 leaves just under a step in single precision; 0.1 leaves a crumb.
  CPskMainNX a(CMatVector3(0, -9.81f, 0));
  a.Simulate(0.05f);
  EXPECT_LT(a.GetAccumulator(), CPskMainNX::kStep);
  EXPECT_GT(a.GetAccumulator(), 0.0166666f);
  // Total time takes in the whole 0.05 passed, though only two steps, about 0.033, have run.
  EXPECT_FLOAT_EQ(a.GetTotalTime(), 0.05f);
}

TEST(PhysicsCreate, MakesOneObjectAndHonoursDoNotCreate) {
  ASSERT_EQ(CPskMain::Instance, nullptr);
  CPskMain::Create(true, CMatVector3(0, -92.0f, 0));
  EXPECT_EQ(CPskMain::Instance, nullptr);
  CPskMain::Create(false, CMatVector3(0, -92.0f, 0));
  CPskMain* first = CPskMain::Instance;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsStarted());
  EXPECT_EQ(CPskMainNX::Backend, first);
  // A second Create changes nothing while an instance exists: gravity stays at -92, not -1.
  CPskMain::Create(false, CMatVector3(0, -1.0f, 0));
  EXPECT_EQ(CPskMain::Instance, first);
  EXPECT_EQ(CPskMainNX::Backend->GetScene().getGravity().y, -92.0f);
  first->Release();
  EXPECT_EQ(CPskMain::Instance, nullptr);
  EXPECT_EQ(CPskMainNX::Backend, nullptr);
}

TEST(PhysicsCreate, AFailedStartNamesTheCodeInTheLanguageOfTheInterface) {
  CBaseSystemInfo::Create();
  CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  const int32_t saved = info->m_language;
  struct Case {
    int32_t language;
    const char16_t* caption;
    const char16_t* start;
  };
  // Captions are compared whole and by code unit: that of language 8 has a Latin O and a around
  // Cyrillic letters, while its message begins in Cyrillic throughout.
  const Case cases[] = {
      {0, u"Error", u"Failed to initialize NVIDIA PhysX SDK."},
      {2, u"Fehler", u"NVIDIA PhysX SDK konnte"},
      {4, u"Error", u"Fallo al inicializar\u00a0NVIDIA PhysX SDK.\u00a0Aseg"},
      {8, u"O\u0448\u0438\u0431\u043aa", u"\u041e\u0448\u0438\u0431\u043a\u0430"},
      {12, u"Z\u00e1vada", u"Inicializace"},
      {1, u"Error", u"Failed to initialize"},  // not in the table: the first language
  };
  for (const Case& c : cases) {
    info->m_language = c.language;
    // The second argument is the error code to fail with; it comes back at the end of the text.
    CPskMainNX* failed = new CPskMainNX(CMatVector3(0, -92.0f, 0), 5);
    EXPECT_FALSE(failed->IsStarted());
    EXPECT_EQ(failed->GetErrorCaption(), c.caption);
    const std::u16string& text = failed->GetErrorText();
    EXPECT_EQ(text.rfind(c.start, 0), 0u) << c.language;
    EXPECT_EQ(text.substr(text.size() - 9), u"\r\nCode: 5");
    EXPECT_EQ(CPskMainNX::Backend, nullptr);
    failed->Simulate(0.1f);  // a failed system stays harmless
    failed->Release();
  }
  info->m_language = saved;
  CBaseSystemInfo::Destroy();
}

TEST_F(PhysicsMain, ADroppedBoxComesToRestOnTheGroundAndSleeps) {
  CPskMaterial* ground = m_main->GetMaterial("ground");
  ground->SetStaticFriction(0.8f, -1.0f);
  ground->SetDynamicFriction(0.6f, -1.0f);
  m_main->CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, ground);
  CPskActor* box = DynamicBox(ground, CMatVector3(0.5f, 0.5f, 0.5f), CMatVector3(0.0f, 3.0f, 0.0f));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsSleeping());
  // Up to ten seconds of steps, ended early by sleep. The centre falls from 3 to 0.5, the box's
  // half height above a plane at zero.
  for (int i = 0; i < 600 && !box->IsSleeping(); ++i) m_main->Simulate(CPskMainNX::kStep);
  EXPECT_TRUE(box->IsSleeping());
  EXPECT_NEAR(box->GetTransform().position.y, 0.5f, 0.05f);
  EXPECT_NEAR(box->GetTransform().position.x, 0.0f, 0.05f);
  box->Release();
  ground->Release();
}

namespace {

CMatTransform At(float x, float y, float z) {
  CMatTransform t = kMatIdentityTransform;
  t.position = CMatVector3(x, y, z);
  return t;
}

// Positions and rotations of a pile of boxes after 600 steps.
std::vector<float> RunPile() {
  CPskMainNX main(CMatVector3(0, -9.81f, 0));
  CPskMaterial* material = main.GetMaterial("stone");
  material->SetDynamicFriction(0.5f, -1.0f);
  material->SetRestitution(0.3f);
  main.CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, material);
  std::vector<CPskActor*> actors;
  for (int i = 0; i < 20; ++i) {
    CPskActorLayout* layout = main.CreateActorLayout("pile", false, false, 10);
    CMatTransform local = kMatIdentityTransform;
    layout->AddBox(material, CMatVector3(0.4f, 0.3f, 0.5f), local);
    layout->AddSphere(material, 0.3f, At(0.0f, 0.4f, 0.0f));
    layout->SetDensity(2.0f);
    CMatTransform pose = kMatIdentityTransform;
    // The two axes are perpendicular and of length one (0.64 + 0.36), so the pose is a pure
    // rotation about z.
    pose.axisX = CMatVector3(0.8f, 0.6f, 0.0f);
    pose.axisY = CMatVector3(-0.6f, 0.8f, 0.0f);
    pose.position = CMatVector3(0.3f * static_cast<float>(i % 3), 1.0f + 1.2f * static_cast<float>(i),
                                0.1f * static_cast<float>(i % 2));
    actors.push_back(main.CreateActor(layout, pose));
    layout->Release();
  }
  for (int i = 0; i < 600; ++i) main.Simulate(CPskMainNX::kStep);
  std::vector<float> out;
  for (CPskActor* actor : actors) {
    const CMatTransform& t = actor->GetTransform();
    for (const CMatVector3& v : {t.axisX, t.axisY, t.axisZ, t.position}) out.insert(out.end(), {v.x, v.y, v.z});
    actor->Release();
  }
  material->Release();
  return out;
}

}  // namespace

TEST(PhysicsDeterminism, TheSameSceneSteppedTwiceGivesIdenticalPoses) {
  const std::vector<float> first = RunPile();
  const std::vector<float> second = RunPile();
  ASSERT_EQ(first.size(), second.size());
  // Compares bits, with no tolerance: 20 actors of 12 floats each, 240 in all. The size check
  // above keeps memcmp within both buffers.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST_F(PhysicsMain, RaysFromASecondThreadWhileTheMainThreadSteps) {
  CPskMaterial* material = m_main->GetMaterial("wall");
  material->m_userValue = 7;
  // Its top lies at y = 0, so the ray from height 5 ends there unless a falling box is in its way;
  // both carry the value 7.
  StaticBox(material, CMatVector3(10.0f, 0.5f, 10.0f), CMatVector3(0.0f, -0.5f, 0.0f));
  std::atomic<bool> done{false};
  std::atomic<int> hits{0};
  std::thread caster([&] {
    while (!done.load()) {
      const CPskRayHit hit = m_main->RaycastFiltered(CMatVector3(0.0f, 5.0f, 0.0f), Down(), 0xFFFFFFFFu, 100.0f, false,
                                                     0, 0, true, nullptr);
      if (hit.m_hit && hit.m_materialValue == 7) hits.fetch_add(1);
    }
  });
  std::vector<CPskActor*> boxes;
  for (int i = 0; i < 60; ++i) {
    boxes.push_back(DynamicBox(material, CMatVector3(0.2f, 0.2f, 0.2f), CMatVector3(0.0f, 2.0f + i, 0.0f)));
    m_main->Simulate(CPskMainNX::kStep);
    // Releases the oldest box on every third pass, so the scene gains and loses bodies under the
    // rays; 20 of the 60 go here and 40 remain for the loop after the join.
    if (i % 3 == 0) {
      boxes.front()->Release();
      boxes.erase(boxes.begin());
    }
  }
  while (hits.load() == 0) std::this_thread::yield();
  // The wait above has seen at least one hit, so a late thread start cannot fail the final check.
  // The join must come before the releases and before the end of the locals the lambda holds by
  // reference.
  done = true;
  caster.join();
  for (CPskActor* box : boxes) box->Release();
  material->Release();
  EXPECT_GT(hits.load(), 0);
}
