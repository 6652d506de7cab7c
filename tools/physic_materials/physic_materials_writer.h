#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Kit::PhysicMaterials {

// One line of the physics materials text.
struct Material {
  int32_t userValue = 0;
  std::string name;
  float staticFriction = 0.5f;
  float dynamicFriction = 0.5f;
  float restitution = 0.0f;
  // Flag n (1 to 6) sets filter bit n-1 when non-zero.
  std::array<int32_t, 6> flags{};
};

// Builds "configs\physic_materials.txt": one material a line, in the order
// added, with an optional comment line first.
class CWriter {
 public:
  CWriter& Comment(const std::string& text);
  CWriter& Add(const Material& material);
  // Verbatim text, for malformed lines in tests and fuzz seeds.
  CWriter& Raw(const std::string& text);
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

}  // namespace Kit::PhysicMaterials
