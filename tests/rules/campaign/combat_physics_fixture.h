/*
 * Implements the combat physics interfaces without simulating anything, so tests can check what
 * was requested and in which order. The physics object owns the layouts, materials and actors and
 * hands out raw pointers. Layouts and materials write text lines into one shared log, while actor
 * creation is kept in separate lists.
 */
#pragma once

// A physics kit for the combat tests that writes down every call.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/combat_item_layout.h"

namespace combat_physics_fixture {

using namespace Logic::KS;

// A single list for all objects, so the order of calls between materials and layouts is kept too.
struct CPhysicsLog {
  std::vector<std::string> calls;
};

class CLoggedMaterial : public CCombatPhysicsMaterial {
 public:
  // The log is held by reference and has to outlive the material.
  CLoggedMaterial(CPhysicsLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  void SetStaticFriction(float value, float second) override {
    // std::to_string prints floats with six decimals, so 0.3 appears as 0.300000 in the expected
    // texts.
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
    // No separator before the pose, because its text brings its own leading space.
    m_log.calls.push_back("sphere " + MaterialName(material) + " " + std::to_string(radius) + PoseText(pose));
  }
  void AddCapsule(CCombatPhysicsMaterial* material, float radius, float height, const CMatTransform& pose) override {
    m_log.calls.push_back("capsule " + MaterialName(material) + " " + std::to_string(radius) + " " +
                          std::to_string(height) + PoseText(pose));
  }
  void SetMass(float mass) override { m_log.calls.push_back("mass " + std::to_string(mass)); }
  // Only notes the call. The object stays alive in the physics object's list, so a repeated
  // release shows up as a second line.
  void Release() override { m_log.calls.push_back("release"); }

 private:
  static std::string MaterialName(CCombatPhysicsMaterial* material) {
    // The downcast holds for materials obtained from CLoggedPhysics, which creates no other type.
    return material == nullptr ? "none" : static_cast<CLoggedMaterial*>(material)->Name();
  }
  static std::string PoseText(const CMatTransform& pose) {
    // Exact comparison is enough here, as an identity pose consists of plain 0 and 1 values.
    const bool identity = pose.axisX.x == 1 && pose.axisY.y == 1 && pose.axisZ.z == 1 && pose.axisX.y == 0 &&
                          pose.axisY.x == 0 && pose.position.x == 0 && pose.position.y == 0 && pose.position.z == 0;
    return identity ? " identity" : " moved";
  }
  CPhysicsLog& m_log;
};

class CLoggedPhysics : public CCombatPhysics {
 public:
  CCombatPhysicsLayout* CreateActorLayout(const char* name, bool isStatic, int32_t a, int32_t b) override {
    // The flag is printed as 1 or 0, for example "layout grenade 0 0 1" for a non-static layout.
    log.calls.push_back(std::string("layout ") + name + " " + std::to_string(isStatic) + " " + std::to_string(a) + " " +
                        std::to_string(b));
    // Each object has its own allocation, so pointers given out earlier stay valid when the list
    // grows.
    layouts.push_back(std::make_unique<CLoggedLayout>(log));
    return layouts.back().get();
  }
  CCombatPhysicsMaterial* GetMaterial(const char* name) override {
    // Looking up a new name inserts an empty entry, which is then filled. Asking again for the
    // same name returns the same material.
    auto& material = materials[name];
    if (!material) material = std::make_unique<CLoggedMaterial>(log, name);
    return material.get();
  }
  CCombatPhysicsActor* CreateActor(CCombatPhysicsLayout* layout, const CMatTransform& pose) override {
    // Entry i of the layouts, poses and actors belongs to the same call. Nothing goes into the
    // text log, so expected call lists stay free of actors.
    actorLayouts.push_back(layout);
    actorPoses.push_back(pose);
    actors.push_back(std::make_unique<CCombatPhysicsActor>());
    return actors.back().get();
  }

  // Declared first and so destroyed last, after the layouts and materials that refer to it.
  CPhysicsLog log;
  std::vector<std::unique_ptr<CLoggedLayout>> layouts;
  std::map<std::string, std::unique_ptr<CLoggedMaterial>> materials;
  std::vector<CCombatPhysicsLayout*> actorLayouts;
  std::vector<CMatTransform> actorPoses;
  std::vector<std::unique_ptr<CCombatPhysicsActor>> actors;
};

}  // namespace combat_physics_fixture
