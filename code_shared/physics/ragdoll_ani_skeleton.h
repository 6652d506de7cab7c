#pragma once

#include <cstdint>
#include <map>

#include "code_shared/math/matrix33.h"
#include "code_shared/math/vector3.h"

class CPskRagdoll;
class CPskRagdollAniSkeletonLayout;

// The ragdoll's bodies (actors, then joints) as the skeleton transfer sees
// them: rest pose from the bone file, and the current pose after Update.
class CPskRagdollAniSkeleton {
 public:
  struct CBody {
    CMatVector3 m_restPosition;
    CMatMatrix33 m_restRotation;
    CMatMatrix33 m_rotation;
    CMatMatrix33 m_deltaRotation = kMatIdentityMatrix33;
    CMatVector3 m_position;
    std::map<int32_t, int32_t> m_pairs;
  };

  CPskRagdollAniSkeleton(const CPskRagdollAniSkeletonLayout& layout, const CPskRagdoll& ragdoll);
  virtual ~CPskRagdollAniSkeleton() = default;

  void Update();
  const CBody* FindBody(int32_t key) const;

 private:
  const CPskRagdoll& m_ragdoll;
  std::map<int32_t, CBody> m_bodies;
};

// inverse(m) by cofactors; false (out unchanged) when m has no inverse.
bool PskInverse33(const CMatMatrix33& m, CMatMatrix33& out);
