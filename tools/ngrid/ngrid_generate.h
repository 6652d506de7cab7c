#pragma once

#include <vector>

#include "rules/ai/grid.h"
#include "tools/navmesh/navmesh_writer.h"
#include "tools/ngrid/ngrid_collision.h"
#include "tools/ngrid/ngrid_writer.h"

// The writer's form of a grid, cells in polygon order.
namespace Kit {

inline std::vector<NGridCell> NGridCellsOf(const Logic::KS::CGrid& grid) {
  std::vector<NGridCell> cells;
  for (const auto& [polygon, cell] : grid.GetCells()) {
    NGridCell out;
    out.polygon = polygon;
    for (const auto& point : cell->Points) {
      NGridPoint written;
      written.flags = point->GetFlags();
      written.position[0] = point->GetPosition().x;
      written.position[1] = point->GetPosition().y;
      written.position[2] = point->GetPosition().z;
      for (int32_t stance = 0; stance < Logic::KS::CGridPoint::kStanceCount; ++stance) {
        for (const Logic::KS::CCoverSector& sector : point->GetSectors(stance)) {
          written.sectors[stance].emplace_back(sector.from, sector.to);
        }
      }
      out.points.push_back(std::move(written));
    }
    cells.push_back(std::move(out));
  }
  return cells;
}

// The ".ngrid" bytes of a navigation source's grid, generated on its mesh
// against the source's own geometry; false when a point has more sectors
// than the format holds.
inline bool GenerateNGrid(const NavMeshSource& source, CNavMesh& mesh, std::vector<uint8_t>& bytes) {
  NavSourceRays rays(source);
  Logic::KS::CGrid grid(&mesh, &rays);
  mesh.Visit(grid);
  return WriteNGrid(NGridCellsOf(grid), bytes);
}

}  // namespace Kit
