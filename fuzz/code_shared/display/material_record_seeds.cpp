// Seeds: one record of each kind the display reads, and one unknown kind.

#include <cstdint>
#include <vector>

#include "tools/material_record/material_record_writer.h"

// Chains writer calls to describe each record, with Build ending the chain and giving its bytes.
// Each record becomes a seed of its own, so one that is refused doesn't keep the reader from the
// others.
std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using Kit::MaterialRecord::CMaterialRecordWriter;
  using Kit::MaterialRecord::Code;
  // The records range from 0xF8F2, with no field calls at all, to 0xF8F0, which mixes two colors,
  // a float and a choice.
  return {
      CMaterialRecordWriter(0x7364, 1).Texture(Code("dffs"), "textures\\rock.dds", 1).Options(0x80000000u).Build(),
      CMaterialRecordWriter(0x6868, 0)
          .Texture(Code("dffs"), "textures\\haze.dds", 0)
          .Float(Code("cst1"), 1.0f)
          .Float(Code("cst2"), 2.0f)
          .Build(),
      CMaterialRecordWriter(0xF8F0, 1)
          .Color(Code("dffs"), 1.0f, 0.5f, 0.25f)
          .Color(Code("spcl"), 1.0f, 1.0f, 1.0f)
          .Float(Code("cst1"), 0.5f)
          .Choice(3)
          .Build(),
      CMaterialRecordWriter(0xF8F1, 0).Color(Code("dffs"), 0.0f, 1.0f, 0.0f).Build(),
      CMaterialRecordWriter(0xF8F2, 0).Build(),
      CMaterialRecordWriter(0xF8F3, 1).Texture(Code("dffs"), "textures\\ui.tga", 0).Build(),
      CMaterialRecordWriter(0x7A7A, 1).Color(Code("cst1"), 1.0f, 1.0f, 1.0f).Build(),
  };
}
