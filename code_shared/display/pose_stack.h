#pragma once
// Skeletal animation on the processor. A curve player binds the tracks of one
// animation to the bones of a skeleton and evaluates them at a normalised
// time into a pose buffer (two float4 per bone: position (x, y, z, 1), then
// the rotation quaternion (x, y, z, w)). The pose stack holds up to eight
// buffers so that a blend tree can push animations and combine the top two.
// The four hot routines come in sets (plain, SSE) with the same results
// within rounding; one set is chosen at start-up.
//
// The pose stack and the binding scratch list are single globals: one blend
// tree is evaluated at a time, on one thread.

#include <cstdint>

#include "code_shared/display/array.h"

class CAniAnimation;
class CAniSkeleton;
class CDspSkeletonPose;

struct alignas(16) CDspFloat4 {
  float x, y, z, w;
};

// Four weights, then four bone indices.
struct CDspSkinRecord {
  float weights[4];
  uint32_t bones[4];
};
static_assert(sizeof(CDspSkinRecord) == 32);

// One bound track's cached cubic segment: value = ((A s + B) s + C) s + D with
// s = (t - start) x inverse duration.
struct alignas(16) CDspCurveSegment {
  float start;
  float inverseDuration;
  uint16_t slot;
  uint16_t track;
  int32_t keyHint;
  CDspFloat4 a, b, c, d;
};

using CDspPoseBuffer = CDspArray<CDspFloat4, true>;

class CDspCurvePlayer {
 public:
  CDspCurvePlayer();
  CDspCurvePlayer(const CDspCurvePlayer& other);
  CDspCurvePlayer& operator=(const CDspCurvePlayer& other);
  ~CDspCurvePlayer();

  // Binds the tracks whose bones the skeleton has; a null animation unbinds.
  void Bind(const CAniAnimation* animation, const CAniSkeleton& skeleton);
  // The active EvaluateCurves routine.
  void Evaluate(CDspFloat4* buffer, float time);

  // The segment of `segment`'s track that holds `time`.
  void InitSegment(CDspCurveSegment& segment, float time) const;

  const CAniAnimation* GetAnimation() const { return m_animation; }
  uint32_t GetBoundTrackCount() const { return m_boundTracks; }
  uint32_t GetSlotCount() const { return m_slotCount; }
  uint32_t GetTimeMode() const { return m_timeMode; }
  CDspCurveSegment* GetSegments() { return m_segments.GetData(); }

 private:
  const CAniAnimation* m_animation = nullptr;
  uint32_t m_boundTracks = 0;
  CDspArray<CDspCurveSegment, true> m_segments;
  uint32_t m_slotCount = 0;
  uint32_t m_timeMode = 0;
};

class CDspPoseStack {
 public:
  static constexpr int32_t kBufferCount = 8;

  // Made by the first skeleton pose and deleted with the last.
  static CDspPoseStack* Instance;
  static void AddUser();
  static void ReleaseUser();

  void Clear() { m_top = -1; }
  int32_t GetTop() const { return m_top; }
  CDspPoseBuffer& GetBuffer(int32_t index) { return m_buffers[index]; }
  CDspPoseBuffer& GetTopBuffer() { return m_buffers[m_top]; }

  // Raises the top and evaluates the player into it. False (and nothing
  // pushed) when all eight buffers are in use or memory is short.
  bool Push(CDspCurvePlayer& player, float time);
  // The three combinations of the top two buffers; each pops the top. They
  // do nothing when fewer than two buffers are pushed.
  void Blend(float weightBelow, float weightTop);
  void Add();
  void Compose();

 private:
  CDspPoseBuffer m_buffers[kBufferCount];
  int32_t m_top = -1;
};

// out[i] = source[i] x (sum of weight k x matrix of bone k), matrices as four
// float4 rows per bone. Bone indices must lie below the caller's matrix
// count (loaders check the skin records).
using DspSkinPositionsFn = void (*)(CDspFloat4* out, const CDspFloat4* source, const CDspSkinRecord* skin,
                                    const CDspFloat4* boneMatrices, uint32_t count);

struct CDspPoseRoutines {
  void (*evaluateCurves)(CDspCurvePlayer& player, CDspFloat4* buffer, float time);
  void (*evaluateBlendTreeTask)(CDspSkeletonPose& pose);
  void (*packBoneMatricesTask)(CDspSkeletonPose& pose);
  DspSkinPositionsFn skinPositions;
};

// Set 0 plain, set 1 SSE, set 2 (an extension that does not exist on this
// processor family) the plain routines.
inline constexpr int32_t kDspPoseRoutineSets = 3;
void SelectPoseRoutines(int32_t set);
int32_t GetPoseRoutineSet();
const CDspPoseRoutines& GetPoseRoutines();
const CDspPoseRoutines& GetPoseRoutineSet(int32_t set);
// The set the processor features ask for: 1 with the SSE bit, 2 with the
// extended 3DNow! bit, else 0.
int32_t ChoosePoseRoutineSet(uint8_t features);

namespace DspPoseDetail {
// The plain and the SSE routines, for the routine table.
void EvaluateCurvesScalar(CDspCurvePlayer& player, CDspFloat4* buffer, float time);
void EvaluateCurvesSse(CDspCurvePlayer& player, CDspFloat4* buffer, float time);
void SkinPositionsScalar(CDspFloat4* out, const CDspFloat4* source, const CDspSkinRecord* skin,
                         const CDspFloat4* boneMatrices, uint32_t count);
void SkinPositionsSse(CDspFloat4* out, const CDspFloat4* source, const CDspSkinRecord* skin,
                      const CDspFloat4* boneMatrices, uint32_t count);
// The normalised time the player's mode gives.
float PlayerTime(uint32_t mode, float time);
// The clamped lead-in before a track's first key is a straight line from that
// key with a nominal length of 1; once the time reaches the key it must give
// way to the real segments, which may start well within that length.
inline bool LeavesLeadIn(uint32_t mode, const CDspCurveSegment& segment, float s) {
  return mode == 0 && segment.keyHint < 0 && s >= 0.0f;
}
// The segment parameter at `time` (already normalised), moving the segment
// to the one that holds the time when it has left it.
inline float SegmentParameter(const CDspCurvePlayer& player, CDspCurveSegment& segment, float time) {
  float s = (time - segment.start) * segment.inverseDuration;
  if (s < 0.0f || s >= 1.0f || LeavesLeadIn(player.GetTimeMode(), segment, s)) {
    player.InitSegment(segment, time);
    s = (time - segment.start) * segment.inverseDuration;
  }
  return s;
}
}  // namespace DspPoseDetail
