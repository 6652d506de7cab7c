/*
 * Turns a blend tree into per-bone matrices for skinning. Binding gives each animation leaf a
 * player; evaluation walks the tree, pushes the players' poses on the shared stack and combines
 * them there. The top buffer's positions and quaternions become model matrices, parent before
 * child, and the stored bone matrix times the model matrix gives the skinning matrix. Packing
 * transposes that into three rows. A tree must be bound before it is evaluated, and packing must
 * run after evaluation to pick up its results.
 */
#include "code_shared/display/skeleton_pose.h"

#include <cmath>
#include <vector>

#include "code_shared/display/blend_node.h"
#include "code_shared/display/skeleton.h"

CDspSkeletonPose::CDspSkeletonPose(const CAniSkeleton& skeleton) : m_skeleton(&skeleton) {
  CDspPoseStack::AddUser();
  const uint32_t bones = skeleton.GetBoneCount();
  // The extra element 0 lets a parent index of -1, plus 1, land on the root matrix, so root bones
  // need no special case.
  m_modelMatrices.Resize(bones + 1);
  m_modelMatrices[0] = skeleton.GetRootMatrix();
  for (uint32_t b = 1; b <= bones; ++b) m_modelMatrices[b] = kMatIdentityMatrix44;
  m_skinMatrices.Resize(bones);
  for (CMatMatrix44& m : m_skinMatrices) m = kMatIdentityMatrix44;
  m_packedMatrices.Resize(bones);
  for (CDspPackedMatrix& m : m_packedMatrices) m = CDspPackedMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

CDspSkeletonPose::~CDspSkeletonPose() {
  // Cleared by hand because members are destroyed after this body, which would be after
  // ReleaseUser.
  m_players.Clear();
  CDspPoseStack::ReleaseUser();
}

namespace {

// Depth-first, first child first: the order in which leaves meet players.
template <class Visit>
void ForEachNode(CAniBlendNode* root, Visit visit) {
  std::vector<CAniBlendNode*> stack{root};
  while (!stack.empty()) {
    CAniBlendNode* node = stack.back();
    stack.pop_back();
    if (node == nullptr) continue;
    visit(*node);
    switch (node->kind) {
      case CAniBlendNode::kAdd:
      case CAniBlendNode::kBlend:
      case CAniBlendNode::kOverride:
        stack.push_back(node->second);
        stack.push_back(node->first);
        break;
      case CAniBlendNode::kPassThrough: stack.push_back(node->first); break;
      default: break;
    }
  }
}

}  // namespace

void CDspSkeletonPose::BindBlendTree(CAniBlendNode* root) {
  if (root == nullptr) {
    m_players.Clear();
    m_tree = nullptr;
    return;
  }
  uint32_t leaves = 0;
  ForEachNode(root, [&](CAniBlendNode& node) { leaves += node.kind == CAniBlendNode::kAnimation ? 1 : 0; });
  // Leaves are counted first, so the array is sized once and then bound in the order Walk consumes
  // it. A blend of A with an add of B and C gives players 0, 1, 2 to A, B, C. A tree whose leaves
  // change must be bound again.
  m_players.Resize(leaves);
  uint32_t k = 0;
  ForEachNode(root, [&](CAniBlendNode& node) {
    if (node.kind == CAniBlendNode::kAnimation && k < m_players.GetCount())
      m_players[k++].Bind(node.animation, *m_skeleton);
  });
  m_tree = root;
}

// Returns true when the subtree left a pose on the stack. The cursor is the index of the next
// leaf's player and must stay in step with the binding order.
bool CDspSkeletonPose::Walk(const CAniBlendNode* node, uint32_t& cursor) {
  if (node == nullptr) return false;
  CDspPoseStack& stack = *CDspPoseStack::Instance;
  switch (node->kind) {
    case CAniBlendNode::kAnimation:
      if (cursor >= m_players.GetCount()) return false;
      return stack.Push(m_players[cursor++], node->value);
    case CAniBlendNode::kPassThrough: return Walk(node->first, cursor);
    case CAniBlendNode::kAdd: {
      // Both sides are walked before either result is tested: a short circuit would skip the
      // second side's leaves and leave the cursor behind for the rest of the tree. When just one
      // side yields a pose, that pose is already the result.
      const bool first = Walk(node->first, cursor);
      const bool second = Walk(node->second, cursor);
      if (!first) return second;
      if (second) stack.Add();
      return true;
    }
    case CAniBlendNode::kBlend: {
      const bool first = Walk(node->first, cursor);
      const bool second = Walk(node->second, cursor);
      // The weights add up to 1: a value of 0.25 passes 0.75 and 0.25. With one side missing, the
      // other stands unweighted.
      if (first && second) stack.Blend(1.0f - node->value, node->value);
      return first ? true : second;
    }
    case CAniBlendNode::kOverride: {
      const bool first = Walk(node->first, cursor);
      const bool second = Walk(node->second, cursor);
      if (first && second) stack.Compose();
      return first || second;
    }
    default: return false;
  }
}

bool CDspSkeletonPose::EvaluateTree() {
  CDspPoseStack::Instance->Clear();
  uint32_t cursor = 0;
  return Walk(m_tree, cursor);
}

void CDspSkeletonPose::Reset() {
  for (uint32_t b = 0; b < m_skinMatrices.GetCount(); ++b) {
    // This matrix is the inverse of the stored bone matrix, so their product, the skinning matrix,
    // is the identity. The packed matrices stay as they were until the next packing.
    m_modelMatrices[b + 1] = m_skeleton->GetInverseBindMatrix(b);
    m_skinMatrices[b] = kMatIdentityMatrix44;
  }
}

// Writes three columns and leaves the fourth alone. The skinning and packed matrices do not follow
// the change.
void CDspSkeletonPose::SetModelTransform(uint32_t bone, const CMatTransform& t) {
  CMatMatrix44& m = m_modelMatrices[bone + 1];
  m.m00 = t.axisX.x, m.m01 = t.axisX.y, m.m02 = t.axisX.z;
  m.m10 = t.axisY.x, m.m11 = t.axisY.y, m.m12 = t.axisY.z;
  m.m20 = t.axisZ.x, m.m21 = t.axisZ.y, m.m22 = t.axisZ.z;
  m.m30 = t.position.x, m.m31 = t.position.y, m.m32 = t.position.z;
}

CMatTransform CDspSkeletonPose::GetModelTransform(uint32_t bone) const {
  const CMatMatrix44& m = m_modelMatrices[bone + 1];
  return CMatTransform({m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}, {m.m30, m.m31, m.m32});
}

void CDspSkeletonPose::SetSkinTransform(uint32_t bone, const CMatTransform& t) {
  m_skinMatrices[bone] =
      CMatMatrix44{t.axisX.x, t.axisX.y, t.axisX.z, 0.0f, t.axisY.x,    t.axisY.y,    t.axisY.z,    0.0f,
                   t.axisZ.x, t.axisZ.y, t.axisZ.z, 0.0f, t.position.x, t.position.y, t.position.z, 1.0f};
}

CMatTransform CDspSkeletonPose::GetSkinTransform(uint32_t bone) const {
  const CMatMatrix44& m = m_skinMatrices[bone];
  return CMatTransform({m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}, {m.m30, m.m31, m.m32});
}

void CDspSkeletonPose::SetPackedTransform(uint32_t bone, const CMatTransform& t) {
  CDspPackedMatrix& p = m_packedMatrices[bone];
  const CMatVector3* axes[3] = {&t.axisX, &t.axisY, &t.axisZ};
  const float position[3] = {t.position.x, t.position.y, t.position.z};
  for (int i = 0; i < 3; ++i) {
    p.row[i][0] = axes[i]->x;
    p.row[i][1] = axes[i]->y;
    p.row[i][2] = axes[i]->z;
    p.row[i][3] = position[i];
  }
}

CMatTransform CDspSkeletonPose::GetPackedTransform(uint32_t bone) const {
  const CDspPackedMatrix& p = m_packedMatrices[bone];
  return CMatTransform({p.row[0][0], p.row[0][1], p.row[0][2]}, {p.row[1][0], p.row[1][1], p.row[1][2]},
                       {p.row[2][0], p.row[2][1], p.row[2][2]}, {p.row[0][3], p.row[1][3], p.row[2][3]});
}

CMatTransform CDspSkeletonPose::GetBoneTransform(uint32_t bone) const {
  // Packed row i is column i of the skinning matrix.
  const CDspPackedMatrix& p = m_packedMatrices[bone];
  float skin[4][3];
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 3; ++i) skin[r][i] = p.row[i][r];
  // Skinning is the stored matrix times the model matrix, so putting the stored matrix's inverse
  // in front leaves the model matrix. Without rotation, an inverse translation of 1 on x and a
  // skinning translation of 5 give 6.
  const CMatMatrix44& inv = m_skeleton->GetInverseBindMatrix(bone);
  const float rows[4][4] = {{inv.m00, inv.m01, inv.m02, inv.m03},
                            {inv.m10, inv.m11, inv.m12, inv.m13},
                            {inv.m20, inv.m21, inv.m22, inv.m23},
                            {inv.m30, inv.m31, inv.m32, inv.m33}};
  float out[4][3];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      out[r][c] = rows[r][0] * skin[0][c] + rows[r][1] * skin[1][c] + rows[r][2] * skin[2][c] + rows[r][3] * skin[3][c];
  return CMatTransform({out[0][0], out[0][1], out[0][2]}, {out[1][0], out[1][1], out[1][2]},
                       {out[2][0], out[2][1], out[2][2]}, {out[3][0], out[3][1], out[3][2]});
}

namespace {

// Rotation rows and translation of an affine matrix whose fourth column is
// not part of it (bone records carry indices there).
struct Affine {
  float r[4][3];
};

Affine LoadAffine(const float* m) {
  Affine a;
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 3; ++c) a.r[row][c] = m[row * 4 + c];
  return a;
}

// a x b for affine matrices: rows 0-2 rotate, row 3 also translates.
void MultiplyInto(const Affine& a, const Affine& b, float* out) {
  // Both inputs are copies, so `out` may be the matrix one of them was loaded from. Its fourth
  // column is not written.
  for (int row = 0; row < 4; ++row) {
    for (int c = 0; c < 3; ++c) {
      float v = a.r[row][0] * b.r[0][c] + a.r[row][1] * b.r[1][c] + a.r[row][2] * b.r[2][c];
      if (row == 3) v += b.r[3][c];
      out[row * 4 + c] = v;
    }
  }
}

}  // namespace

const CDspPoseBuffer* DspPoseDetail::EvaluatePoseBuffer(CDspSkeletonPose& pose, uint32_t& bones) {
  if (!pose.EvaluateTree()) {
    pose.Reset();
    return nullptr;
  }
  const CDspPoseBuffer& buffer = CDspPoseStack::Instance->GetTopBuffer();
  // Each bone takes two entries, position then quaternion: 40 entries make 20 bones, cut to 18 if
  // the pose has 18.
  bones = buffer.GetCount() / 2;
  if (bones > pose.GetBoneCount()) bones = pose.GetBoneCount();
  return &buffer;
}

void DspPoseDetail::EvaluateBlendTreeTaskScalar(CDspSkeletonPose& pose) {
  uint32_t bones = 0;
  const CDspPoseBuffer* evaluated = EvaluatePoseBuffer(pose, bones);
  if (evaluated == nullptr) return;
  const CDspPoseBuffer& buffer = *evaluated;
  const CAniSkeleton& skeleton = pose.GetSkeleton();
  auto& model = pose.GetModelMatrices();
  auto& skin = pose.GetSkinMatrices();
  for (uint32_t b = 0; b < bones; ++b) {
    const CDspFloat4& p = buffer[2 * b];
    CDspFloat4 q = buffer[2 * b + 1];
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion is left alone to avoid dividing by zero; g is then 0 and the rotation rows
    // come out as zeros.
    if (length > 0.0f) q = {q.x / length, q.y / length, q.z / length, q.w / length};
    const float g = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    Affine local;
    // After normalising, g is 1 up to rounding. With x = y = 0 and z = w = 0.7071 the rows are (0,
    // -1, 0), (1, 0, 0), (0, 0, 1).
    local.r[0][0] = g - 2 * (q.y * q.y + q.z * q.z);
    local.r[0][1] = 2 * (q.x * q.y - q.w * q.z);
    local.r[0][2] = 2 * (q.w * q.y + q.x * q.z);
    local.r[1][0] = 2 * (q.w * q.z + q.x * q.y);
    local.r[1][1] = g - 2 * (q.x * q.x + q.z * q.z);
    local.r[1][2] = 2 * (q.y * q.z - q.w * q.x);
    local.r[2][0] = 2 * (q.x * q.z - q.w * q.y);
    local.r[2][1] = 2 * (q.y * q.z + q.w * q.x);
    local.r[2][2] = g - 2 * (q.x * q.x + q.y * q.y);
    local.r[3][0] = p.x;
    local.r[3][1] = p.y;
    local.r[3][2] = p.z;
    const int32_t parent = skeleton.GetParent(b);
    // The parent's model matrix must already come from this evaluation, so a parent needs a lower
    // index than its children.
    const Affine parentMatrix = LoadAffine(&model[static_cast<uint32_t>(parent + 1)].m00);
    MultiplyInto(local, parentMatrix, &model[b + 1].m00);
    MultiplyInto(LoadAffine(skeleton.GetBone(b).m), LoadAffine(&model[b + 1].m00), &skin[b].m00);
  }
}

void DspPoseDetail::PackBoneMatricesTaskScalar(CDspSkeletonPose& pose) {
  auto& skin = pose.GetSkinMatrices();
  auto& packed = pose.GetPackedMatrices();
  for (uint32_t b = 0; b < pose.GetBoneCount(); ++b) {
    const float* m = &skin[b].m00;
    // Row i gathers column i, so its dot product with (x, y, z, 1) is component i of the skinned
    // position. A translation of (5, 6, 7) puts 5, 6 and 7 in the fourth words of rows 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
      packed[b].row[i][0] = m[i];
      packed[b].row[i][1] = m[4 + i];
      packed[b].row[i][2] = m[8 + i];
      packed[b].row[i][3] = m[12 + i];
    }
  }
}
