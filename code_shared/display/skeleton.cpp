/*
 * Builds a bone hierarchy from a stream, from a definition or as a subset of another skeleton, and
 * answers name lookups on it. The first two paths check the parent and name indices before
 * anything else, because the later steps follow them unchecked. Then children are linked, the
 * hashes are copied into a flat search array and the bone matrices are inverted. A failed check
 * empties the bones and names and keeps a message. The subset path takes its indices from an
 * existing skeleton and runs the same three closing steps.
 */
#include "code_shared/display/skeleton.h"

#include <cstring>

#include "code_shared/base/checksum32.h"
#include "code_shared/base/stream_in.h"

int32_t CAniBone::GetParent() const {
  int32_t value;
  // The slot holds integer bits in a float array, so the bytes are copied; reading the float and
  // casting it would convert the value instead.
  std::memcpy(&value, &m[3], 4);
  return value;
}

void CAniBone::SetParent(int32_t parent) { std::memcpy(&m[3], &parent, 4); }

uint32_t CAniBone::GetNameIndex() const {
  uint32_t value;
  std::memcpy(&value, &m[7], 4);
  return value;
}

void CAniBone::SetNameIndex(uint32_t index) { std::memcpy(&m[7], &index, 4); }

uint32_t CAniSkeleton::HashName(std::string_view name) {
  return CBaseChecksum32::Update(0, name.data(), static_cast<uint32_t>(name.size()));
}

CAniSkeleton::CAniSkeleton() = default;

CAniSkeleton::CAniSkeleton(CBaseStreamIn& stream) { Read(stream); }

CAniSkeleton::CAniSkeleton(const Definition& definition)
    : m_flag(definition.flag), m_boneCount(static_cast<uint32_t>(definition.bones.size())), m_bones(definition.bones),
      m_names(definition.names), m_root(definition.root) {
  if (!Validate()) return;
  LinkChildren();
  BuildHashIndex();
  ComputeInverseBindMatrices();
  m_loaded = true;
}

bool CAniSkeleton::Fail(const char* message) {
  m_boneCount = 0;
  m_bones.clear();
  m_names.clear();
  m_hashIndex.clear();
  m_inverseBind.Clear();
  m_loaded = false;
  m_error = message;
  return false;
}

// Parent and name indices are followed every frame and by the linking step;
// they must point inside the skeleton.
bool CAniSkeleton::Validate() {
  const uint32_t names = static_cast<uint32_t>(m_names.size());
  for (uint32_t i = 0; i < m_boneCount; ++i) {
    const int32_t parent = m_bones[i].GetParent();
    if (parent < -1 || parent >= static_cast<int32_t>(m_boneCount) || parent == static_cast<int32_t>(i))
      return Fail("a bone's parent lies outside the skeleton");
    // The index is unsigned, so a stored -1 arrives as 4294967295 and is refused here too.
    if (m_bones[i].GetNameIndex() >= names) return Fail("a bone's name record lies outside the skeleton");
  }
  for (const CAniBoneName& name : m_names) {
    if (name.boneIndex < -1 || name.boneIndex >= static_cast<int32_t>(m_boneCount))
      return Fail("a name record names a bone outside the skeleton");
  }
  return true;
}

bool CAniSkeleton::Read(CBaseStreamIn& stream) {
  m_error.clear();
  uint32_t reserved = 0;
  StreamReadU32(stream, reserved);
  uint32_t bones = 0;
  if (stream.HasFailed() || !BaseStreamDetail::ReadStoredCount(stream, sizeof(CAniBone), bones))
    return Fail("bad bone count");
  m_bones.resize(bones);
  // Bones are read as raw 64-byte records, index words included. With none the read is skipped, as
  // data() may then be null.
  if (bones != 0 && !stream.Read(m_bones.data(), bones * static_cast<uint32_t>(sizeof(CAniBone))))
    return Fail("the chunk ends inside the bones");
  m_boneCount = bones;
  uint32_t names = 0;
  // A name record takes at least 16 bytes.
  if (!BaseStreamDetail::ReadStoredCount(stream, 16, names)) return Fail("bad name count");
  m_names.assign(names, CAniBoneName{});
  for (CAniBoneName& name : m_names) {
    uint32_t children = 0;
    StreamReadU32(stream, name.hash);
    StreamReadI32(stream, name.boneIndex);
    StreamReadString(stream, name.name);
    if (stream.HasFailed() || !BaseStreamDetail::ReadStoredCount(stream, 4, children))
      return Fail("the chunk ends inside the names");
    // The stored child lists are rebuilt by linking; only skipped here.
    for (uint32_t c = 0; c < children; ++c) {
      uint32_t child = 0;
      StreamReadU32(stream, child);
    }
  }
  if (!stream.Read(&m_root, sizeof(m_root))) return Fail("the chunk ends before the root matrix");
  StreamReadU8(stream, m_flag);
  if (stream.HasFailed()) return Fail("the chunk ends before the flag");
  if (!Validate()) return false;
  LinkChildren();
  BuildHashIndex();
  ComputeInverseBindMatrices();
  m_loaded = true;
  return true;
}

void CAniSkeleton::LinkChildren() {
  for (CAniBoneName& name : m_names) name.children.clear();
  for (uint32_t i = 0; i < m_boneCount; ++i) {
    const int32_t parent = m_bones[i].GetParent();
    // The list sits on the parent's name record and rises by bone index: if bones 1 and 2 have
    // parent 0, whose name index is 4, m_names[4].children becomes 1, 2.
    if (parent >= 0)
      m_names[m_bones[static_cast<uint32_t>(parent)].GetNameIndex()].children.push_back(static_cast<int32_t>(i));
  }
}

// Entry i mirrors name record i and nothing is sorted here, so FindBoneByHash depends on the
// records already being in ascending hash order.
void CAniSkeleton::BuildHashIndex() {
  m_hashIndex.resize(m_names.size());
  for (size_t i = 0; i < m_names.size(); ++i) m_hashIndex[i] = m_names[i].hash;
}

void CAniSkeleton::ComputeInverseBindMatrices() {
  m_inverseBind.Resize(m_boneCount);
  for (uint32_t b = 0; b < m_boneCount; ++b) {
    const float* m = m_bones[b].m;
    const float a[3][3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
    const float d = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    const float s = 1.0f / d;
    // The adjugate over the determinant: the true inverse for any bind
    // matrix, not only the rigid ones (where it equals the transpose).
    float r[3][3];
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 3; ++j) {
        // Taking the next two indices cyclically gives each cofactor its sign without a separate
        // factor. For k = 0, j = 1 the result is (a[2][1] * a[0][2] - a[2][2] * a[0][1]) * s. Here
        // j picks the source row and k the column, which is the transpose the adjugate needs.
        const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (k + 1) % 3, c1 = (k + 2) % 3;
        r[k][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) * s;
      }
    }
    const float t[3] = {m[12], m[13], m[14]};
    CMatMatrix44& out = m_inverseBind[b];
    out = CMatMatrix44{r[0][0], r[0][1], r[0][2], 0.0f, r[1][0], r[1][1], r[1][2], 0.0f,
                       r[2][0], r[2][1], r[2][2], 0.0f, 0.0f,    0.0f,    0.0f,    1.0f};
    // Points are row vectors, so the inverse translation is -t times the inverse rotation. A scale
    // of 2 with t = (4, 0, 0) gives 0.5 on the diagonal and m30 = -2.
    out.m30 = -(t[0] * r[0][0] + t[1] * r[1][0] + t[2] * r[2][0]);
    out.m31 = -(t[0] * r[0][1] + t[1] * r[1][1] + t[2] * r[2][1]);
    out.m32 = -(t[0] * r[0][2] + t[1] * r[1][2] + t[2] * r[2][2]);
  }
}

int32_t CAniSkeleton::FindBone(std::string_view name) const { return FindBoneByHash(HashName(name)); }

int32_t CAniSkeleton::FindBoneByHash(uint32_t hash) const {
  // Searched over the hash index itself: a skeleton with fewer name records
  // than bones must not be read past its names.
  uint32_t lo = 0;
  uint32_t hi = static_cast<uint32_t>(m_hashIndex.size());
  if (m_boneCount < hi) hi = m_boneCount;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    // Records lie in hash order, not bone order, so the stored bone index is returned instead of
    // mid; it is -1 for a record without a bone. With hashes 10, 20, 30 a search for 30 probes 20,
    // then 30.
    if (m_hashIndex[mid] == hash) return m_names[mid].boneIndex;
    if (hash < m_hashIndex[mid]) hi = mid;
    else lo = mid + 1;
  }
  return -1;
}

CAniSkeleton::CAniSkeleton(const CAniSkeleton& source, const std::vector<std::string>& names)
    : m_flag(source.m_flag), m_root(source.m_root) {
  const uint32_t count = source.m_boneCount;
  std::vector<uint8_t> boneMarked(count, 0);
  std::vector<uint8_t> nameMarked(source.m_names.size(), 0);
  uint32_t marked = 0;
  for (const std::string& name : names) {
    int32_t bone = source.FindBone(name);
    // Stopping at a marked bone is enough, since the walk that marked it went on to its ancestors.
    // A name that is not found gives -1 and adds nothing.
    while (bone >= 0 && !boneMarked[static_cast<uint32_t>(bone)]) {
      boneMarked[static_cast<uint32_t>(bone)] = 1;
      nameMarked[source.m_bones[static_cast<uint32_t>(bone)].GetNameIndex()] = 1;
      ++marked;
      bone = source.m_bones[static_cast<uint32_t>(bone)].GetParent();
    }
  }
  std::vector<int32_t> newName(source.m_names.size(), -1);
  // Copying in source order keeps the hashes ascending for the lookup. The bone index is filled in
  // by the next loop and the children by LinkChildren.
  for (size_t i = 0; i < source.m_names.size(); ++i) {
    if (!nameMarked[i]) continue;
    newName[i] = static_cast<int32_t>(m_names.size());
    CAniBoneName copy;
    copy.hash = source.m_names[i].hash;
    copy.name = source.m_names[i].name;
    m_names.push_back(copy);
  }
  std::vector<int32_t> newIndex(count, -1);
  for (uint32_t b = 0; b < count; ++b) {
    if (!boneMarked[b]) continue;
    const int32_t i = static_cast<int32_t>(m_bones.size());
    CAniBone bone = source.m_bones[b];
    const int32_t nameIndex = newName[bone.GetNameIndex()];
    bone.SetNameIndex(static_cast<uint32_t>(nameIndex));
    const int32_t parent = bone.GetParent();
    // Parents must precede their children, so that newIndex already holds the parent's new
    // position. With source parents -1, 0, 0, 2 and bone 3 asked for, bones 0, 2, 3 become 0, 1, 2
    // and the last one gets parent 1.
    if (parent >= 0) bone.SetParent(newIndex[static_cast<uint32_t>(parent)]);
    m_names[static_cast<uint32_t>(nameIndex)].boneIndex = i;
    newIndex[b] = i;
    m_bones.push_back(bone);
  }
  m_boneCount = marked;
  LinkChildren();
  BuildHashIndex();
  ComputeInverseBindMatrices();
  m_loaded = true;
}
