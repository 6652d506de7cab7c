/*
 * Builds a spatial tree over boxes and checks its shape, its queries and removal. A node is halved
 * along the axes that are wide enough, and an object is recorded in each leaf its box touches, so
 * one object can have several records. Queries gather the contents of the leaves they reach and
 * report an object once; the frustum query does so by remembering a stamp per view. The tree holds
 * plain pointers, so the fixture's objects must outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "code_shared/math/frustum.h"
#include "code_shared/math/matrix44.h"
#include "engine/visual/scn_trie.h"
#include "tests/engine/visual/slab_frustum.h"

namespace {

// The tree reads an object's bounds through GetWorldBoundingBox. Changing `box` after a build
// leaves the tree out of date, which the removal test relies on.
struct Thing {
  CMatBoundingBox box;
  CMatBoundingBox GetWorldBoundingBox() const { return box; }
};

using Trie = CScnTrie<Thing>;

// The smallest half a split may produce, per axis. An axis is split only from twice this width, so
// 60 along x and z and 100 along y.
const CMatVector3 kStaticMinHalf(30.0f, 50.0f, 30.0f);

using visual_test::Slab;

CMatFrustum Everything() { return Slab(-1000.0f, 1000.0f); }

class ScnTrieTest : public ::testing::Test {
 protected:
  // Each object has its own allocation, so the returned pointer stays valid while the vector
  // grows.
  Thing* Add(CMatVector3 min, CMatVector3 max) {
    m_things.push_back(std::make_unique<Thing>(Thing{CMatBoundingBox(min, max)}));
    return m_things.back().get();
  }
  std::vector<Thing*> All() const {
    std::vector<Thing*> list;
    for (const auto& thing : m_things) list.push_back(thing.get());
    return list;
  }
  std::unique_ptr<Trie> Build() { return std::make_unique<Trie>(All(), 2, 1, kStaticMinHalf); }
  // Orders by address, for tests where visiting order does not matter. Duplicates are kept, so an
  // object reported twice still makes the comparison fail.
  static std::vector<Thing*> Sorted(std::vector<Thing*> list) {
    std::sort(list.begin(), list.end());
    return list;
  }

  std::vector<std::unique_ptr<Thing>> m_things;
};

TEST_F(ScnTrieTest, RootOf100By80By100SplitsAlongXAndZIntoFourOctantsVisitedLastFirst) {
  // This box alone gives the root its height of 80, which is below the 100 needed to split along
  // y.
  Thing* a = Add({0, 0, 0}, {10, 80, 10});
  Thing* b = Add({90, 0, 0}, {100, 10, 10});
  Thing* c = Add({0, 0, 90}, {10, 10, 100});
  Thing* d = Add({90, 0, 90}, {100, 10, 100});
  auto trie = Build();
  const auto* root = trie->GetRoot();
  EXPECT_TRUE(root->GetRecords().empty());
  ASSERT_EQ(root->GetChildren().size(), 4u);
  // Octants 0, 1, 4 and 5: x and z halved, y kept whole.
  const CMatVector3 mins[] = {{0, 0, 0}, {50, 0, 0}, {0, 0, 50}, {50, 0, 50}};
  // Bit 0 of an octant number selects the upper x half and bit 2 the upper z half, so b is in
  // octant 1 and c in octant 4.
  const Thing* owners[] = {a, b, c, d};
  for (size_t i = 0; i < 4; ++i) {
    const auto* child = root->GetChildren()[i];
    EXPECT_EQ(child->GetBox().min, mins[i]);
    EXPECT_EQ(child->GetBox().max, mins[i] + CMatVector3(50, 80, 50));
    EXPECT_TRUE(child->GetChildren().empty());
    ASSERT_EQ(child->GetRecords().size(), 1u);
    EXPECT_EQ(child->GetRecords()[0]->m_object, owners[i]);
  }
  std::vector<Thing*> seen;
  trie->CollectInFrustum(Everything(), 0, 1, seen);
  EXPECT_EQ(seen, (std::vector<Thing*>{d, c, b, a}));
}

TEST_F(ScnTrieTest, SplitRefusalsKeepARootLeaf) {
  struct Case {
    const char* what;
    std::vector<CMatBoundingBox> boxes;
    size_t children;
  };
  // A width of 60 gives halves of exactly 30 and is accepted; 59.99 gives 29.995 and is refused. A
  // single object is not split however large it is, nor are two equal boxes, which no split could
  // separate.
  const std::vector<Case> cases = {
      {"one object", {{{0, 0, 0}, {500, 500, 500}}}, 0},
      {"two equal boxes", {{{0, 0, 0}, {500, 1, 500}}, {{0, 0, 0}, {500, 1, 500}}}, 0},
      {"width exactly twice the minimum", {{{0, 0, 0}, {1, 1, 1}}, {{59, 0, 0}, {60, 1, 1}}}, 2},
      {"width just below twice the minimum", {{{0, 0, 0}, {1, 1, 1}}, {{58.99f, 0, 0}, {59.99f, 1, 1}}}, 0},
      {"no objects", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_things.clear();
    for (const CMatBoundingBox& box : c.boxes) Add(box.min, box.max);
    auto trie = Build();
    EXPECT_EQ(trie->GetRoot()->GetChildren().size(), c.children);
    EXPECT_EQ(trie->GetRoot()->GetRecords().size(), c.children == 0 ? c.boxes.size() : 0u);
    std::vector<Thing*> all;
    trie->CollectAll(all);
    EXPECT_EQ(Sorted(all), Sorted(All()));
  }
  // Over no objects the root box stays inverted.
  m_things.clear();
  auto empty = Build();
  EXPECT_GT(empty->GetRoot()->GetBox().min.x, empty->GetRoot()->GetBox().max.x);
}

TEST_F(ScnTrieTest, ObjectOnTheMidPlaneIsListedTwiceButReportedOncePerStampAndView) {
  Thing* left = Add({0, 0, 0}, {1, 1, 1});
  Thing* right = Add({99, 0, 0}, {100, 1, 1});
  // Its upper x equals the split plane at 50. Touching counts as overlap, so it is listed in both
  // halves.
  Thing* middle = Add({45, 0, 0}, {50, 1, 1});
  auto trie = Build();
  ASSERT_EQ(trie->GetRoot()->GetChildren().size(), 2u);
  for (const auto* child : trie->GetRoot()->GetChildren()) EXPECT_EQ(child->GetRecords().size(), 2u);

  std::vector<Thing*> seen;
  trie->CollectInFrustum(Everything(), 0, 5, seen);
  EXPECT_EQ(Sorted(seen), Sorted({left, right, middle}));
  seen.clear();
  // Repeating view 0 with stamp 5 yields nothing. Another view or a new stamp reports the objects
  // afresh, so a caller needs a new stamp for each pass.
  trie->CollectInFrustum(Everything(), 0, 5, seen);
  EXPECT_TRUE(seen.empty());
  trie->CollectInFrustum(Everything(), 1, 5, seen);
  EXPECT_EQ(seen.size(), 3u);
  seen.clear();
  trie->CollectInFrustum(Everything(), 0, 6, seen);
  EXPECT_EQ(seen.size(), 3u);

  // Only the left half is entered: the right-only object stays out.
  seen.clear();
  trie->CollectInFrustum(Slab(-10.0f, 40.0f), 0, 7, seen);
  EXPECT_EQ(Sorted(seen), Sorted({left, middle}));

  std::vector<Thing*> found;
  trie->CollectInBox(CMatBoundingBox({0, 0, 0}, {100, 1, 1}), found);
  EXPECT_EQ(Sorted(found), Sorted({left, right, middle}));
  found.clear();
  // Neither result overlaps this box. The query returns the whole contents of the leaves it
  // touches, so callers get candidates and not exact hits.
  trie->CollectInBox(CMatBoundingBox({60, 0, 0}, {70, 1, 1}), found);
  EXPECT_EQ(Sorted(found), Sorted({right, middle}));
  found.clear();
  trie->CollectInSphere(CMatSphere({10, 0, 0}, 5.0f), found);
  EXPECT_EQ(Sorted(found), Sorted({left, middle}));
}

TEST_F(ScnTrieTest, RemoveTakesTheRecordOutOfEveryNodeThatListsIt) {
  Add({0, 0, 0}, {1, 1, 1});
  Thing* right = Add({99, 0, 0}, {100, 1, 1});
  Thing* middle = Add({45, 0, 0}, {50, 1, 1});
  Thing stranger{CMatBoundingBox({0, 0, 0}, {1, 1, 1})};
  auto trie = Build();
  // Objects are matched by address: this one has the same box as a listed object but is not found.
  // The result counts the nodes that gave up a record.
  EXPECT_EQ(trie->Remove(&stranger, true), 0u);
  EXPECT_EQ(trie->Remove(middle, false), 2u);
  EXPECT_EQ(trie->Remove(middle, true), 0u);

  // Moved since the build: only the visit-all walk still finds it.
  right->box = CMatBoundingBox({0, 0, 0}, {1, 1, 1});
  // The quick walk follows the object's current box into the left half, while its record still
  // sits in the right one.
  EXPECT_EQ(trie->Remove(right, false), 0u);
  EXPECT_EQ(trie->Remove(right, true), 1u);
  std::vector<Thing*> all;
  trie->CollectAll(all);
  EXPECT_EQ(all, std::vector<Thing*>{m_things[0].get()});
}

}  // namespace
