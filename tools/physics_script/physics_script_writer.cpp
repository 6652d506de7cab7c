/*
 * Builds physics scripts by appending text to a string, in the order of the calls.
 * CDescriptionWriter produces shapes and body settings, and CRagdollWriter places such a finished
 * description inside an actor block and links actors by name with joints. Both share the number,
 * vector and material formatting, and their calls return the writer so they can be chained.
 */
#include "tools/physics_script/physics_script_writer.h"

#include <cstdio>

namespace Kit::PhysicsScript {
namespace {

// Nine significant digits are enough to read the same float back. The text can look longer than
// expected: 0.1f gives "0.100000001", while 0.5f stays "0.5".
std::string Number(float v) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
  return buffer;
}

std::string Triple(Vec v) { return Number(v.x) + " " + Number(v.y) + " " + Number(v.z); }

std::string MaterialEntry(const std::string& name, float staticFriction, float dynamicFriction, float restitution) {
  return "material(\"" + name + "\")\n{\n  staticFriction " + Number(staticFriction) + " -1\n  dynamicFriction " +
         Number(dynamicFriction) + " -1\n  restitution " + Number(restitution) + "\n}\n";
}

}  // namespace

CDescriptionWriter& CDescriptionWriter::Material(const std::string& name, float staticFriction, float dynamicFriction,
                                                 float restitution) {
  m_text += MaterialEntry(name, staticFriction, dynamicFriction, restitution);
  return *this;
}

// Common end of the three shape calls. Without a rotation the head stands alone on its line; with
// one, a braced block holding a Rotate line follows it. A null pointer therefore differs from a
// zero rotation, which still writes "Rotate 0 0 0".
CDescriptionWriter& CDescriptionWriter::Shape(const std::string& head, const Vec* rotation) {
  m_text += head;
  if (rotation != nullptr) m_text += "\n{\n  Rotate " + Triple(*rotation) + "\n}";
  m_text += "\n";
  return *this;
}

CDescriptionWriter& CDescriptionWriter::Box(const std::string& material, Vec position, Vec size, const Vec* rotation) {
  return Shape("box(\"" + material + "\", " + Triple(position) + ", " + Triple(size) + ")", rotation);
}

CDescriptionWriter& CDescriptionWriter::Sphere(const std::string& material, Vec position, float radius,
                                               const Vec* rotation) {
  return Shape("sphere(\"" + material + "\", " + Triple(position) + ", " + Number(radius) + ")", rotation);
}

CDescriptionWriter& CDescriptionWriter::Capsule(const std::string& material, Vec position, float radius, float height,
                                                const Vec* rotation) {
  return Shape(
      "capsule(\"" + material + "\", " + Triple(position) + ", " + Number(radius) + ", " + Number(height) + ")",
      rotation);
}

CDescriptionWriter& CDescriptionWriter::Value(const std::string& keyword, float value) {
  m_text += keyword + " " + Number(value) + "\n";
  return *this;
}

CDescriptionWriter& CDescriptionWriter::MassPosition(Vec position) {
  m_text += "massposition " + Triple(position) + "\n";
  return *this;
}

CDescriptionWriter& CDescriptionWriter::FreezeAxis(int axis) {
  m_text += "freezeAxis " + std::to_string(axis) + "\n";
  return *this;
}

CDescriptionWriter& CDescriptionWriter::Kinematic() {
  m_text += "kinematic\n";
  return *this;
}

CDescriptionWriter& CDescriptionWriter::UserData(int value) {
  m_text += "userdata " + std::to_string(value) + "\n";
  return *this;
}

// Adds no line break, so the text must bring its own if another entry is to start on a new line.
CDescriptionWriter& CDescriptionWriter::Raw(const std::string& text) {
  m_text += text;
  return *this;
}

CRagdollWriter& CRagdollWriter::Material(const std::string& name, float staticFriction, float dynamicFriction,
                                         float restitution) {
  m_text += MaterialEntry(name, staticFriction, dynamicFriction, restitution);
  return *this;
}

// The rotation is a third argument in the head here, not a Rotate block as for shapes. The body's
// text is copied at the time of the call, so entries added to `body` later do not reach this
// actor; an empty body gives an empty block.
CRagdollWriter& CRagdollWriter::Actor(const std::string& name, Vec position, const Vec* rotation,
                                      const CDescriptionWriter& body) {
  m_text += "actor(\"" + name + "\", " + Triple(position);
  if (rotation != nullptr) m_text += ", " + Triple(*rotation);
  // The closing brace relies on the body ending with a line break, which the calls of
  // CDescriptionWriter other than Raw supply.
  m_text += ")\n{\n" + body.Text() + "}\n";
  return *this;
}

// The anchor and axis are written for each joint, the other lines only when their switch is set.
// `kind` goes in as a bare word, while the joint and actor names are quoted. A default script
// gives just "anchor 0 0 0" and "axis 0 0 1".
CRagdollWriter& CRagdollWriter::Joint(const std::string& name, const std::string& kind, const std::string& actorA,
                                      const std::string& actorB, const JointScript& s) {
  m_text += "joint(\"" + name + "\", " + kind + ", \"" + actorA + "\", \"" + actorB + "\")\n{\n";
  m_text += "  anchor " + Triple(s.anchor) + "\n  axis " + Triple(s.axis) + "\n";
  if (s.hasLimits) m_text += "  angularlimits " + Number(s.lowDegrees) + " " + Number(s.highDegrees) + "\n";
  if (s.hasTwist) {
    m_text += "  settwist";
    for (float v : s.twist) m_text += " " + Number(v);
    m_text += "\n";
  }
  if (s.hasSwing)
    m_text += "  setswing " + Number(s.swing[0]) + " " + Number(s.swing[1]) + " " + Number(s.swing[2]) + "\n";
  // There is no separate switch: the default of -1 leaves the line out, while 0 is a real value
  // and is written.
  if (s.projection >= 0) m_text += "  setprojection " + Number(s.projection) + "\n";
  m_text += "}\n";
  return *this;
}

}  // namespace Kit::PhysicsScript
