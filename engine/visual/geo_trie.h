#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/vector3.h"

// When a node is split: at least `minCount` records, and per axis a half
// extent of at least `minHalfExtent` on that axis.
struct CGeoTrieBuildParams {
  uint32_t minCount = 1;
  CMatVector3 minHalfExtent;
};

// What the trie needs of a stored record: its world box, read when the trie
// is built and when a record is removed.
template <class X>
struct CGeoTrieTypesDefault {
  using Record = X;
  static CMatBoundingBox GetBox(const X* record) { return record->GetTrieBox(); }
};

// One node of a loose octree. Leaves hold records; inner nodes hold 2 to 8
// children, one per non-empty octant, in octant order. Boxes of siblings
// share their mid-planes, and a record spanning several octants is listed
// in each of them.
template <class Types>
class CGeoTrieNode : public CBaseSmallObject<> {
 public:
  using Record = typename Types::Record;

  CGeoTrieNode(const CMatBoundingBox& box, const std::vector<Record*>& records, const CGeoTrieBuildParams& params)
      : m_box(box) {
    if (!Split(records, params)) m_records = records;
  }
  ~CGeoTrieNode() override {
    for (CGeoTrieNode* child : m_children) delete child;
  }
  CGeoTrieNode(const CGeoTrieNode&) = delete;
  CGeoTrieNode& operator=(const CGeoTrieNode&) = delete;

  const std::vector<Record*>& GetRecords() const { return m_records; }
  std::vector<Record*>& GetRecords() { return m_records; }
  const std::vector<CGeoTrieNode*>& GetChildren() const { return m_children; }
  const CMatBoundingBox& GetBox() const { return m_box; }

 private:
  // False when the node stays a leaf: too few records, no axis wide enough,
  // or one octant that would hold every record (splitting would not end).
  bool Split(const std::vector<Record*>& records, const CGeoTrieBuildParams& params) {
    const size_t count = records.size();
    if (count < params.minCount) return false;
    const CMatVector3 half = (m_box.max - m_box.min) * 0.5f;
    uint32_t mask = 0;
    if (half.x >= params.minHalfExtent.x) mask |= 1u;
    if (half.y >= params.minHalfExtent.y) mask |= 2u;
    if (half.z >= params.minHalfExtent.z) mask |= 4u;
    if (mask == 0) return false;
    const CMatVector3 split((mask & 1u) ? half.x : 0.0f, (mask & 2u) ? half.y : 0.0f, (mask & 4u) ? half.z : 0.0f);
    std::vector<std::vector<Record*>> lists;
    std::vector<CMatBoundingBox> boxes;
    for (uint32_t octant = 0; octant < 8; ++octant) {
      if ((octant & ~mask) != 0) continue;
      const CMatVector3 offset((octant & 1u) ? 1.0f : 0.0f, (octant & 2u) ? 1.0f : 0.0f, (octant & 4u) ? 1.0f : 0.0f);
      CMatBoundingBox box;
      box.min = CMatVector3(m_box.min.x + offset.x * split.x, m_box.min.y + offset.y * split.y,
                            m_box.min.z + offset.z * split.z);
      box.max = CMatVector3(m_box.max.x - (1.0f - offset.x) * split.x, m_box.max.y - (1.0f - offset.y) * split.y,
                            m_box.max.z - (1.0f - offset.z) * split.z);
      std::vector<Record*> list;
      for (Record* record : records) {
        if (BoundingBoxesOverlap(Types::GetBox(record), box)) list.push_back(record);
      }
      if (list.size() == count) return false;
      lists.push_back(std::move(list));
      boxes.push_back(box);
    }
    for (size_t i = 0; i < lists.size(); ++i) {
      if (!lists[i].empty()) m_children.push_back(new CGeoTrieNode(boxes[i], lists[i], params));
    }
    return !m_children.empty();
  }

  std::vector<Record*> m_records;
  std::vector<CGeoTrieNode*> m_children;
  CMatBoundingBox m_box;
};

// The whole tree, built in one pass at construction and never grown; the
// root exists even over no records (a leaf with an inverted box).
template <class Types, class Node = CGeoTrieNode<Types>>
class CGeoTrie : public CBaseSmallObject<> {
 public:
  using Record = typename Types::Record;

  CGeoTrie(const std::vector<Record*>& records, const CGeoTrieBuildParams& params) {
    constexpr float kLargest = 3.4028235e38f;
    CMatBoundingBox box(CMatVector3(kLargest, kLargest, kLargest), CMatVector3(-kLargest, -kLargest, -kLargest));
    for (const Record* record : records) {
      const CMatBoundingBox own = Types::GetBox(record);
      box.min =
          CMatVector3(std::min(box.min.x, own.min.x), std::min(box.min.y, own.min.y), std::min(box.min.z, own.min.z));
      box.max =
          CMatVector3(std::max(box.max.x, own.max.x), std::max(box.max.y, own.max.y), std::max(box.max.z, own.max.z));
    }
    m_root = new Node(box, records, params);
  }
  ~CGeoTrie() override { delete m_root; }
  CGeoTrie(const CGeoTrie&) = delete;
  CGeoTrie& operator=(const CGeoTrie&) = delete;

  Node* GetRoot() const { return m_root; }

 private:
  Node* m_root = nullptr;
};
