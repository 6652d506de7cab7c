#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/sphere.h"
#include "engine/visual/geo_trie.h"

// The record a scene trie stores for one object: the object (not owned) and
// one visit stamp per view, so that a frustum query reports an object once
// per stamp however many leaves list it.
template <class T>
struct CScnTrieObject {
  T* m_object = nullptr;
  std::vector<uint32_t> m_stamps;

  // T answers its world box through GetWorldBoundingBox.
  CMatBoundingBox GetTrieBox() const { return m_object->GetWorldBoundingBox(); }
};

// A spatial trie over objects of a scene, built once from a complete list;
// afterwards only removal changes it, anything else means a new trie.
//
// Main loop only: the queries share one work stack, so one query at a time.
template <class T>
class CScnTrie {
 public:
  using Record = CScnTrieObject<T>;
  using Types = CGeoTrieTypesDefault<Record>;
  using Node = CGeoTrieNode<Types>;

  CScnTrie(const std::vector<T*>& objects, uint32_t viewCount, uint32_t minCount, const CMatVector3& minHalfExtent)
      : m_viewCount(viewCount) {
    m_params.minCount = minCount;
    m_params.minHalfExtent = minHalfExtent;
    m_records.reserve(objects.size());
    std::vector<Record*> list;
    list.reserve(objects.size());
    for (T* object : objects) {
      auto record = std::make_unique<Record>();
      record->m_object = object;
      record->m_stamps.assign(viewCount, 0u);
      list.push_back(record.get());
      m_records.push_back(std::move(record));
    }
    m_trie = std::make_unique<CGeoTrie<Types>>(list, m_params);
  }
  CScnTrie(const CScnTrie&) = delete;
  CScnTrie& operator=(const CScnTrie&) = delete;

  // Appends the objects of the reached nodes whose stamp for `view` is below
  // `stamp`, raising their stamp; the caller raises the stamp per query.
  void CollectInFrustum(const CMatFrustum& frustum, uint32_t view, uint32_t stamp, std::vector<T*>& out) {
    if (view >= m_viewCount) return;
    Walk([&](const CMatBoundingBox& box) { return frustum.BoxVisibleInFrustum(box); },
         [&](Record* record) {
           if (record->m_stamps[view] < stamp) {
             record->m_stamps[view] = stamp;
             out.push_back(record->m_object);
           }
         });
  }
  void CollectInBox(const CMatBoundingBox& box, std::vector<T*>& out) {
    CollectUnique([&](const CMatBoundingBox& node) { return BoundingBoxesOverlap(node, box); }, out);
  }
  void CollectInSphere(const CMatSphere& sphere, std::vector<T*>& out) {
    CollectUnique([&](const CMatBoundingBox& node) { return SphereOverlapsBox(sphere, node); }, out);
  }
  void CollectAll(std::vector<T*>& out) {
    CollectUnique([](const CMatBoundingBox&) { return true; }, out);
  }

  // Takes the object's record out of every reached node that lists it and
  // answers how many did. Without `visitAll` only children overlapping the
  // object's current box are entered, so a moved object may be missed.
  uint32_t Remove(const T* object, bool visitAll) {
    const CMatBoundingBox box = object->GetWorldBoundingBox();
    uint32_t count = 0;
    m_stack.clear();
    m_stack.push_back(m_trie->GetRoot());
    while (!m_stack.empty()) {
      Node* node = m_stack.back();
      m_stack.pop_back();
      std::vector<Record*>& records = node->GetRecords();
      for (size_t i = 0; i < records.size(); ++i) {
        if (records[i]->m_object != object) continue;
        const Record* found = records[i];
        std::erase(records, found);
        ++count;
        break;
      }
      for (Node* child : node->GetChildren()) {
        if (visitAll || BoundingBoxesOverlap(child->GetBox(), box)) m_stack.push_back(child);
      }
    }
    return count;
  }

  const Node* GetRoot() const { return m_trie->GetRoot(); }
  uint32_t GetViewCount() const { return m_viewCount; }

 private:
  // Depth first from the root (entered untested): a node's records, then its
  // children that pass, pushed in order and so visited last first.
  template <class Test, class Visit>
  void Walk(const Test& test, const Visit& visit) {
    m_stack.clear();
    m_stack.push_back(m_trie->GetRoot());
    while (!m_stack.empty()) {
      Node* node = m_stack.back();
      m_stack.pop_back();
      for (Record* record : node->GetRecords()) visit(record);
      for (Node* child : node->GetChildren()) {
        if (test(child->GetBox())) m_stack.push_back(child);
      }
    }
  }
  template <class Test>
  void CollectUnique(const Test& test, std::vector<T*>& out) {
    std::unordered_set<T*> seen;
    Walk(test, [&](Record* record) { seen.insert(record->m_object); });
    out.insert(out.end(), seen.begin(), seen.end());
  }

  std::vector<std::unique_ptr<Record>> m_records;
  std::vector<Node*> m_stack;
  std::unique_ptr<CGeoTrie<Types>> m_trie;
  uint32_t m_viewCount = 0;
  CGeoTrieBuildParams m_params;
};
