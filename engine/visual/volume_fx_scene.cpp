/*
 * Reads a level's volume effects from a stream and draws each placed box as a stack of translucent
 * slices. Templates come first, each with its material and index buffer, then instances that find
 * their template by name and share it by counted reference. For a frame, the scene offers the
 * instances whose template matches the lighting variant; a queued instance then draws itself by
 * handing its render record to the template. Slices live in the unit box and the world transform
 * stretches them to size. They are drawn from the far side to the near one, so blending comes out
 * right.
 */
#include "engine/visual/volume_fx_scene.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/math/plane.h"
#include "code_shared/scene/list.h"
#include "engine/visual/template.h"

namespace Visual::VolumeFX {

namespace {

// Buffer usages: written once, or rewritten every draw.
constexpr uint32_t kUsageWriteOnly = 2;
constexpr uint32_t kUsageDynamic = 11;
constexpr uint32_t kPositionsOnly = 1;
// Three 4-byte floats; the buffers are filled through CMatVector3 pointers, so that type has to
// stay tightly packed at this size.
constexpr uint32_t kStride = 12;
// A plane cuts a box in at most six points, so six corners hold any view-facing slice.
constexpr uint32_t kViewSliceCorners = 6;

// Reads `count` values of a block that holds `capacity`; values past it are
// read and dropped so that the record stays in step.
template <class T, class Read>
void ReadClamped(CBaseStreamIn& stream, uint32_t count, T* values, uint32_t capacity, const Read& read) {
  // The count comes from the stream, so the failure test is what ends the loop early when a
  // damaged record claims a huge one.
  for (uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
    T value{};
    read(stream, value);
    if (i < capacity) values[i] = std::move(value);
  }
}

void ReadVector(CBaseStreamIn& stream, CMatVector3& v) {
  StreamReadF32(stream, v.x);
  StreamReadF32(stream, v.y);
  StreamReadF32(stream, v.z);
}

// A corner of a slice at position x along the axis of its kind; the other two coordinates are 0 or
// 1. Kind 1 at x = 0.5, corner 2, gives (1, 0.5, 0). The corner order has to match the triangles
// 0-1-2 and 1-3-2 put together in BuildGeometry.
CMatVector3 Sliced(uint32_t kind, float x, int corner) {
  // Corners 0-3 of a slice of kinds 0, 1 and 2.
  static constexpr float kCorners[3][4][2] = {
      {{1, 0}, {1, 1}, {0, 0}, {0, 1}},
      {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
      {{0, 1}, {1, 1}, {0, 0}, {1, 0}},
  };
  const float a = kCorners[kind][corner][0];
  const float b = kCorners[kind][corner][1];
  switch (kind) {
    case kSliceX: return CMatVector3(x, a, b);
    case kSliceY: return CMatVector3(a, x, b);
    default: return CMatVector3(a, b, x);
  }
}

// The view direction, turned into the instance's frame.
CMatVector3 ViewDirectionInBox(const CDspView& view, const CMatMatrix33& axes) {
  // The camera looks along its own Z. The result is turned but not divided by the box's size, so
  // it fits a box measured in metres, as BuildViewSlices expects.
  const CMatVector3 forward = view.GetMatrices().Camera.GetRotation().RotateVectorByMatrix3(CMatVector3(0, 0, 1));
  return axes.InverseRotate(forward);
}

}  // namespace

// Template.

CTemplate::CTemplate(CBaseStreamIn& stream, CMaterialFactory& factory) : CBaseReferenceable(1) {
  StreamReadString(stream, m_name);
  StreamReadU16(stream, m_typeCode);
  uint8_t kind = 0;
  uint16_t slices = 0;
  StreamReadU8(stream, kind);
  StreamReadU16(stream, slices);
  StreamReadU32(stream, m_layerMask);
  m_slicingKind = kind;
  m_sliceCount = slices;
  uint32_t counts[4] = {};
  // All four counts stand ahead of the four blocks, so they are read together before any block.
  for (uint32_t& count : counts) StreamReadU32(stream, count);
  CMaterialParameters parameters;
  ReadClamped(stream, counts[0], parameters.vectors, CMaterialParameters::kVectors, ReadVector);
  ReadClamped(stream, counts[1], parameters.scalars, CMaterialParameters::kScalars,
              [](CBaseStreamIn& in, float& value) { StreamReadF32(in, value); });
  ReadClamped(stream, counts[2], parameters.words, CMaterialParameters::kWords,
              [](CBaseStreamIn& in, uint32_t& value) { StreamReadU32(in, value); });
  ReadClamped(stream, counts[3], parameters.strings, CMaterialParameters::kStrings,
              [](CBaseStreamIn& in, std::string& value) { StreamReadString(in, value); });
  // One test covers all the reads above. It comes before the factory call so that half-read
  // parameters never make a material; a template that returns here has no material or buffers, and
  // Render does nothing for it.
  if (stream.HasFailed()) {
    m_error = "a template record is cut short";
    return;
  }
  // The limit is 65536 / 6 = 10922 slices: six corners each make 65532, so the highest index is
  // 65531. The stream's 16-bit count could go up to 65535.
  if (m_sliceCount > kMaxSlices) {
    m_error = "template \"" + m_name + "\" has " + std::to_string(m_sliceCount) + " slices, more than " +
              std::to_string(kMaxSlices);
    return;
  }
  m_parameters = parameters;
  m_material = factory.CreateMaterial(m_typeCode, m_parameters);
  // Without a display the declaration stays at -1.
  if (CDspMain::Instance != nullptr) CDspMain::Instance->GetVertexDeclaration(kPositionsOnly, m_declaration);
  BuildGeometry();
}

CTemplate::~CTemplate() = default;

void CTemplate::BuildGeometry() {
  const uint32_t n = m_sliceCount;
  if (n == 0) return;
  const bool viewSlices = m_slicingKind == kSliceView;
  // View-facing slices are rewritten on each draw and need the dynamic usage; axis slices are
  // filled once, here.
  m_vertices = std::make_unique<CVertices>(n * (viewSlices ? kViewSliceCorners : 4u),
                                           viewSlices ? kUsageDynamic : kUsageWriteOnly);
  // Twelve indices a slice for both layouts: a fan of four triangles for view slices, or two
  // triangles in each of two drawing orders for axis slices.
  m_indices = std::make_unique<CDspStdIndices>(n * 12, kUsageWriteOnly);
  void* vertexData = nullptr;
  void* indexData = nullptr;
  const bool vertexLocked = !viewSlices && m_vertices->LockAll(vertexData);
  if (vertexLocked && m_slicingKind <= kSliceZ) {
    auto* corners = static_cast<CMatVector3*>(vertexData);
    for (uint32_t i = 0; i < n; ++i) {
      // Spreads the slices from face to face: five give 0, 0.25, 0.5, 0.75 and 1. The lower bound
      // of 1 keeps a single slice from dividing by zero and puts it at 0.
      const float x = static_cast<float>(i) / static_cast<float>(std::max(n - 1, 1u));
      for (int corner = 0; corner < 4; ++corner) corners[4 * i + corner] = Sliced(m_slicingKind, x, corner);
    }
  }
  if (vertexLocked) m_vertices->Unlock();
  if (!m_indices->LockAll(indexData)) return;
  auto* indices = static_cast<uint16_t*>(indexData);
  const auto put = [&indices](uint32_t value) { *indices++ = static_cast<uint16_t>(value); };
  if (viewSlices) {
    for (uint32_t i = 0; i < n; ++i) {
      // BuildViewSlices stores the nearest slice first, so the indices run backwards to draw the
      // farthest first. Each slice is a fan about its first corner.
      const uint32_t b = kViewSliceCorners * (n - 1 - i);
      for (uint32_t t = 1; t <= 4; ++t) put(b), put(b + t), put(b + t + 1);
    }
  } else {
    // First half: slices in rising order, for a viewer looking towards lower coordinates, whose
    // far side is at 0.
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = 4 * i;
      put(b), put(b + 1), put(b + 2), put(b + 1), put(b + 3), put(b + 2);
    }
    // Second half, from index 6 * n: falling order for a viewer looking the other way. The winding
    // is reversed too, since the slices are now seen from behind.
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = 4 * (n - 1 - i);
      put(b), put(b + 2), put(b + 1), put(b + 1), put(b + 2), put(b + 3);
    }
  }
  m_indices->Unlock();
}

uint32_t CTemplate::StartIndex(const CMatVector3& d) const {
  static const CMatVector3 kAxes[3] = {CMatVector3(1, 0, 0), CMatVector3(0, 1, 0), CMatVector3(0, 0, 1)};
  const CMatVector3 axis = m_slicingKind <= kSliceZ ? kAxes[m_slicingKind] : d;
  // Looking along the positive axis puts the high slices farthest away, so the falling half is
  // used: with 8 slices it starts at index 48. A direction square to the axis takes the first
  // half. Render ignores the result for view-facing slices.
  return d.Dot(axis) > 0.0f ? 6 * m_sliceCount : 0;
}

float CTemplate::BuildViewSlices(const CMatVector3& d, const CMatVector3& size) {
  // A flat or broken box, or no direction, has nothing to slice.
  const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
  // These tests also guard the divisions by the size below; NaN, infinite, zero and negative
  // values all fail them.
  if (!usable(size.x) || !usable(size.y) || !usable(size.z) || !usable(d.LengthSquared())) return 0.0f;
  void* data = nullptr;
  if (!m_vertices || !m_vertices->LockRange(data, 0, 0, true)) return 0.0f;
  auto* out = static_cast<CMatVector3*>(data);
  const CMatBoundingBox box(CMatVector3(0, 0, 0), size);
  const CMatVector3 inverseScale(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
  const auto unscaled = [&inverseScale](const CMatVector3& p) {
    return CMatVector3(p.x * inverseScale.x, p.y * inverseScale.y, p.z * inverseScale.z);
  };
  const CMatVector3 centre = box.GetCenter();
  CMatVector3 corners[8];
  box.GetCorners(corners);
  int nearIndex = 0;
  int farIndex = 0;
  // All corners lie equally far from the centre, so normalizing doesn't change their ranking along
  // d. When several tie, as when looking straight along an axis, the first found is kept; each
  // tied corner gives the same cutting planes.
  float nearValue = (corners[0] - centre).GetNormalized().Dot(d);
  float farValue = nearValue;
  for (int k = 1; k < 8; ++k) {
    const float e = (corners[k] - centre).GetNormalized().Dot(d);
    if (e < nearValue) nearValue = e, nearIndex = k;
    if (e > farValue) farValue = e, farIndex = k;
  }
  const CMatVector3 nearCorner = corners[nearIndex];
  const CMatVector3 farCorner = corners[farIndex];
  const uint32_t n = m_sliceCount;
  for (uint32_t i = 0; i < n; ++i) {
    // Runs from 0.01 to 0.99 rather than 0 to 1, because a plane through the outermost corner
    // would touch the box at a point, an edge or a face. Five slices give 0.01, 0.255, 0.5, 0.745
    // and 0.99.
    const float t = static_cast<float>(i) / static_cast<float>(std::max(n - 1, 1u)) * 0.98f + 0.01f;
    const CMatVector3 q = nearCorner + (farCorner - nearCorner) * t;
    CMatVector3 points[6];
    const int32_t m = box.IntersectPlane(CMatPlane(d, q), points);
    // The fan needs the points in order around the polygon, so they are sorted by angle about
    // their mean. Fewer than three points span no area and have no points[2] to take a direction
    // from.
    if (m > 2) {
      CMatVector3 g(0, 0, 0);
      for (int32_t k = 0; k < m; ++k) g = g + points[k];
      g = g * (1.0f / static_cast<float>(m));
      CMatVector3 e1 = (points[1] - points[0]).GetNormalized();
      const CMatVector3 e2 = (points[2] - points[0]).GetNormalized();
      // Flipping e1 gives the pair the same handedness towards the viewer in each slice, so all
      // slices wind the same way. The two need not be perpendicular: as long as they are not
      // parallel, the order around the centre is kept.
      if (e1.CrossProduct3(e2).Dot(-d) < 0.0f) e1 = -e1;
      const auto angle = [&](const CMatVector3& p) {
        const CMatVector3 r = p - g;
        return std::atan2(e2.Dot(r), e1.Dot(r));
      };
      std::stable_sort(points, points + m,
                       [&](const CMatVector3& a, const CMatVector3& b) { return angle(a) < angle(b); });
    }
    CMatVector3* slice = out + kViewSliceCorners * i;
    for (uint32_t k = 0; k < kViewSliceCorners; ++k) {
      // Unused corners repeat the first point. A four-point cut is stored as 0, 1, 2, 3, 0, 0, and
      // the last two triangles of its fan collapse to nothing, so the index buffer never has to
      // change.
      const int32_t source = static_cast<int32_t>(k) < m ? static_cast<int32_t>(k) : 0;
      // Divides the size back out because the draw transform applies it: with size (4, 2, 1), the
      // point (2, 1, 0.5) becomes (0.5, 0.5, 0.5).
      slice[k] = m > 0 ? unscaled(points[source]) : CMatVector3(0, 0, 0);
    }
  }
  m_vertices->Unlock();
  // The distance between the two chosen corners, not the thickness measured along d: opposite
  // corners of a 2 by 3 by 6 box give 7.
  return (farCorner - nearCorner).Length();
}

void CTemplate::Render(CDspView& view, CDspContext& context, const CRenderRecord& record) {
  // A template without slices has no buffers, and a refused one has no material either.
  if (!m_vertices || !m_indices || !m_material || m_vertices->GetBufferHandle() < 0 || m_indices->GetBufferHandle() < 0)
    return;
  const uint32_t n = m_sliceCount;
  view.SetVertexDeclaration(m_declaration);
  view.SetVertexStream(0, static_cast<uint32_t>(m_vertices->GetBufferHandle()), 0, kStride);
  view.SetIndexBuffer(static_cast<uint32_t>(m_indices->GetBufferHandle()));
  // The frame without the size is the one set when the material's BeginDraw is called; the scaled
  // one replaces it before the draw.
  view.SetWorldTransform(CMatTransform(record.axes, record.position));
  const CMatVector3 d = ViewDirectionInBox(view, record.axes);
  const uint32_t start = StartIndex(d);
  float depth = 0.0f;
  switch (m_slicingKind) {
    case kSliceX: depth = record.size.x; break;
    case kSliceY: depth = record.size.y; break;
    case kSliceZ: depth = record.size.z; break;
    case kSliceView: depth = BuildViewSlices(d, record.size); break;
    default:
      // Other kinds have no slices to draw.
      return;
  }
  CMatMatrix33 scaling;
  scaling.Scaling(record.size.x, record.size.y, record.size.z);
  // Scaling goes first so that it acts along the box's own axes; the unit corner (1, 1, 1) then
  // lands on the box's far corner.
  const CMatTransform draw(MultiplyMatrix33(scaling, record.axes), record.position);
  // On false, EndDraw is not called. The fog material always ends here, since its work is done in
  // CollectRenderItems.
  if (!m_material->BeginDraw(view, context, record, depth, n, CMatVector3(1, 1, 1))) return;
  view.UpdateShaderMatrices();
  view.SetWorldTransform(draw);
  if (m_slicingKind == kSliceView) {
    // Both calls pass the corner count, then the triangle count. Eight slices make 48 corners and
    // 32 triangles here, against 32 corners and 16 triangles for axis slices, which use half of
    // their index buffer.
    view.DrawIndexed(kViewSliceCorners * n, 4 * n, 0, 0, 0, DspTriangleList);
  } else {
    view.DrawIndexed(4 * n, 2 * n, 0, 0, start, DspTriangleList);
  }
  m_material->EndDraw();
}

void CTemplate::CollectRenderItems(CScnList& list, int32_t passArgument, const CRenderRecord& record) {
  if (m_material) m_material->CollectRenderItems(list, passArgument, record);
}

// Instance.

CInstance::CInstance(const CRef<CTemplate>& templ, CBaseStreamIn& stream) : CBaseReferenceable(1), m_template(templ) {
  flags |= kDrawn | kRendersSelf;
  StreamReadU32(stream, m_id);
  StreamReadString(stream, m_name);
  CMatTransform placed = kMatIdentityTransform;
  Visual::StreamReadTransform(stream, placed);
  ReadVector(stream, m_size);
  // The size has to be read before this: a change of transform leads to UpdateLocalBounds, which
  // copies the size into the box and the render record.
  SetTransform(placed, false);
  UpdateBounds();
}

CInstance::CInstance(const CRef<CTemplate>& templ, uint32_t id, const std::string& name, const CMatVector3& size,
                     const CMatTransform& transform)
    : CBaseReferenceable(1), m_size(size), m_template(templ), m_name(name), m_id(id) {
  flags |= kDrawn | kRendersSelf;
  SetTransform(transform, false);
  UpdateBounds();
}

bool CInstance::GetDistance(const CMatVector3& point, float /*weight*/, float& distance) const {
  // Measured in the node's frame, where the box lines up with the axes. The weight plays no part.
  distance = localBox.DistanceToPoint(transform.InverseTransformPoint(point));
  return true;
}

void CInstance::UpdateLocalBounds() {
  localBox = CMatBoundingBox(CMatVector3(0, 0, 0), m_size);
  // Render works from this copy rather than from the node, so it has to be refreshed whenever the
  // transform or the size changes.
  m_record.axes = transform.GetRotation();
  m_record.position = transform.position;
  m_record.size = m_size;
}

void CInstance::AddRenderItems(CScnList& list, CDspContext* /*context*/, CScnListEntry* entry) {
  // Queues the node under the template's display material, whose SetupPass returns false; the
  // slices come from RenderSelf. The effect's own material may then add items, as fog does.
  AddRenderItem(list, entry, nullptr, m_template->GetDisplayMaterial(), nullptr, nullptr);
  m_template->CollectRenderItems(list, 0, m_record);
}

void CInstance::RenderSelf(CDspView& view, CDspContext& context) { m_template->Render(view, context, m_record); }

CScnNode* CInstance::Clone() const {
  try {
    // The copy shares the template, adds a reference to it and keeps the same id, but is not
    // entered in any scene. CopyFrom then brings over the node's state.
    auto* copy = new CInstance(m_template, m_id, m_name, m_size, transform);
    copy->CopyFrom(*this);
    return copy;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Scene.

CScene::~CScene() {
  // Both containers hold a reference to an instance, so it can go only once both are cleared. Each
  // instance also holds its template, which therefore outlives it.
  m_instances.clear();
  m_instancesById.clear();
  m_templates.clear();
}

bool CScene::Load(CBaseStreamIn& stream, uint32_t lightingVariant) {
  m_lightingVariant = lightingVariant;
  m_error.clear();
  return ReadBody(stream);
}

// Both counts come first, then all templates, then all instances, because an instance looks up its
// template by name. On failure, whatever was read before stays in the scene.
bool CScene::ReadBody(CBaseStreamIn& stream) {
  uint32_t templateCount = 0;
  uint32_t instanceCount = 0;
  StreamReadU32(stream, templateCount);
  StreamReadU32(stream, instanceCount);
  if (stream.HasFailed()) {
    m_error = "the counts are cut short";
    return false;
  }
  for (uint32_t t = 0; t < templateCount; ++t) {
    CRef<CTemplate> templ = CreateTemplate(stream);
    if (!templ) {
      // Keeps the reason CreateTemplate gave; the index is used when an override returns null
      // without one.
      if (m_error.empty()) m_error = "template " + std::to_string(t) + " is damaged";
      return false;
    }
    // A repeated name replaces the earlier template, and instances, read later, get the last one.
    m_templates[templ->GetName()] = templ;
  }
  for (uint32_t i = 0; i < instanceCount; ++i) {
    CRef<CInstance> instance = CreateInstance(stream);
    // CreateInstance returns null both for a damaged record and for an unknown template; the
    // stream's state tells them apart, so it is tested before the null check.
    if (stream.HasFailed()) {
      m_error = "instance " + std::to_string(i) + " is cut short";
      return false;
    }
    if (!instance) continue;
    // With a repeated id the map keeps the last instance, while the list keeps them all and
    // CollectVisible offers them all.
    m_instancesById[instance->GetId()] = instance;
    m_instances.push_back(instance);
  }
  return true;
}

CRef<CTemplate> CScene::CreateTemplate(CBaseStreamIn& stream) {
  CRef<CTemplate> templ(new CTemplate(stream, m_factory));
  if (!templ->GetError().empty()) {
    m_error = templ->GetError();
    return CRef<CTemplate>();
  }
  return templ;
}

CRef<CInstance> CScene::CreateInstance(CBaseStreamIn& stream) {
  std::string name;
  StreamReadString(stream, name);
  const auto found = m_templates.find(name);
  if (found == m_templates.end()) {
    // Read the record all the same, so that the next one is in step.
    CRef<CTemplate> none;
    // The constructor stores the template without using it, so a null reference will do for an
    // object that is dropped at once.
    CInstance skipped(none, stream);
    if (!stream.HasFailed()) ++m_skipped;
    return CRef<CInstance>();
  }
  CRef<CInstance> instance(new CInstance(found->second, stream));
  return stream.HasFailed() ? CRef<CInstance>() : instance;
}

void CScene::CollectVisible(CScnList& list) const {
  // Variants wrap at 32 to keep the shift within the mask: variant 33 tests bit 1. A mask of 5
  // shows its instances for variants 0 and 2.
  const uint32_t bit = 1u << (m_lightingVariant % 32);
  for (const CRef<CInstance>& instance : m_instances) {
    if ((instance->GetTemplate()->GetLayerMask() & bit) != 0) list.AddNode(*instance, nullptr);
  }
}

}  // namespace Visual::VolumeFX
