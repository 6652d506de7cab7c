#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Kit::Perception {

// Builds "configs\perception.txt": one "Noise(<percent>)" entry a line, the
// n-th entry being the weight of stimulus kind n.
class CWriter {
 public:
  CWriter& Comment(const std::string& text);
  CWriter& Noise(int32_t percent);
  // One entry per weight, each rounded to a whole percent.
  CWriter& Weights(std::span<const float> weights);
  // Verbatim text, for malformed lines in tests and fuzz seeds.
  CWriter& Raw(const std::string& text);
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

}  // namespace Kit::Perception
