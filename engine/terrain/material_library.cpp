/*
 * Turns ground material tables into library entries and shares one texture object among the
 * entries that name the same file. A load reads the whole table into plain records first and
 * builds the entries afterwards, so no texture is created for a table that turns out broken.
 * Entries are numbered in load order across tables, each table adding to the earlier ones.
 */
#include "engine/terrain/material_library.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/display/texture.h"
#include "engine/terrain/read_util.h"

namespace PatchGround {

namespace {

// The fixed part of an entry: kind, three string lengths, rectangle, sizes
// and the normal flag.
constexpr uint32_t kEntryMinBytes = 4 + 3 * 4 + 4 * 4 + 2 * 4 + 1;

struct RawEntry {
  uint32_t kind = 0;
  std::string name, colour, normal;
  uint32_t left = 0, top = 0, width = 0, height = 0;
  float sizeX = 0.0f, sizeZ = 0.0f;
  uint8_t hasNormal = 0;
};

}  // namespace

CMaterialLibrary::CMaterialLibrary() = default;
CMaterialLibrary::~CMaterialLibrary() = default;

bool CMaterialLibrary::Load(CBaseStreamIn& stream) {
  uint32_t count = 0;
  if (!ReadCount32(stream, kEntryMinBytes, count)) return false;
  // Indices are 16-bit, so 65536 entries over all tables are the limit: with 65530 present, 6 more
  // fit and 7 are refused.
  if (m_entries.size() + count > 0x10000u) return false;
  // Everything is read before anything is added, so a broken table leaves
  // the library as it was.
  std::vector<RawEntry> raw(count);
  for (RawEntry& e : raw) {
    StreamReadU32(stream, e.kind);
    StreamReadString(stream, e.name);
    StreamReadString(stream, e.colour);
    StreamReadString(stream, e.normal);
    StreamReadU32(stream, e.left);
    StreamReadU32(stream, e.top);
    StreamReadU32(stream, e.width);
    StreamReadU32(stream, e.height);
    StreamReadF32(stream, e.sizeX);
    StreamReadF32(stream, e.sizeZ);
    StreamReadU8(stream, e.hasNormal);
    if (stream.HasFailed()) return false;
  }
  for (RawEntry& e : raw) {
    auto entry = std::make_unique<CMaterial>();
    entry->kind = e.kind;
    entry->name = std::move(e.name);
    entry->colourTexture = GetTexture(e.colour);
    entry->normalTexture = GetTexture(e.normal);
    entry->left = e.left;
    entry->top = e.top;
    entry->width = e.width;
    entry->height = e.height;
    entry->sizeX = e.sizeX;
    entry->sizeZ = e.sizeZ;
    entry->hasNormal = e.hasNormal;
    // Taken before the push, so it equals the entry's place in m_entries: after a table of 10, the
    // next table starts at 10.
    entry->index = static_cast<uint16_t>(m_entries.size());
    m_entries.push_back(std::move(entry));
  }
  return true;
}

// Searches in load order; of several entries with one name the earliest wins.
const CMaterial* CMaterialLibrary::FindMaterial(const std::string& name) const {
  for (const auto& entry : m_entries) {
    if (entry->name == name) return entry.get();
  }
  return nullptr;
}

// The map owns the texture and drops none, so the pointer stays good while the library lives.
CDspStdTexture* CMaterialLibrary::GetTexture(const std::string& fileName) {
  auto found = m_textures.find(fileName);
  if (found != m_textures.end()) return found->second.get();
  auto texture = std::make_unique<CDspStdTexture>(fileName, 0, 0, kTextureFormat);
  CDspStdTexture* result = texture.get();
  m_textures.emplace(fileName, std::move(texture));
  return result;
}

}  // namespace PatchGround
