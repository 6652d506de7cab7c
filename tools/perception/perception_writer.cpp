#include "tools/perception/perception_writer.h"

#include <cmath>

namespace Kit::Perception {

CWriter& CWriter::Comment(const std::string& text) {
  m_text += "// " + text + "\n";
  return *this;
}

CWriter& CWriter::Noise(int32_t percent) {
  m_text += "Noise(" + std::to_string(percent) + ")\n";
  return *this;
}

CWriter& CWriter::Weights(std::span<const float> weights) {
  for (float weight : weights) Noise(static_cast<int32_t>(std::lround(weight * 100.0f)));
  return *this;
}

CWriter& CWriter::Raw(const std::string& text) {
  m_text += text;
  return *this;
}

}  // namespace Kit::Perception
