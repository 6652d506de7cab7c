/*
 * Writes two description texts as seeds, one of a single body with several shapes and one of a
 * ragdoll with actors and joints, and returns their characters as bytes.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/physics_script/physics_script_writer.h"

using namespace Kit::PhysicsScript;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::string> texts;
  const Vec turn{10, 20, 30};
  CDescriptionWriter body;
  // The raw tail adds a call, a nested block and both comment styles to what the writer's own
  // methods produce.
  body.Material("stone", 0.5f, 0.4f, 0.1f)
      .Box("stone", {0, 1, 0}, {1, 1, 1}, &turn)
      .Sphere("stone", {0, 2, 0}, 0.5f)
      .Capsule("stone", {0, 0, 1}, 0.2f, 1.0f)
      .Value("mass", 5.0f)
      .MassPosition({0, 0.5f, 0})
      .FreezeAxis(1)
      .UserData(3)
      .Raw("wheel(1, 2) gears { x } /* c */ // d\n");
  texts.push_back(body.Text());
  JointScript neck;
  neck.hasTwist = true;
  neck.twist[0] = -0.2f;
  neck.twist[3] = 0.2f;
  neck.hasSwing = true;
  neck.swing[0] = 0.1f;
  neck.projection = 0.1f;
  JointScript knee;
  knee.hasLimits = true;
  knee.highDegrees = 90;
  // Both ragdoll actors share this body, so it has to be filled before they are added.
  CDescriptionWriter limb;
  limb.Sphere("stone", {0, 0, 0}, 0.2f).Value("density", 1.0f);
  CRagdollWriter ragdoll;
  // The last joint names "nobody", which is not among the actors added here, so the seed carries
  // an unresolved reference.
  ragdoll.Material("stone", 0.5f, 0.4f, 0.1f)
      .Actor("torso", {0, 1, 0}, nullptr, limb)
      .Actor("head", {0, 2, 0}, &turn, limb)
      .Joint("neck", "spherical", "torso", "head", neck)
      .Joint("knee", "revolute", "head", "torso", knee)
      .Joint("slide", "prismatic", "torso", "nobody", JointScript{});
  texts.push_back(ragdoll.Text());
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
