/*
 * Builds the physics materials text by appending to one string, with calls that can be chained.
 */
#include "tools/physic_materials/physic_materials_writer.h"

#include <cstdio>

namespace Kit::PhysicMaterials {

namespace {

// Six significant digits without trailing zeros: 0.5 gives "0.5" and 0 gives "0".
std::string Number(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.6g", static_cast<double>(value));
  return buffer;
}

}  // namespace

CWriter& CWriter::Comment(const std::string& text) {
  m_text += "// " + text + "\n";
  return *this;
}

// A default material named stone gives: 0 "stone" 0.5 0.5 0 followed by six zeros for the flags.
CWriter& CWriter::Add(const Material& material) {
  m_text += std::to_string(material.userValue) + " \"" + material.name + "\" " + Number(material.staticFriction) + " " +
            Number(material.dynamicFriction) + " " + Number(material.restitution);
  for (int32_t flag : material.flags) m_text += " " + std::to_string(flag);
  m_text += "\n";
  return *this;
}

CWriter& CWriter::Raw(const std::string& text) {
  m_text += text;
  return *this;
}

}  // namespace Kit::PhysicMaterials
