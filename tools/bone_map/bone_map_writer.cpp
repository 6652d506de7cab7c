/*
 * Flattens a BoneFile into one unpadded byte vector by walking it once, front to back. Write
 * appends through Out, so the order of its calls is the file layout. Lists carry a count ahead of
 * their items, and no offsets are stored.
 */
#include "tools/bone_map/bone_map_writer.h"

#include <cstring>

namespace Kit::BoneMap {
namespace {

struct Out {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    // Shifting puts the low byte first whatever the host's byte order: 0x01020304 goes out as 04
    // 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    uint32_t bits = 0;
    // Copies the bit pattern instead of converting the number, so 1.0f becomes 0x3F800000.
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void U8(uint8_t v) { bytes.push_back(v); }
};

}  // namespace

std::vector<uint8_t> Write(const BoneFile& file) {
  Out out;
  out.U32(1);
  out.U32(static_cast<uint32_t>(file.bones.size()));
  // Both counts precede the first bone, so the actor count does not sit beside the actors.
  out.U32(static_cast<uint32_t>(file.actors.size()));
  for (const BoneRecord& bone : file.bones) {
    out.U32(1);
    out.U32(static_cast<uint32_t>(bone.influences.size()));
    for (const BoneInfluence& influence : bone.influences) {
      out.U32(1);
      out.I32(influence.key);
      out.F32(influence.weight);
      out.F32(influence.third);
    }
    out.U8(bone.flag);
    for (float v : bone.values) out.F32(v);
  }
  for (const ActorRecord& actor : file.actors) {
    out.U32(actor.version);
    out.U8(actor.flag);
    // The version written above fixes how long this optional part is: 0 bytes for 1, 4 for 2, 12
    // for 3.
    if (actor.version >= 2) out.I32(actor.index);
    if (actor.version >= 3) {
      out.F32(actor.value1);
      out.F32(actor.value2);
    }
    out.U32(static_cast<uint32_t>(actor.influences.size()));
    for (const ActorInfluence& influence : actor.influences) {
      out.U32(influence.version);
      out.I32(influence.bone);
      out.F32(influence.x);
      out.F32(influence.y);
      if (influence.version >= 2) out.F32(influence.weight);
    }
  }
  out.U32(1);
  out.U32(static_cast<uint32_t>(file.nodes.size()));
  // The map iterates by ascending key, so equal content gives equal bytes whatever the insertion
  // order.
  for (const auto& [key, node] : file.nodes) {
    out.U32(key);
    out.U32(1);
    for (float v : node.position) out.F32(v);
    for (float v : node.rotation) out.F32(v);
    out.U32(static_cast<uint32_t>(node.pairs.size()));
    for (const auto& [a, b] : node.pairs) {
      out.U32(0);
      out.I32(a);
      out.I32(b);
    }
  }
  return out.bytes;
}

}  // namespace Kit::BoneMap
