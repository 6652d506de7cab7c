/*
 * Tests an object that counts its users and deletes itself when the count reaches zero. A derived
 * class reports its destruction through a flag owned by the test.
 */
#include "code_shared/base/referenceable.h"

#include <gtest/gtest.h>

namespace referenceable_test {

class Shared : public CBaseReferenceable {
 public:
  Shared(int32_t count, bool& destroyed) : CBaseReferenceable(count), m_destroyed(destroyed) {}
  ~Shared() override { m_destroyed = true; }

 private:
  bool& m_destroyed;
};

TEST(Referenceable, TheObjectIsDestroyedExactlyWhenItsLastUserReleasesIt) {
  for (const int32_t start : {0, 1}) {
    SCOPED_TRACE(start);
    bool destroyed = false;
    auto* shared = new Shared(start, destroyed);
    EXPECT_EQ(shared->GetReferenceCount(), start);
    EXPECT_EQ(shared->AddReference(), start + 1);
    EXPECT_EQ(shared->AddReference(), start + 2);
    // Starting from 1, the count is 3 here; the loop releases down to 2 and 1, leaving the last
    // release for below.
    for (int32_t left = start + 1; left > 0; --left) {
      EXPECT_EQ(shared->ReleaseReference(), left);
      EXPECT_FALSE(destroyed);
    }
    // This call deletes the object, so the pointer must not be used afterwards.
    EXPECT_EQ(shared->ReleaseReference(), 0);
    EXPECT_TRUE(destroyed);
  }
}

}  // namespace referenceable_test
