// The SSE routine set: the same arithmetic as the plain set, four lanes at a
// time. Results agree with the plain set within rounding.

#include <xmmintrin.h>

#include <cmath>

#include "code_shared/display/pose_stack.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"

namespace {

// The fourth column is not read, so affine matrices may hold anything there.
inline __m128 LoadRow3(const float* m) { return _mm_setr_ps(m[0], m[1], m[2], 0.0f); }

// out rows 0-3 (xyz) = a x b for affine rows; lane 3 of the results is junk
// that the stores below leave out.
inline void MultiplyAffine(const __m128 a[4], const __m128 b[4], __m128 out[4]) {
  // Points are row vectors here, so in a x b the transform a applies first. The shuffles spread x,
  // y and z of the row over all lanes. Only row 3, the translation, also adds b's translation, as
  // if its fourth element were 1.
  for (int row = 0; row < 4; ++row) {
    const __m128 r = a[row];
    __m128 v = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(r, r, 0x00), b[0]), _mm_mul_ps(_mm_shuffle_ps(r, r, 0x55), b[1])),
        _mm_mul_ps(_mm_shuffle_ps(r, r, 0xAA), b[2]));
    if (row == 3) v = _mm_add_ps(v, b[3]);
    out[row] = v;
  }
}

// Writes lanes 0-2; the fourth column keeps what it held.
inline void StoreRows3(float* m, const __m128 rows[4]) {
  for (int row = 0; row < 4; ++row) {
    alignas(16) float v[4];
    _mm_store_ps(v, rows[row]);
    m[row * 4 + 0] = v[0];
    m[row * 4 + 1] = v[1];
    m[row * 4 + 2] = v[2];
  }
}

}  // namespace

void DspPoseDetail::EvaluateCurvesSse(CDspCurvePlayer& player, CDspFloat4* buffer, float time) {
  time = PlayerTime(player.GetTimeMode(), time);
  CDspCurveSegment* segments = player.GetSegments();
  for (uint32_t k = 0; k < player.GetBoundTrackCount(); ++k) {
    CDspCurveSegment& seg = segments[k];
    const float s = SegmentParameter(player, seg, time);
    const __m128 vs = _mm_set1_ps(s);
    // Evaluates ((a * s + b) * s + c) * s + d for four components at once. The aligned loads and
    // the store fault unless the segments and the buffer lie on 16-byte boundaries.
    __m128 v = _mm_add_ps(_mm_mul_ps(_mm_load_ps(&seg.a.x), vs), _mm_load_ps(&seg.b.x));
    v = _mm_add_ps(_mm_mul_ps(v, vs), _mm_load_ps(&seg.c.x));
    v = _mm_add_ps(_mm_mul_ps(v, vs), _mm_load_ps(&seg.d.x));
    // Slots that no bound track names are not written and keep what the buffer held.
    _mm_store_ps(&buffer[seg.slot].x, v);
  }
}

void DspPoseDetail::SkinPositionsSse(CDspFloat4* out, const CDspFloat4* source, const CDspSkinRecord* skin,
                                     const CDspFloat4* boneMatrices, uint32_t count) {
  for (uint32_t v = 0; v < count; ++v) {
    // The four bone matrices are blended first and the point is transformed once by the result.
    // Weights are used as given, without normalising. A bone index must be in range even when its
    // weight is 0, because its matrix is still read.
    __m128 rows[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int k = 0; k < 4; ++k) {
      const __m128 w = _mm_set1_ps(skin[v].weights[k]);
      const float* bone = &boneMatrices[skin[v].bones[k] * 4].x;
      for (int r = 0; r < 4; ++r) rows[r] = _mm_add_ps(rows[r], _mm_mul_ps(w, _mm_loadu_ps(bone + 4 * r)));
    }
    const __m128 p = _mm_loadu_ps(&source[v].x);
    // The source w is ignored and taken as 1: the translation row is added unscaled.
    __m128 result = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(p, p, 0x00), rows[0]), _mm_mul_ps(_mm_shuffle_ps(p, p, 0x55), rows[1])),
        _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(p, p, 0xAA), rows[2]), rows[3]));
    _mm_storeu_ps(&out[v].x, result);
  }
}

void DspPoseDetail::EvaluateBlendTreeTaskSse(CDspSkeletonPose& pose) {
  uint32_t bones = 0;
  const CDspPoseBuffer* evaluated = EvaluatePoseBuffer(pose, bones);
  // Without an evaluated pose the model and skin matrices keep their earlier contents.
  if (evaluated == nullptr) return;
  const CDspPoseBuffer& buffer = *evaluated;
  const CAniSkeleton& skeleton = pose.GetSkeleton();
  auto& model = pose.GetModelMatrices();
  auto& skin = pose.GetSkinMatrices();
  // Bones must be ordered with parents before children, because each bone reads the model matrix
  // its parent has just stored.
  for (uint32_t b = 0; b < bones; ++b) {
    // Each bone has two slots: position at 2 * b and rotation at 2 * b + 1, the layout Bind gives
    // the tracks.
    __m128 q = _mm_load_ps(&buffer[2 * b + 1].x);
    const __m128 sq = _mm_mul_ps(q, q);
    alignas(16) float s4[4];
    _mm_store_ps(s4, sq);
    const float length = std::sqrt(s4[0] + s4[1] + s4[2] + s4[3]);
    // Blended and added rotations arrive with any length. A zero quaternion is left alone, since
    // dividing by its length would put NaN into this bone and its descendants.
    if (length > 0.0f) q = _mm_div_ps(q, _mm_set1_ps(length));
    alignas(16) float qv[4];
    _mm_store_ps(qv, q);
    const float x = qv[0], y = qv[1], z = qv[2], w = qv[3];
    // The squared length stands where the usual formula has 1. It is about 1 after normalising,
    // and 0 for a zero quaternion, whose three rotation rows then become zero. With x = y = 0 and
    // z = w = 0.7071 the first row is (0, -1, 0).
    const float g = x * x + y * y + z * z + w * w;
    const CDspFloat4& p = buffer[2 * b];
    const __m128 local[4] = {_mm_setr_ps(g - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (w * y + x * z), 0.0f),
                             _mm_setr_ps(2 * (w * z + x * y), g - 2 * (x * x + z * z), 2 * (y * z - w * x), 0.0f),
                             _mm_setr_ps(2 * (x * z - w * y), 2 * (y * z + w * x), g - 2 * (x * x + y * y), 0.0f),
                             _mm_setr_ps(p.x, p.y, p.z, 0.0f)};
    // Model matrices are shifted by one: a parent of -1 selects element 0, the root transform,
    // which this loop reads but does not write.
    const float* parent = &model[static_cast<uint32_t>(skeleton.GetParent(b) + 1)].m00;
    const __m128 parentRows[4] = {LoadRow3(parent), LoadRow3(parent + 4), LoadRow3(parent + 8), LoadRow3(parent + 12)};
    __m128 modelRows[4];
    MultiplyAffine(local, parentRows, modelRows);
    StoreRows3(&model[b + 1].m00, modelRows);
    const float* bone = skeleton.GetBone(b).m;
    const __m128 boneRows[4] = {LoadRow3(bone), LoadRow3(bone + 4), LoadRow3(bone + 8), LoadRow3(bone + 12)};
    __m128 skinRows[4];
    // The bone's stored matrix applies first, then the model matrix, which gives the matrix that
    // skinning uses.
    MultiplyAffine(boneRows, modelRows, skinRows);
    StoreRows3(&skin[b].m00, skinRows);
  }
}

void DspPoseDetail::PackBoneMatricesTaskSse(CDspSkeletonPose& pose) {
  auto& skin = pose.GetSkinMatrices();
  auto& packed = pose.GetPackedMatrices();
  const uint32_t bones = pose.GetBoneCount();
  for (uint32_t b = 0; b < bones; ++b) {
    const float* m = &skin[b].m00;
    // Aligned loads: the skin matrices must start on 16-byte boundaries.
    __m128 r0 = _mm_load_ps(m), r1 = _mm_load_ps(m + 4), r2 = _mm_load_ps(m + 8), r3 = _mm_load_ps(m + 12);
    // After the transpose the translation sits in the fourth lane of each row. r3 then holds the
    // old fourth column, which is dropped, leaving three rows of four floats.
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    // Packed matrices are 48 bytes in a 64-byte aligned array: every row is
    // on a 16-byte boundary, as streaming stores need.
    float* out = &packed[b].row[0][0];
    _mm_stream_ps(out, r0);
    _mm_stream_ps(out + 4, r1);
    _mm_stream_ps(out + 8, r2);
  }
  // Streaming stores are weakly ordered. The fence makes them visible before any later store, such
  // as one that signals that the matrices are ready.
  _mm_sfence();
}
