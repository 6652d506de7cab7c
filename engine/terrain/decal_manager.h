#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "engine/terrain/decal.h"
#include "engine/visual/geo_trie.h"

class CBaseStreamIn;
class CDspStdTexture;

namespace PatchGround {

class CWorld;

// The static decals of one terrain: their texture pairs and templates, the
// decals of the level's lighting variant and a trie over them.
class CDecalManager {
 public:
  struct TexturePair {
    std::string names[2];
    std::unique_ptr<CDspStdTexture> textures[2];  // colour, normal
    TexturePair();
    ~TexturePair();
    TexturePair(TexturePair&&) noexcept;
    TexturePair& operator=(TexturePair&&) noexcept;
  };
  using Trie = CGeoTrie<CGeoTrieTypesDefault<CDecal>>;
  using TrieNode = CGeoTrieNode<CGeoTrieTypesDefault<CDecal>>;

  // Reads the "Decals" section; IsValid tells whether it was whole.
  CDecalManager(CWorld* world, CBaseStreamIn& stream, uint32_t lightingVariant);
  virtual ~CDecalManager();
  CDecalManager(const CDecalManager&) = delete;
  CDecalManager& operator=(const CDecalManager&) = delete;

  // False when the section ends early or a decal names a template the
  // section does not hold; the manager is then empty.
  virtual bool Read(CBaseStreamIn& stream, uint32_t layerBit);
  void BuildTrie();
  void Clear();

  void CollectInBox(const CMatBoundingBox& box, std::vector<CDecal*>& out);
  const TexturePair* FindTexturePair(uint32_t key) const;

  bool IsValid() const { return m_valid; }
  const std::vector<CDecal*>& GetDecals() const { return m_decals; }
  const Trie* GetTrie() const { return m_trie.get(); }
  CWorld* GetWorld() const { return m_world; }
  uint32_t GetHeaderValue() const { return m_headerValue; }
  uint16_t GetHeaderWord() const { return m_headerWord; }

 protected:
  virtual CDecal* CreateDecal(CBaseStreamIn& stream);
  virtual CDecalTemplate* CreateTemplate(uint16_t id, CBaseStreamIn& stream);

 private:
  CWorld* m_world;
  std::map<uint32_t, TexturePair> m_pairs;
  std::map<uint16_t, CDecalTemplate*> m_templates;
  std::vector<CDecal*> m_decals;
  uint32_t m_headerValue = 0;
  uint16_t m_headerWord = 0;
  std::unique_ptr<Trie> m_trie;
  std::vector<const TrieNode*> m_stack;
  bool m_valid = false;
};

}  // namespace PatchGround
