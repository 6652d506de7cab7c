#pragma once
// The per-node block a scene node hands to its materials at draw time.

#include <cstdint>
#include <vector>

class CDspMaterialDynamicData {
 public:
  CDspMaterialDynamicData(uint8_t vectorCount, uint8_t wordCount, uint8_t tripleCount, uint8_t counterCount)
      : Vectors(vectorCount), Words(wordCount), Triples(tripleCount), Counters(counterCount, 0u) {}
  virtual ~CDspMaterialDynamicData() = default;

  struct Vector4 {
    float v[4] = {0, 0, 0, 0};
  };
  struct Triple {
    float v[3] = {0, 0, 0};
  };

  // A shared zero vector for indices past the count, never memory outside.
  const float* GetVector(uint32_t index) const {
    static const Vector4 kZero;
    return index < Vectors.size() ? Vectors[index].v : kZero.v;
  }

  std::vector<Vector4> Vectors;
  uint32_t DrawCountOverride = 0;  // 0: the mesh draws its own count
  std::vector<uint32_t> Words;
  std::vector<Triple> Triples;
  std::vector<uint32_t> Counters;
};
