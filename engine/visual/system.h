#pragma once

#include <string>
#include <vector>

class CPskMaterial;

namespace Visual {

// The root of the visual world: made once by the game layer with the data
// root (ending in a backslash) and kept for the whole run. It owns what
// outlives a level; the physics materials it reads stay with the physics
// system.
class CSystem {
 public:
  // Sets the texture search folders (when the texture manager exists) and
  // reads "configs\physic_materials.txt" below the data root (when the
  // physics system exists and the file does; a missing file adds nothing).
  CSystem(const std::string& dataRoot, bool keepTemplates);
  virtual ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  const std::string& GetDataRoot() const { return m_dataRoot; }
  bool GetKeepTemplates() const { return m_keepTemplates; }
  const std::vector<CPskMaterial*>& GetPhysicMaterials() const { return m_physicMaterials; }

 private:
  void LoadPhysicMaterials();

  std::string m_dataRoot;
  std::vector<CPskMaterial*> m_physicMaterials;
  bool m_keepTemplates;
};

}  // namespace Visual
