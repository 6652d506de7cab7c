#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/combat_item_layout.h"

namespace combat_item_layout_test {

using namespace Logic::KS;

// A physics kit that writes down every call.
struct CPhysicsLog {
  std::vector<std::string> calls;
};

class CLoggedMaterial : public CCombatPhysicsMaterial {
 public:
  CLoggedMaterial(CPhysicsLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  void SetStaticFriction(float value, float second) override {
    m_log.calls.push_back(m_name + " static " + std::to_string(value) + " " + std::to_string(second));
  }
  void SetDynamicFriction(float value, float second) override {
    m_log.calls.push_back(m_name + " dynamic " + std::to_string(value) + " " + std::to_string(second));
  }
  void SetRestitution(float value) override { m_log.calls.push_back(m_name + " restitution " + std::to_string(value)); }
  const std::string& Name() const { return m_name; }

 private:
  CPhysicsLog& m_log;
  std::string m_name;
};

class CLoggedLayout : public CCombatPhysicsLayout {
 public:
  explicit CLoggedLayout(CPhysicsLog& log) : m_log(log) {}
  void AddSphere(CCombatPhysicsMaterial* material, float radius, const CMatTransform& pose) override {
    m_log.calls.push_back("sphere " + MaterialName(material) + " " + std::to_string(radius) + PoseText(pose));
  }
  void AddCapsule(CCombatPhysicsMaterial* material, float radius, float height, const CMatTransform& pose) override {
    m_log.calls.push_back("capsule " + MaterialName(material) + " " + std::to_string(radius) + " " +
                          std::to_string(height) + PoseText(pose));
  }
  void SetMass(float mass) override { m_log.calls.push_back("mass " + std::to_string(mass)); }
  void Release() override { m_log.calls.push_back("release"); }

 private:
  static std::string MaterialName(CCombatPhysicsMaterial* material) {
    return material == nullptr ? "none" : static_cast<CLoggedMaterial*>(material)->Name();
  }
  static std::string PoseText(const CMatTransform& pose) {
    const bool identity = pose.axisX.x == 1 && pose.axisY.y == 1 && pose.axisZ.z == 1 && pose.axisX.y == 0 &&
                          pose.axisY.x == 0 && pose.position.x == 0 && pose.position.y == 0 && pose.position.z == 0;
    return identity ? " identity" : " moved";
  }
  CPhysicsLog& m_log;
};

class CLoggedPhysics : public CCombatPhysics {
 public:
  CCombatPhysicsLayout* CreateActorLayout(const char* name, bool isStatic, int32_t a, int32_t b) override {
    log.calls.push_back(std::string("layout ") + name + " " + std::to_string(isStatic) + " " + std::to_string(a) +
                        " " + std::to_string(b));
    layouts.push_back(std::make_unique<CLoggedLayout>(log));
    return layouts.back().get();
  }
  CCombatPhysicsMaterial* GetMaterial(const char* name) override {
    auto& material = materials[name];
    if (!material) material = std::make_unique<CLoggedMaterial>(log, name);
    return material.get();
  }
  CCombatPhysicsActor* CreateActor(CCombatPhysicsLayout* layout, const CMatTransform& pose) override {
    actorLayouts.push_back(layout);
    actorPoses.push_back(pose);
    actors.push_back(std::make_unique<CCombatPhysicsActor>());
    return actors.back().get();
  }

  CPhysicsLog log;
  std::vector<std::unique_ptr<CLoggedLayout>> layouts;
  std::map<std::string, std::unique_ptr<CLoggedMaterial>> materials;
  std::vector<CCombatPhysicsLayout*> actorLayouts;
  std::vector<CMatTransform> actorPoses;
  std::vector<std::unique_ptr<CCombatPhysicsActor>> actors;
};

TEST(CombatItemLayout, smoke_and_grenade_build_their_layouts_with_the_fixed_settings) {
  const struct {
    int32_t kind;
    std::vector<std::string> calls;
  } cases[] = {
      {2,
       {"layout smokesphere 1 0 5", "smokesphere static 0.000000 -1.000000", "smokesphere dynamic 0.000000 -1.000000",
        "smokesphere restitution 0.000000", "sphere smokesphere 8.000000 identity"}},
      {6,
       {"layout grenade 0 0 1", "grenade static 0.300000 -1.000000", "grenade dynamic 0.100000 -1.000000",
        "grenade restitution 0.200000", "capsule grenade 0.500000 1.000000 identity", "mass 10.000000"}},
  };
  for (const auto& c : cases) {
    CLoggedPhysics physics;
    CCombatItemLayout layout(c.kind, physics);
    EXPECT_TRUE(layout.HasLayout());
    EXPECT_EQ(physics.log.calls, c.calls) << "kind " << c.kind;
  }
}

TEST(CombatItemLayout, other_kinds_have_no_layout_and_make_no_actor) {
  for (int32_t kind = 0; kind < 12; ++kind) {
    if (kind == CCombatItemLayout::kKindSmokeEmission || kind == CCombatItemLayout::kKindGrenade) continue;
    CLoggedPhysics physics;
    CCombatItemLayout layout(kind, physics);
    EXPECT_FALSE(layout.HasLayout()) << kind;
    EXPECT_EQ(layout.CreateActor(CMatVector3(1, 2, 3)), nullptr) << kind;
    layout.Release();
    EXPECT_TRUE(physics.log.calls.empty()) << kind;
  }
}

TEST(CombatItemLayout, actors_stand_at_the_position_unrotated_until_the_layout_is_released) {
  CLoggedPhysics physics;
  {
    CCombatItemLayout layout(6, physics);
    ASSERT_NE(layout.CreateActor(CMatVector3(1, 2, 3)), nullptr);
    ASSERT_EQ(physics.actorPoses.size(), 1u);
    const CMatTransform& pose = physics.actorPoses[0];
    EXPECT_EQ(physics.actorLayouts[0], physics.layouts[0].get());
    EXPECT_EQ(pose.axisX.x, 1.0f);
    EXPECT_EQ(pose.axisY.y, 1.0f);
    EXPECT_EQ(pose.axisZ.z, 1.0f);
    EXPECT_EQ(pose.axisX.y, 0.0f);
    EXPECT_EQ(pose.position.x, 1.0f);
    EXPECT_EQ(pose.position.y, 2.0f);
    EXPECT_EQ(pose.position.z, 3.0f);

    layout.Release();
    EXPECT_EQ(layout.CreateActor(CMatVector3(0, 0, 0)), nullptr);
  }
  // Released once, not again by the destructor.
  int32_t releases = 0;
  for (const std::string& call : physics.log.calls) releases += call == "release";
  EXPECT_EQ(releases, 1);

  CLoggedPhysics other;
  { CCombatItemLayout layout(2, other); }
  EXPECT_EQ(other.log.calls.back(), "release");
}

}  // namespace combat_item_layout_test
