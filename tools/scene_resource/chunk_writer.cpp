/*
 * Flattens a tree of named chunks into one byte vector: a 20-byte header, the chunks' data, then a
 * directory of 32-byte entries. Build first numbers the nodes, then appends their data while
 * noting offsets, and last fills in the header and directory, which depend on both.
 */
#include "tools/scene_resource/chunk_writer.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "code_shared/base/checksum32.h"

namespace Kit::SceneResource {

uint32_t ChunkNameHash(const std::string& name) {
  return CBaseChecksum32::Update(0, name.data(), static_cast<uint32_t>(name.size()));
}

// The answered reference survives later additions to the same parent, because the vector holds
// pointers and only those move when it grows.
ChunkNode& ChunkNode::Add(const std::string& name, std::vector<uint8_t> data, uint32_t level) {
  m_children.push_back(std::make_unique<ChunkNode>(name, std::move(data), level));
  return *m_children.back();
}

namespace {

void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> ChunkFileWriter::Build() const {
  // Breadth first: every node's children get consecutive indices after it.
  struct Placed {
    const ChunkNode* node;
    uint32_t parent;
    uint32_t firstChild = 0;
    uint32_t childCount = 0;
  };
  std::vector<Placed> entries{{&m_root, 0}};
  // Walks by index because the loop appends to the vector it reads, which may reallocate it.
  for (size_t i = 0; i < entries.size(); ++i) {
    std::vector<const ChunkNode*> children;
    for (const auto& child : entries[i].node->GetChildren()) children.push_back(child.get());
    std::stable_sort(children.begin(), children.end(), [](const ChunkNode* a, const ChunkNode* b) {
      return ChunkNameHash(a->GetName()) < ChunkNameHash(b->GetName());
    });
    // Taken before the children are appended: a root with two children gets 1, they become entries
    // 1 and 2, and entry 1's own children start at 3.
    entries[i].firstChild = children.empty() ? 0 : static_cast<uint32_t>(entries.size());
    entries[i].childCount = static_cast<uint32_t>(children.size());
    for (const ChunkNode* child : children) entries.push_back(Placed{child, static_cast<uint32_t>(i)});
  }
  std::vector<uint8_t> out(20, 0);
  std::vector<uint32_t> offsets;
  for (const Placed& placed : entries) {
    // Offsets count from the start of the file, so the root's is 20. Padding is left out of the
    // stored size: 5 bytes of data occupy 8 but are recorded as 5.
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out.insert(out.end(), placed.node->GetData().begin(), placed.node->GetData().end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  PutWord(out, 0, 0x636E6B66u);
  PutWord(out, 4, 1);
  // The size at this point is where the directory begins, so it must be stored before the loop
  // below grows the buffer.
  PutWord(out, 8, static_cast<uint32_t>(out.size()));
  PutWord(out, 16, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Placed& placed = entries[i];
    const size_t at = out.size();
    out.resize(at + 32, 0);
    PutWord(out, at + 0, i == 0 ? 0 : ChunkNameHash(placed.node->GetName()));
    PutWord(out, at + 8, offsets[i]);
    PutWord(out, at + 12, static_cast<uint32_t>(placed.node->GetData().size()));
    PutWord(out, at + 16, placed.parent);
    PutWord(out, at + 20, placed.firstChild);
    PutWord(out, at + 24, placed.childCount);
    // Only the low three bits of the level are kept, so 9 would be stored as 1.
    PutWord(out, at + 28, placed.node->GetLevel() & 7u);
  }
  return out;
}

}  // namespace Kit::SceneResource
