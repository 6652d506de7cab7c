// Feeds arbitrary text to the physics materials reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "engine/visual/physic_materials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // One physics system for the run: the materials a run makes are released
  // again, so each input starts from none.
  static CPskMainNX* physics = [] {
    auto* main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = main;
    return main;
  }();
  std::vector<CPskMaterial*> materials;
  Visual::ReadPhysicMaterials(std::string(reinterpret_cast<const char*>(data), size), *physics, materials);
  for (CPskMaterial* material : materials) {
    if (material->GetName().empty() || material->m_filterFlags > 63u) __builtin_trap();
    material->Release();
  }
  return 0;
}
