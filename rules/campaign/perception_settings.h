#pragma once

#include <array>
#include <span>
#include <string>

namespace Logic::KS {

class CCatalogueFileSource;

// The stimulus weights: how noticeable each kind of noise or activity is.
// Read once with the logic system from "configs\perception.txt", where the
// n-th well-formed entry "Noise(<percent>)" gives the weight of kind n.
class PerceptionSettings {
 public:
  static constexpr size_t kWeightCount = 18;
  static constexpr const char* kFileName = "configs\\perception.txt";

  // All weights 0.
  PerceptionSettings() = default;
  // Reads the file below the data folder (which ends with a separator); a
  // file the source cannot give leaves all weights 0.
  PerceptionSettings(const std::string& dataFolder, const CCatalogueFileSource& files);

  // Reads the text over the current weights; entries beyond the table's
  // size are read but kept nowhere.
  void Parse(const std::string& text);

  std::span<const float> Weights() const { return m_weights; }

 private:
  std::array<float, kWeightCount> m_weights{};
};

}  // namespace Logic::KS
