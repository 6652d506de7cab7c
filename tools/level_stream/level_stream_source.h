#pragma once

#include <string>

#include "tools/level_stream/level_stream_writer.h"

namespace Kit::LevelStream {

// Reads the text source of a level's logic part, one statement per line
// ('#' starts a comment):
//
//   version 4                    (1 to 4; default 4)
//   navmesh 0A 0B ...            (optional: mesh payload bytes in hex)
//   navmesh_source FILE          (or: the mesh built from a navigation-mesh
//                                 source, tools/navmesh/navmesh_source.h;
//                                 relative to `folder`)
//   object                       (one block per object, ended by "end")
//     version 7                  (below 7: a one-byte record)
//     id 12
//     name door 1                (the rest of the line)
//     shape box | sphere | N
//     position X Y Z
//     orientation M00 M01 ... M22   or   heading RADIANS (about Y)
//     extents X Y Z
//     group Doors
//     layer 2 / type 5 / subtype 0
//     list N V1 V2 ...           (N is the list number 0 to 5)
//   end
//   path                         (one block per path)
//     name patrol / second_name back
//     values V1 V2
//     point X Y Z                (in order)
//     value NAME NUMBER
//   end
//
// Answers false with "line N: reason" in error for anything it cannot read.
bool ParseLogicPartSource(const std::string& source, LogicPart& part, std::string& error,
                          const std::string& folder = std::string());

}  // namespace Kit::LevelStream
