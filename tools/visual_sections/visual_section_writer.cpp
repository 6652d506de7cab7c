#include "tools/visual_sections/visual_section_writer.h"

namespace Kit::VisualSections {

void WriteHeightfield(LevelStream::CByteWriter& out, const Heightfield& section) {
  out.U32(section.columns);
  out.U32(section.rows);
  out.F32(section.origin[0]);
  out.F32(section.origin[1]);
  out.F32(section.extent[0]);
  out.F32(section.extent[1]);
  out.U32(static_cast<uint32_t>(section.heights.size()));
  for (float height : section.heights) out.F32(height);
}

}  // namespace Kit::VisualSections
