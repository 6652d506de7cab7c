/*
 * Writes groups of templates as one run of bytes. WritePack puts out the version and the groups,
 * and passes each group's kind to WriteTemplate, because a template does not hold its kind and the
 * kind decides what follows the common part.
 */
#include "tools/template_pack/template_pack_writer.h"

namespace Kit::TemplatePack {

namespace {

// Writes no count: the length is fixed by the array type, so a reader has to know it.
template <size_t N>
void Floats(LevelStream::CByteWriter& out, const std::array<float, N>& values) {
  for (float value : values) out.F32(value);
}

}  // namespace

void WriteTemplate(LevelStream::CByteWriter& out, uint8_t kind, const Template& templ) {
  out.U32(templ.id);
  out.U8(1);  // version
  out.U8(templ.flag);
  out.String(templ.name);
  // Counts of parts, assets, transforms and shapes take one byte each, so a list must not exceed
  // 255 entries.
  out.U8(static_cast<uint8_t>(templ.parts.size()));
  for (const Part& part : templ.parts) {
    out.String(part.name);
    out.U8(part.mode);
    out.U8(static_cast<uint8_t>(part.assets.size()));
    for (const std::string& asset : part.assets) out.String(asset);
  }
  out.U8(0);  // the byte every kind skips
  // Kinds 1 and 2 end at the zero byte above; transforms or shapes set on them are not written.
  if (kind == 0 || kind == 4) {
    out.U8(static_cast<uint8_t>(templ.transforms.size()));
    for (const PartTransform& transform : templ.transforms) {
      out.String(transform.part);
      Floats(out, transform.position);
      Floats(out, transform.axes);
    }
  } else if (kind == 3) {
    out.U8(static_cast<uint8_t>(templ.shapes.size()));
    out.U8(templ.actorKind);
    for (const Shape& shape : templ.shapes) {
      out.U8(shape.type);
      out.String(shape.material);
      Floats(out, shape.position);
      Floats(out, shape.size);
      Floats(out, shape.angles);
    }
  }
}

std::vector<uint8_t> WritePack(const std::vector<Group>& groups, uint8_t version) {
  LevelStream::CByteWriter out;
  out.U8(version);
  out.U8(static_cast<uint8_t>(groups.size()));
  for (const Group& group : groups) {
    out.U8(group.kind);
    // Two bytes here, against one for the group count: up to 65535 templates in a group.
    out.U16(static_cast<uint16_t>(group.templates.size()));
    for (const Template& templ : group.templates) WriteTemplate(out, group.kind, templ);
  }
  return out.TakeBytes();
}

}  // namespace Kit::TemplatePack
