/*
 * Plays animation curves into pose buffers and combines those buffers on a stack. Bind matches an
 * animation's tracks to skeleton bones and prepares a cubic segment per track; Push evaluates them
 * into a new top buffer, and Blend, Add and Compose fold the top into the one below. The
 * evaluation goes through a replaceable set of routines. Players share one scratch list and the
 * counters are plain integers, so creating, binding and destroying players must not overlap
 * between threads.
 */
#include "code_shared/display/pose_stack.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "code_shared/base/system_info.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"

CDspPoseStack* CDspPoseStack::Instance = nullptr;

namespace {

int32_t g_poseStackUsers = 0;

// Scratch pairs (track index, pose slot) shared by every player's Bind.
std::vector<std::pair<uint32_t, uint32_t>>* g_scratch = nullptr;
int32_t g_livingPlayers = 0;

// The scratch list lives as long as at least one player does. Every constructor must call this
// once, because the destructor always calls RemovePlayer.
void AddPlayer() {
  if (g_livingPlayers++ == 0) {
    g_scratch = new std::vector<std::pair<uint32_t, uint32_t>>();
    g_scratch->reserve(100);
  }
}

void RemovePlayer() {
  if (--g_livingPlayers == 0) {
    delete g_scratch;
    g_scratch = nullptr;
  }
}

// The order must match the numbers ChoosePoseRoutineSet returns: 0 plain, 1 SSE, 2 for the 3DNow
// extensions, which uses the plain routines too.
const CDspPoseRoutines kSets[kDspPoseRoutineSets] = {
    {DspPoseDetail::EvaluateCurvesScalar, DspPoseDetail::EvaluateBlendTreeTaskScalar,
     DspPoseDetail::PackBoneMatricesTaskScalar, DspPoseDetail::SkinPositionsScalar},
    {DspPoseDetail::EvaluateCurvesSse, DspPoseDetail::EvaluateBlendTreeTaskSse, DspPoseDetail::PackBoneMatricesTaskSse,
     DspPoseDetail::SkinPositionsSse},
    {DspPoseDetail::EvaluateCurvesScalar, DspPoseDetail::EvaluateBlendTreeTaskScalar,
     DspPoseDetail::PackBoneMatricesTaskScalar, DspPoseDetail::SkinPositionsScalar},
};

CDspPoseRoutines g_active = kSets[0];
int32_t g_activeSet = 0;

CDspFloat4 Scale(const CDspFloat4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
CDspFloat4 Sub(const CDspFloat4& a, const CDspFloat4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
CDspFloat4 Load(const float* v) { return {v[0], v[1], v[2], v[3]}; }

// Turns two keys into a cubic over s = 0 to 1. For values 0 and 1 with zero tangents, a = -2, b =
// 3, c = 0 and d = 0, so s = 0.5 gives -0.25 + 0.75 = 0.5.
void SetHermite(CDspCurveSegment& s, float ta, const CAniKeyValue& ka, float tb, const CAniKeyValue& kb, int32_t hint) {
  const float d = tb - ta;
  s.start = ta;
  // ta and tb must differ, or the inverse becomes infinite.
  s.inverseDuration = 1.0f / d;
  s.keyHint = hint;
  const CDspFloat4 pa = Load(ka.value);
  const CDspFloat4 pb = Load(kb.value);
  // Tangents are stored per unit of time, while the cubic runs over 0 to 1, so they are scaled by
  // the segment's length.
  const CDspFloat4 ma = Scale(Load(ka.tangent), d);
  const CDspFloat4 mb = Scale(Load(kb.tangent), d);
  const CDspFloat4 diff = Sub(pa, pb);
  s.a = {2 * diff.x + ma.x + mb.x, 2 * diff.y + ma.y + mb.y, 2 * diff.z + ma.z + mb.z, 2 * diff.w + ma.w + mb.w};
  s.b = {-3 * diff.x - 2 * ma.x - mb.x, -3 * diff.y - 2 * ma.y - mb.y, -3 * diff.z - 2 * ma.z - mb.z,
         -3 * diff.w - 2 * ma.w - mb.w};
  s.c = ma;
  s.d = pa;
}

}  // namespace

// Calls must pair with ReleaseUser: the first user creates the shared stack and the last release
// deletes it.
void CDspPoseStack::AddUser() {
  if (g_poseStackUsers++ == 0) Instance = new CDspPoseStack();
}

void CDspPoseStack::ReleaseUser() {
  if (--g_poseStackUsers == 0) {
    delete Instance;
    Instance = nullptr;
  }
}

void SelectPoseRoutines(int32_t set) {
  // An unknown set leaves the active one in place, whereas GetPoseRoutineSet with a number falls
  // back to set 0.
  if (set < 0 || set >= kDspPoseRoutineSets) return;
  g_active = kSets[set];
  g_activeSet = set;
}

int32_t GetPoseRoutineSet() { return g_activeSet; }
const CDspPoseRoutines& GetPoseRoutines() { return g_active; }
const CDspPoseRoutines& GetPoseRoutineSet(int32_t set) {
  return kSets[set < 0 || set >= kDspPoseRoutineSets ? 0 : set];
}

int32_t ChoosePoseRoutineSet(uint8_t features) {
  // SSE wins when a processor reports both features.
  if ((features & CBaseSystemInfo::kFeatureSse) != 0) return 1;
  if ((features & CBaseSystemInfo::kFeature3DNowExtensions) != 0) return 2;
  return 0;
}

CDspCurvePlayer::CDspCurvePlayer() { AddPlayer(); }

CDspCurvePlayer::CDspCurvePlayer(const CDspCurvePlayer& other)
    : m_animation(other.m_animation), m_boundTracks(other.m_boundTracks), m_segments(other.m_segments),
      m_slotCount(other.m_slotCount), m_timeMode(other.m_timeMode) {
  // A copy counts as a living player too; without this the scratch list would be freed while other
  // players still need it.
  AddPlayer();
}

// Both players are already counted, so the count stays. The animation is shared by pointer and
// must outlive each player bound to it.
CDspCurvePlayer& CDspCurvePlayer::operator=(const CDspCurvePlayer& other) {
  m_animation = other.m_animation;
  m_boundTracks = other.m_boundTracks;
  m_segments = other.m_segments;
  m_slotCount = other.m_slotCount;
  m_timeMode = other.m_timeMode;
  return *this;
}

CDspCurvePlayer::~CDspCurvePlayer() { RemovePlayer(); }

// Without an animation the player has no slots, and pushing it adds an empty pose. The animation
// and time mode are set before the segments because InitSegment reads both.
void CDspCurvePlayer::Bind(const CAniAnimation* animation, const CAniSkeleton& skeleton) {
  m_animation = animation;
  if (animation == nullptr) {
    m_boundTracks = 0;
    m_slotCount = 0;
    m_segments.Clear();
    return;
  }
  m_timeMode = animation->GetTimeMode();
  auto& pairs = *g_scratch;
  pairs.clear();
  for (uint32_t k = 0; k < animation->GetTrackCount(); ++k) {
    const CAniTrack& track = animation->GetTrack(k);
    // A track without keys has no value to give; a third channel would
    // write into the next bone.
    if (track.keyCount == 0 || track.channel > 1) continue;
    // Tracks whose bone is not in this skeleton are skipped, so an animation can play on a
    // skeleton that has only some of its bones. Track and slot numbers above 0xFFFF are skipped
    // because a segment stores them in 16 bits.
    const int32_t bone = skeleton.FindBoneByHash(track.boneHash);
    if (bone < 0 || k > 0xFFFFu) continue;
    // Channel 0 fills the even slot and channel 1 the odd one: bone 3 with channel 1 gives slot 7.
    const uint32_t slot = track.channel + 2u * static_cast<uint32_t>(bone);
    if (slot > 0xFFFFu) continue;
    pairs.emplace_back(k, slot);
  }
  // Segments follow track order, so if two tracks share a slot, the later one is evaluated last
  // and its value stays.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!m_segments.Resize(static_cast<uint32_t>(pairs.size()))) {
    m_boundTracks = 0;
    m_slotCount = 0;
    return;
  }
  for (uint32_t i = 0; i < pairs.size(); ++i) {
    CDspCurveSegment& s = m_segments[i];
    s = CDspCurveSegment{};
    s.slot = static_cast<uint16_t>(pairs[i].second);
    s.track = static_cast<uint16_t>(pairs[i].first);
    s.keyHint = 0;
    InitSegment(s, 0.0f);
  }
  m_boundTracks = static_cast<uint32_t>(pairs.size());
  // Counts every bone of the skeleton, animated or not, so that poses for one skeleton have equal
  // size and line up bone by bone.
  m_slotCount = 2 * skeleton.GetBoneCount();
}

// Loads the segment that holds `time`. A negative key index means the time lies before the first
// key; the index is kept as the hint for the next search.
void CDspCurvePlayer::InitSegment(CDspCurveSegment& s, float time) const {
  const CAniAnimation& anim = *m_animation;
  const CAniTrack& track = anim.GetTrack(s.track);
  const uint32_t n = track.keyCount;
  const float* times = anim.GetKeyTimes() + track.firstKey;
  const CAniKeyValue* values = anim.GetKeyValues() + track.firstKey;
  const int32_t i = anim.FindKey(time, s.track, s.keyHint);
  if (m_timeMode == CAniAnimation::kTimeClamp) {
    if (i >= 0 && static_cast<uint32_t>(i) + 1 < n) {
      SetHermite(s, times[i], values[i], times[i + 1], values[i + 1], i);
    } else {
      // Outside the keys the cubic becomes a straight line through the edge key along its tangent.
      // An inverse duration of 1 lets that tangent be used unscaled.
      const uint32_t e = i < 0 ? 0 : n - 1;
      s.start = times[e];
      s.inverseDuration = 1.0f;
      s.keyHint = i;
      s.a = s.b = CDspFloat4{0, 0, 0, 0};
      s.c = Load(values[e].tangent);
      s.d = Load(values[e].value);
    }
  } else if (m_timeMode == CAniAnimation::kTimeWrap) {
    // Wrapped time has a period of 1, so the gap between the last and first key is a segment too.
    // With keys at 0.2 and 0.8, a time of 0.1 uses -0.2 to 0.2, and 0.9 uses 0.8 to 1.2.
    if (i < 0) SetHermite(s, times[n - 1] - 1.0f, values[n - 1], times[0], values[0], i);
    else if (static_cast<uint32_t>(i) + 1 < n) SetHermite(s, times[i], values[i], times[i + 1], values[i + 1], i);
    else SetHermite(s, times[n - 1], values[n - 1], times[0] + 1.0f, values[0], i);
  }
}

void CDspCurvePlayer::Evaluate(CDspFloat4* buffer, float time) { g_active.evaluateCurves(*this, buffer, time); }

float DspPoseDetail::PlayerTime(uint32_t mode, float time) {
  if (mode == CAniAnimation::kTimeClamp) return std::clamp(time, 0.0f, 1.0f);
  // A time of 2.25 becomes 0.25; fmod keeps the sign of a negative time.
  if (mode == CAniAnimation::kTimeWrap) return std::fmod(time, 1.0f);
  return time;
}

void DspPoseDetail::EvaluateCurvesScalar(CDspCurvePlayer& player, CDspFloat4* buffer, float time) {
  time = PlayerTime(player.GetTimeMode(), time);
  CDspCurveSegment* segments = player.GetSegments();
  for (uint32_t k = 0; k < player.GetBoundTrackCount(); ++k) {
    CDspCurveSegment& seg = segments[k];
    const float s = SegmentParameter(player, seg, time);
    CDspFloat4& out = buffer[seg.slot];
    out.x = ((seg.a.x * s + seg.b.x) * s + seg.c.x) * s + seg.d.x;
    out.y = ((seg.a.y * s + seg.b.y) * s + seg.c.y) * s + seg.d.y;
    out.z = ((seg.a.z * s + seg.b.z) * s + seg.c.z) * s + seg.d.z;
    out.w = ((seg.a.w * s + seg.b.w) * s + seg.c.w) * s + seg.d.w;
  }
}

void DspPoseDetail::SkinPositionsScalar(CDspFloat4* out, const CDspFloat4* source, const CDspSkinRecord* skin,
                                        const CDspFloat4* boneMatrices, uint32_t count) {
  for (uint32_t v = 0; v < count; ++v) {
    float m[16] = {};
    for (int k = 0; k < 4; ++k) {
      const float w = skin[v].weights[k];
      // A bone matrix takes four consecutive CDspFloat4 rows, hence the factor 4.
      const float* bone = &boneMatrices[skin[v].bones[k] * 4].x;
      for (int e = 0; e < 16; ++e) m[e] += w * bone[e];
    }
    // p refers into `source`, so `out` must be a different array: writing out[v].x would otherwise
    // change p.x before the next lines read it.
    const CDspFloat4& p = source[v];
    out[v].x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    out[v].y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    out[v].z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    out[v].w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
  }
}

bool CDspPoseStack::Push(CDspCurvePlayer& player, float time) {
  if (m_top + 1 >= kBufferCount) return false;
  CDspPoseBuffer& buffer = m_buffers[m_top + 1];
  const uint32_t slots = player.GetSlotCount();
  if (!buffer.Resize(slots)) return false;
  // The top moves only after the buffer has its size, so a failed push leaves the stack as it was.
  ++m_top;
  g_active.evaluateCurves(player, buffer.GetData(), time);
  return true;
}

namespace {

// Runs `combine(below position, below rotation, top position, top rotation)`
// for every bone of the top two buffers, then pops the top.
template <class Combine>
void CombineTopTwo(CDspPoseBuffer* buffers, int32_t& top, Combine combine) {
  // With fewer than two poses nothing is combined and nothing is popped.
  if (top < 1) return;
  CDspPoseBuffer& below = buffers[top - 1];
  const CDspPoseBuffer& above = buffers[top];
  // Two slots make one bone. If the poses differ in size, the extra bones of the lower one stay
  // unchanged.
  const uint32_t bones = std::min(below.GetCount(), above.GetCount()) / 2;
  for (uint32_t b = 0; b < bones; ++b) combine(below[2 * b], below[2 * b + 1], above[2 * b], above[2 * b + 1]);
  --top;
}

}  // namespace

void CDspPoseStack::Blend(float weightBelow, float weightTop) {
  CombineTopTwo(m_buffers, m_top, [&](CDspFloat4& p, CDspFloat4& q, const CDspFloat4& tp, const CDspFloat4& tq) {
    p = {p.x * weightBelow + tp.x * weightTop, p.y * weightBelow + tp.y * weightTop,
         p.z * weightBelow + tp.z * weightTop, 1.0f};
    const float dot = q.x * tq.x + q.y * tq.y + q.z * tq.z + q.w * tq.w;
    // q and -q are the same rotation, so a negative dot product flips the top's weight to keep the
    // two from cancelling. With weights 0.25 and 0.75 and a dot of -0.5, the top enters with
    // -0.75. The sum is not normalised here.
    const float wt = dot > 0.0f ? weightTop : -weightTop;
    q = {q.x * weightBelow + tq.x * wt, q.y * weightBelow + tq.y * wt, q.z * weightBelow + tq.z * wt,
         q.w * weightBelow + tq.w * wt};
  });
}

// Adds the slots component by component, without weights or the sign check that Blend makes. The
// rotation sum generally loses unit length, which the matrix step restores later.
void CDspPoseStack::Add() {
  CombineTopTwo(m_buffers, m_top, [](CDspFloat4& p, CDspFloat4& q, const CDspFloat4& tp, const CDspFloat4& tq) {
    p = {p.x + tp.x, p.y + tp.y, p.z + tp.z, 1.0f};
    q = {q.x + tq.x, q.y + tq.y, q.z + tq.z, q.w + tq.w};
  });
}

// The new rotation is the quaternion product with the lower rotation on the left and the top one
// on the right; swapping them generally gives another rotation.
void CDspPoseStack::Compose() {
  CombineTopTwo(m_buffers, m_top, [](CDspFloat4& p, CDspFloat4& q, const CDspFloat4& tp, const CDspFloat4& u) {
    // v + 2w(u x v) + 2 u x (u x v)
    const float cx = u.y * p.z - u.z * p.y, cy = u.z * p.x - u.x * p.z, cz = u.x * p.y - u.y * p.x;
    const float ccx = u.y * cz - u.z * cy, ccy = u.z * cx - u.x * cz, ccz = u.x * cy - u.y * cx;
    p = {tp.x + p.x + 2 * u.w * cx + 2 * ccx, tp.y + p.y + 2 * u.w * cy + 2 * ccy, tp.z + p.z + 2 * u.w * cz + 2 * ccz,
         1.0f};
    const CDspFloat4 a = q;
    q = {a.w * u.x + a.x * u.w + a.y * u.z - a.z * u.y, a.w * u.y - a.x * u.z + a.y * u.w + a.z * u.x,
         a.w * u.z + a.x * u.y - a.y * u.x + a.z * u.w, a.w * u.w - a.x * u.x - a.y * u.y - a.z * u.z};
  });
}
