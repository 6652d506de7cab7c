#pragma once

#include <string>
#include <vector>

class CPskMain;
class CPskMaterial;

namespace Visual {

// Reads the physics materials text ("configs\physic_materials.txt"), one
// material a line:
//   user value, "name", static friction, dynamic friction, restitution,
//   flag 1 .. flag 6 (each non-zero flag n sets bit n-1 of the filter flags)
// Materials the physics system already has stay as they are; the others are
// made, set and appended to `out` (the physics system keeps owning them).
// A line without a user value or a non-empty quoted name ends the reading; a
// line missing any of its nine values is skipped on its own, so it cannot
// swallow values of the line after it.
void ReadPhysicMaterials(const std::string& text, CPskMain& physics, std::vector<CPskMaterial*>& out);

}  // namespace Visual
