#pragma once

#include <string>
#include <vector>

// Builders of physics description scripts and ragdoll descriptions: each
// call appends one entry in the script language the physics kit reads.
namespace Kit::PhysicsScript {

struct Vec {
  float x = 0, y = 0, z = 0;
};

class CDescriptionWriter {
 public:
  CDescriptionWriter& Material(const std::string& name, float staticFriction, float dynamicFriction, float restitution);
  // An optional rotation in degrees goes in a "Rotate" block.
  CDescriptionWriter& Box(const std::string& material, Vec position, Vec size, const Vec* rotation = nullptr);
  CDescriptionWriter& Sphere(const std::string& material, Vec position, float radius, const Vec* rotation = nullptr);
  CDescriptionWriter& Capsule(const std::string& material, Vec position, float radius, float height,
                              const Vec* rotation = nullptr);
  CDescriptionWriter& Value(const std::string& keyword, float value);  // mass, density, dampings
  CDescriptionWriter& MassPosition(Vec position);
  CDescriptionWriter& FreezeAxis(int axis);
  CDescriptionWriter& Kinematic();
  CDescriptionWriter& UserData(int value);
  CDescriptionWriter& Raw(const std::string& text);
  const std::string& Text() const { return m_text; }

 private:
  CDescriptionWriter& Shape(const std::string& head, const Vec* rotation);
  std::string m_text;
};

struct JointScript {
  Vec anchor;
  Vec axis{0, 0, 1};
  bool hasLimits = false;
  float lowDegrees = 0, highDegrees = 0;  // revolute
  bool hasTwist = false;
  float twist[6] = {0, 0, 0, 0, 0, 0};  // half turns, hardness, restitution; low then high
  bool hasSwing = false;
  float swing[3] = {0, 0, 0};
  float projection = -1;  // written when not negative
};

class CRagdollWriter {
 public:
  CRagdollWriter& Material(const std::string& name, float staticFriction, float dynamicFriction, float restitution);
  // An actor at a position, optionally turned (degrees), with its body.
  CRagdollWriter& Actor(const std::string& name, Vec position, const Vec* rotation, const CDescriptionWriter& body);
  // kind: "spherical", "revolute", "prismatic" or "pointonline".
  CRagdollWriter& Joint(const std::string& name, const std::string& kind, const std::string& actorA,
                        const std::string& actorB, const JointScript& script);
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

}  // namespace Kit::PhysicsScript
