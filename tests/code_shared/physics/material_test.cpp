/*
 * Checks that materials are shared by name and counted, that settings reach the engine's copy at
 * the right moment, and that a scene reset rebuilds that copy. Each material is tied to an engine
 * material by its index in the current scene, and a reset may change that index. The tests cast to
 * CPskMaterialNX to read the count and the index.
 */
#include "tests/code_shared/physics/physics_fixture.h"

using PhysicsMaterial = PhysicsTest;

TEST_F(PhysicsMaterial, NamesAreSharedWhateverTheirCaseAndCounted) {
  CPskMaterial* a = m_main->GetMaterial("Metal");
  CPskMaterial* b = m_main->GetMaterial("mETAL");
  ASSERT_EQ(a, b);
  EXPECT_EQ(a->GetName(), "metal");
  EXPECT_EQ(static_cast<CPskMaterialNX*>(a)->GetReferenceCount(), 2);
  // Looking a material up takes no reference: the count stays 2, so two Release calls are enough
  // to remove it.
  EXPECT_EQ(m_main->FindMaterial("METAL"), a);
  EXPECT_EQ(static_cast<CPskMaterialNX*>(a)->GetReferenceCount(), 2);
  a->Release();
  EXPECT_EQ(m_main->FindMaterial("metal"), a);
  b->Release();
  EXPECT_EQ(m_main->FindMaterial("metal"), nullptr);
}

TEST_F(PhysicsMaterial, FrictionSecondAxisAndAppliedFlags) {
  CPskMaterial* m = m_main->GetMaterial("wood");
  struct Case {
    float value, second, storedSecond;
  };
  // A second value of exactly -1 means the first one for both axes; -0.99 is stored as it is.
  for (const Case c : {Case{0.5f, -1.0f, 0.5f}, Case{0.5f, 0.2f, 0.2f}, Case{0.5f, -0.99f, -0.99f}}) {
    m->SetStaticFriction(c.value, c.second);
    m->SetDynamicFriction(c.value, c.second);
    EXPECT_EQ(m->GetStaticFriction(), c.value);
    EXPECT_EQ(m->GetStaticFrictionV(), c.storedSecond);
    EXPECT_EQ(m->GetDynamicFrictionV(), c.storedSecond);
  }
  auto* nxm = static_cast<CPskMaterialNX*>(m);
  const nx::Material& engine = *m_main->GetScene().getMaterialFromIndex(nxm->GetEngineIndex());
  EXPECT_EQ(engine.getDesc().flags, 2u);
  EXPECT_EQ(engine.getDesc().staticFriction, 0.5f);
  m->SetAnisotropyDirection(CMatVector3(0, 0, 1));
  EXPECT_EQ(engine.getDesc().flags, 2u);  // not until the next Apply
  m->SetRestitution(0.25f);
  EXPECT_EQ(engine.getDesc().flags, 3u);
  EXPECT_EQ(engine.getDesc().restitution, 0.25f);
  m->DisableFriction();
  m->Apply();
  // Disabling friction adds 16 to the 3 already set.
  EXPECT_EQ(engine.getDesc().flags, 19u);
  m->Release();
}

TEST_F(PhysicsMaterial, AResetSceneKeepsTheMaterialsAndRenumbersThemInOrder) {
  CPskMaterial* a = m_main->GetMaterial("a");
  CPskMaterial* b = m_main->GetMaterial("b");
  CPskMaterial* c = m_main->GetMaterial("c");
  b->Release();  // leaves a gap at index 2
  c->SetRestitution(0.75f);
  c->m_userValue = 42;
  auto index = [](CPskMaterial* m) { return static_cast<CPskMaterialNX*>(m)->GetEngineIndex(); };
  EXPECT_EQ(index(a), 1);
  EXPECT_EQ(index(c), 3);
  m_main->Simulate(0.01f);
  m_main->ResetScene();
  EXPECT_EQ(m_main->GetAccumulator(), 0.0f);
  EXPECT_FLOAT_EQ(m_main->GetTotalTime(), 0.01f);
  EXPECT_EQ(m_main->FindMaterial("a"), a);
  EXPECT_EQ(m_main->FindMaterial("c"), c);
  EXPECT_EQ(index(a), 1);
  // The reset closes the gap left by b, so c moves from 3 to 2 and its engine material must be
  // looked up anew.
  EXPECT_EQ(index(c), 2);
  const nx::Material* engine = m_main->GetScene().getMaterialFromIndex(2);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->userData, c);
  EXPECT_EQ(engine->getDesc().restitution, 0.75f);
  EXPECT_EQ(c->m_userValue, 42);
  a->Release();
  c->Release();
}
