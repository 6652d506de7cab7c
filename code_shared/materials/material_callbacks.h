#pragma once
// The factory through which the display reads the scene's material kinds:
// one instance while the display runs, registered with the display main
// object after it is created and unregistered before it is destroyed.

#include <cstdint>

#include "code_shared/display/material_callbacks.h"

class CMtlMaterialCallbacks : public CDspMaterialCallbacks {
 public:
  // Null for a code outside the family or a definition that does not read.
  CDspMaterial* CreateMaterial(uint16_t typeCode, CBaseMemoryStreamIn& stream) override;
  bool DescribeMaterial(uint16_t typeCode, CDspMaterialDescription& description) override;

  static inline CMtlMaterialCallbacks* Instance = nullptr;
};

// Creates the instance unless there is one.
void CreateMaterialCallbacks();
// Deletes the instance, if any.
void DestroyMaterialCallbacks();
