#pragma once

#include <string>

#include "tools/navmesh/navmesh_writer.h"

// Reads the text source of a navigation mesh, one statement per line ('#'
// starts a comment). Lengths are in world units, x and z across, y up.
//
//   cell SIZE HEIGHT              (voxel size across and up; default 1 0.5)
//   agent RADIUS HEIGHT CLIMB     (default: the crowd's agent, 3 18 1)
//   slope DEGREES                 (steepest floor; default 45)
//   flags N                       (flags of every ground polygon; default 1)
//   area N                        (area 1-63 of the floor that follows; default 1)
//   v X Y Z                       (a vertex, as in OBJ)
//   f A B C ...                   (a face over vertices, as in OBJ: 1-based,
//                                  negative counts back, "a/b/c" forms allowed)
//   obj FILE                      (the v and f lines of an OBJ file, relative
//                                  to the source's folder; other lines skipped)
//   include FILE                  (every statement of another source, relative
//                                  to the source's folder; the area and flags
//                                  it sets end with it)
//   ground X0 Z0 X1 Z1 Y          (a flat rectangle of floor)
//   box X0 Y0 Z0 X1 Y1 Z1 [TOP]   (a solid box; floor of area TOP on top, or
//                                  of the current area when TOP is left out;
//                                  0 = no floor on top)
//   wall X0 Z0 X1 Z1 THICKNESS Y0 Y1   (a solid wall along a segment)
//   ramp X0 Y0 Z0 X1 Y1 Z1 WIDTH  (floor sloping from the centre of its low end
//                                  to the centre of its high end)
//   mark X0 Y0 Z0 X1 Y1 Z1 AREA [FLAGS]   (floor inside the box gets AREA;
//                                  the polygons of AREA reaching into it get
//                                  FLAGS besides the usual ones)
//   strip X0 Z0 X1 Z1 WIDTH AREA  (floor within WIDTH / 2 of the segment gets
//                                  AREA, at any height: a road across country)
//   link X0 Y0 Z0 X1 Y1 Z1 RADIUS ID [oneway]   (an off-mesh link of the
//                                  current area and flags, user id ID)
//
// So a plain OBJ file is a source too. Answers false with "line N: reason"
// (or "FILE line N: reason" inside an OBJ file) for anything it cannot read.
bool ParseNavMeshSource(const std::string& text, const std::string& folder, NavMeshSource& source, std::string& error);
// The same for a source file; its folder anchors "obj" paths.
bool ReadNavMeshSourceFile(const std::string& path, NavMeshSource& source, std::string& error);
