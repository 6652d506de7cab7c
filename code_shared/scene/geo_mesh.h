#pragma once
// CPU-side geometry: 16-bit indices, three per triangle, and (x, y, z, w)
// vertices. Read from the "geomesh" chunks of a resource (collision and
// occlusion shapes among them) or copied from a shadow mesh.

#include <cstdint>

#include "code_shared/display/mesh.h"

class CBaseStreamIn;

class CScnGeoMesh : public CDspMeshGeometry {
 public:
  // Version 1 only; another version leaves the part empty and answers true.
  // False for a cut chunk or an index past the vertices.
  bool Read(CBaseStreamIn& stream);
};
