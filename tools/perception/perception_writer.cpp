#include "tools/perception/perception_writer.h"

#include <algorithm>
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
  for (float weight : weights) {
    // A weight comes from a 32-bit percentage; keep the written one in range.
    const double percent = std::clamp(std::round(static_cast<double>(weight) * 100.0), -2147483648.0, 2147483647.0);
    Noise(static_cast<int32_t>(percent));
  }
  return *this;
}

CWriter& CWriter::Raw(const std::string& text) {
  m_text += text;
  return *this;
}

}  // namespace Kit::Perception
