#pragma once
// The bone hierarchy of a skinned model, read from a resource's "skeleton"
// chunk. Bones are addressed by index; lookups by name compare only CRC-32
// hashes, binary-searched in the name records' hash order (which the file
// provides). Each bone's inverse bind matrix is kept for the skeleton pose.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code_shared/display/array.h"
#include "code_shared/math/matrix44.h"

class CBaseStreamIn;

// A bone as stored: the 4x4 matrix with rows X, Y, Z and translation. Its
// fourth column is no part of the matrix; it carries the parent index in
// word 3 (-1 for a root) and the name record index in word 7.
struct CAniBone {
  float m[16];

  int32_t GetParent() const;
  void SetParent(int32_t parent);
  uint32_t GetNameIndex() const;
  void SetNameIndex(uint32_t index);
};
static_assert(sizeof(CAniBone) == 64);

struct CAniBoneName {
  uint32_t hash = 0;
  std::string name;
  int32_t boneIndex = -1;
  std::vector<int32_t> children;
};

class CAniSkeleton {
 public:
  // Bones and names for building skeletons in code (the content kit, tests).
  struct Definition {
    std::vector<CAniBone> bones;
    std::vector<CAniBoneName> names;
    CMatMatrix44 root = kMatIdentityMatrix44;
    uint8_t flag = 1;
  };

  CAniSkeleton();
  // Reads the chunk, then links children, builds the hash index and the
  // inverse bind matrices. A chunk that is short, or whose parent or name
  // indices point outside it, leaves the skeleton without bones; IsLoaded
  // and GetError tell.
  explicit CAniSkeleton(CBaseStreamIn& stream);
  // The bones named in `names` and all their ancestors, in source order.
  CAniSkeleton(const CAniSkeleton& source, const std::vector<std::string>& names);
  explicit CAniSkeleton(const Definition& definition);

  bool Read(CBaseStreamIn& stream);

  int32_t FindBone(std::string_view name) const;
  int32_t FindBoneByHash(uint32_t hash) const;
  int32_t GetParent(uint32_t bone) const { return m_bones[bone].GetParent(); }

  uint32_t GetBoneCount() const { return m_boneCount; }
  const CAniBone& GetBone(uint32_t index) const { return m_bones[index]; }
  const CAniBoneName& GetName(uint32_t index) const { return m_names[index]; }
  uint32_t GetNameCount() const { return static_cast<uint32_t>(m_names.size()); }
  const CMatMatrix44& GetInverseBindMatrix(uint32_t bone) const { return m_inverseBind[bone]; }
  const CMatMatrix44& GetRootMatrix() const { return m_root; }
  uint8_t GetFlag() const { return m_flag; }
  bool IsLoaded() const { return m_loaded; }
  const std::string& GetError() const { return m_error; }

  static uint32_t HashName(std::string_view name);

 private:
  bool Fail(const char* message);
  bool Validate();
  void LinkChildren();
  void BuildHashIndex();
  void ComputeInverseBindMatrices();

  uint8_t m_flag = 1;
  uint32_t m_boneCount = 0;
  std::vector<CAniBone> m_bones;
  std::vector<CAniBoneName> m_names;
  std::vector<uint32_t> m_hashIndex;
  CDspArray<CMatMatrix44, true> m_inverseBind;
  CMatMatrix44 m_root = kMatIdentityMatrix44;
  bool m_loaded = false;
  std::string m_error;
};
