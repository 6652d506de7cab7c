#pragma once
// The factory through which material families outside the display add
// their kinds to ReadMaterial.

#include <cstdint>

class CBaseMemoryStreamIn;
class CDspMaterial;
class CDspMaterialDescription;

class CDspMaterialCallbacks {
 public:
  virtual CDspMaterial* CreateMaterial(uint16_t typeCode, CBaseMemoryStreamIn& stream) = 0;
  // True when the code is one of the implementer's kinds.
  virtual bool DescribeMaterial(uint16_t typeCode, CDspMaterialDescription& description) = 0;
  virtual ~CDspMaterialCallbacks() = default;

  // Appends to the display's list unless already there; Unregister removes.
  void Register();
  void Unregister();
};
