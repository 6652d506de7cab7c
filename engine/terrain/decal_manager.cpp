#include "engine/terrain/decal_manager.h"

#include <unordered_set>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/texture.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/read_util.h"

namespace PatchGround {

namespace {

constexpr uint32_t kPairMinBytes = 4 + 4 + 4;
constexpr uint32_t kTemplateBytes = 2 + 1 + 4 + 2 * 4 + 4 * 4 + 1;
constexpr uint32_t kDecalBytes = 2 + 4 + 4 + 10 * 4 + 4;

}  // namespace

CDecalManager::TexturePair::TexturePair() = default;
CDecalManager::TexturePair::~TexturePair() = default;
CDecalManager::TexturePair::TexturePair(TexturePair&&) noexcept = default;
CDecalManager::TexturePair& CDecalManager::TexturePair::operator=(TexturePair&&) noexcept = default;

CDecalManager::CDecalManager(CWorld* world, CBaseStreamIn& stream, uint32_t lightingVariant) : m_world(world) {
  m_valid = Read(stream, 1u << (lightingVariant % 32u));
  BuildTrie();
}

CDecalManager::~CDecalManager() { Clear(); }

void CDecalManager::Clear() {
  m_trie.reset();
  m_pairs.clear();
  for (CDecal* decal : m_decals) delete decal;
  m_decals.clear();
  for (auto& [id, decalTemplate] : m_templates) delete decalTemplate;
  m_templates.clear();
}

bool CDecalManager::Read(CBaseStreamIn& stream, uint32_t layerBit) {
  Clear();
  StreamReadU32(stream, m_headerValue);
  StreamReadU16(stream, m_headerWord);
  uint16_t pairCount = 0;
  if (!ReadCount16(stream, kPairMinBytes, pairCount)) return false;
  for (uint32_t i = 0; i < pairCount; ++i) {
    uint32_t key = 0;
    TexturePair pair;
    StreamReadU32(stream, key);
    StreamReadString(stream, pair.names[0]);
    StreamReadString(stream, pair.names[1]);
    if (stream.HasFailed()) {
      Clear();
      return false;
    }
    for (int k = 0; k < 2; ++k)
      pair.textures[k] = std::make_unique<CDspStdTexture>(pair.names[k], 0, 0, CMaterialLibrary::kTextureFormat);
    m_pairs[key] = std::move(pair);
  }
  uint16_t templateCount = 0;
  if (!ReadCount16(stream, kTemplateBytes, templateCount)) {
    Clear();
    return false;
  }
  for (uint32_t i = 0; i < templateCount; ++i) {
    uint16_t id = 0;
    StreamReadU16(stream, id);
    CDecalTemplate* decalTemplate = stream.HasFailed() ? nullptr : CreateTemplate(id, stream);
    if (decalTemplate == nullptr || stream.HasFailed()) {
      delete decalTemplate;
      Clear();
      return false;
    }
    auto [it, added] = m_templates.emplace(id, decalTemplate);
    if (!added) {
      delete it->second;
      it->second = decalTemplate;
    }
  }
  uint16_t decalCount = 0;
  if (!ReadCount16(stream, kDecalBytes, decalCount)) {
    Clear();
    return false;
  }
  for (uint32_t i = 0; i < decalCount; ++i) {
    CDecal* decal = CreateDecal(stream);
    if (decal == nullptr || stream.HasFailed()) {
      delete decal;
      Clear();
      return false;
    }
    if ((decal->GetLayerMask() & layerBit) != 0) {
      m_decals.push_back(decal);
    } else {
      delete decal;
    }
  }
  return true;
}

CDecal* CDecalManager::CreateDecal(CBaseStreamIn& stream) {
  uint16_t templateId = 0;
  StreamReadU16(stream, templateId);
  auto found = m_templates.find(templateId);
  // A decal without its template has no size; the section is refused.
  if (stream.HasFailed() || found == m_templates.end()) return nullptr;
  return new CDecal(found->second, stream);
}

CDecalTemplate* CDecalManager::CreateTemplate(uint16_t id, CBaseStreamIn& stream) {
  return new CDecalTemplate(id, stream);
}

void CDecalManager::BuildTrie() {
  m_trie.reset();
  CGeoTrieBuildParams params;
  params.minCount = 6;
  params.minHalfExtent = CMatVector3(100.0f, 0.0f, 100.0f);
  m_trie = std::make_unique<Trie>(m_decals, params);
}

void CDecalManager::CollectInBox(const CMatBoundingBox& box, std::vector<CDecal*>& out) {
  if (m_trie == nullptr) {
    for (CDecal* decal : m_decals) {
      if (ClassifyBoxInBox(decal->GetBounds(), box) != 2) out.push_back(decal);
    }
    return;
  }
  std::unordered_set<CDecal*> found;
  m_stack.clear();
  m_stack.push_back(m_trie->GetRoot());
  while (!m_stack.empty()) {
    const TrieNode* node = m_stack.back();
    m_stack.pop_back();
    if (ClassifyBoxInBox(node->GetBox(), box) == 2) continue;
    for (CDecal* decal : node->GetRecords()) {
      if (ClassifyBoxInBox(decal->GetBounds(), box) != 2) found.insert(decal);
    }
    for (const TrieNode* child : node->GetChildren()) m_stack.push_back(child);
  }
  out.reserve(out.size() + found.size());
  for (CDecal* decal : found) out.push_back(decal);
}

const CDecalManager::TexturePair* CDecalManager::FindTexturePair(uint32_t key) const {
  auto found = m_pairs.find(key);
  return found != m_pairs.end() ? &found->second : nullptr;
}

}  // namespace PatchGround
