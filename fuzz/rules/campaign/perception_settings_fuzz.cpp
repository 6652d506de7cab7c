// Hostile "configs\perception.txt" texts: the weights stay finite, the
// table keeps its size, and written back through the kit's writer the
// weights read the same again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/campaign/perception_settings.h"
#include "tools/perception/perception_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Logic::KS::PerceptionSettings settings;
  settings.Parse(std::string(reinterpret_cast<const char*>(data), size));
  const auto weights = settings.Weights();
  if (weights.size() != Logic::KS::PerceptionSettings::kWeightCount) std::abort();
  for (float weight : weights) {
    if (!std::isfinite(weight)) std::abort();
  }
  Kit::Perception::CWriter writer;
  writer.Weights(weights);
  Logic::KS::PerceptionSettings again;
  again.Parse(writer.Text());
  for (size_t i = 0; i < weights.size(); ++i) {
    // Whole percents round-trip; the writer rounds to the nearest, and huge
    // values keep only a float's precision.
    if (std::fabs(again.Weights()[i] - weights[i]) > 0.006f + std::fabs(weights[i]) * 1e-6f) std::abort();
  }
  return 0;
}
