/*
 * Turns the elements of a runtime effect into scene nodes: render elements become meshes over the
 * runtime's buffers, sound elements play sounds, and point lights are handed to the render list.
 * Update pulls placement and values from the runtime, and AddRenderItems offers the result.
 * PrepareGeometry comes after the list has taken a node and writes that frame's dynamic vertices
 * to a stack shared through the manager. Sound nodes are also driven from the other side, since
 * the runtime calls them through the responder they register.
 */
#include "code_shared/effects/element_nodes.h"

#include <algorithm>
#include <cstring>

#include "code_shared/display/indices.h"
#include "code_shared/display/main.h"
#include "code_shared/display/vertices.h"
#include "code_shared/effects/effect_template.h"
#include "code_shared/effects/manager.h"
#include "code_shared/effects/vertex_stack.h"
#include "code_shared/scene/list.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound.h"

namespace {

// Bytes per stack vertex; the 16-byte copies in PrepareGeometry must match it.
constexpr uint32_t kStackStride = 16;

// A placement with no rotation, for elements where only the position matters.
CMatTransform At(const CMatVector3& position) {
  CMatTransform transform = kMatIdentityTransform;
  transform.position = position;
  return transform;
}

}  // namespace

CEftEffectElementNode::CEftEffectElementNode(SMxElement& element) : m_element(element) { flags |= kUnlit; }

CMatVector3 CEftEffectElementNode::ElementPosition() const {
  float position[3];
  m_element.GetPosition(position);
  return CMatVector3(position[0], position[1], position[2]);
}

// The runtime gives bounds in the same space as the element's position, so subtracting the
// position makes them local: a minimum x of 7 around x = 10 becomes -3.
void CEftEffectElementNode::SetLocalBoundsAround(const CMatVector3& position) {
  float minimum[3];
  float maximum[3];
  m_element.GetBounds(minimum, maximum);
  localBox = CMatBoundingBox(CMatVector3(minimum[0], minimum[1], minimum[2]) - position,
                             CMatVector3(maximum[0], maximum[1], maximum[2]) - position);
}

CEftMesh::CEftMesh(uint32_t vertexCount, uint32_t primitiveCount, uint32_t streamCount)
    : CDspMesh(vertexCount, primitiveCount, std::min(streamCount, kMaxStreams), 0),
      m_runtimeStreams(std::min(streamCount, kMaxStreams)), m_streamsUsed(m_runtimeStreams),
      m_streams(m_runtimeStreams, nullptr) {}

CEftMesh::~CEftMesh() = default;

// The runtime's streams come first and the stack follows. With two runtime streams, indices 0 and
// 1 are theirs, 2 is the stack, and 3 gives null.
CDspVertices* CEftMesh::GetVertices(uint32_t stream) {
  if (stream < m_runtimeStreams) return m_streams[stream];
  if (stream == m_runtimeStreams) return m_stack.get();
  return nullptr;
}

int32_t CEftMesh::GetStreamDeclaration(uint32_t /*requested*/, uint32_t& streamCount) {
  streamCount = m_streamsUsed;
  return m_declaration;
}

// An index past the clamped stream count is ignored, so the render node can offer every buffer the
// runtime lists without checking the limit itself.
void CEftMesh::SetStream(uint32_t index, CDspCustomVertices* vertices) {
  if (index < m_runtimeStreams) m_streams[index] = vertices;
}

void CEftMesh::AddVertexStack(CEftDynamicVertexStack& stack, uint32_t stride) {
  // Four streams at most: with all four taken by the runtime there is no room.
  if (m_runtimeStreams >= kMaxStreams) return;
  m_stack = std::make_unique<CDspVertexStackVertices>(stack, stride, 0);
  // The stack counts as one more stream, both in the declaration's count and in the base mesh.
  m_streamsUsed = m_runtimeStreams + 1;
  m_streamCount = m_streamsUsed;
}

// Joins the elements of all streams into one vertex declaration. It must run after SetStream and
// AddVertexStack, as it reads what they stored.
void CEftMesh::BuildDeclaration() {
  // Reset first, so that each early return leaves the mesh marked as having no declaration.
  m_declaration = -1;
  std::vector<CDspVertexElement> elements;
  for (uint32_t i = 0; i < m_runtimeStreams; ++i) {
    // A single missing stream gives up the whole declaration, since the shader's inputs would be
    // incomplete.
    if (m_streams[i] == nullptr) return;
    for (CDspVertexElement element : m_streams[i]->GetElements()) {
      // The buffer's own stream number is replaced by its slot in this mesh. The loop works on a
      // copy, so the buffer's element list is unchanged.
      element.stream = static_cast<int32_t>(i);
      elements.push_back(element);
    }
  }
  if (m_stack != nullptr) elements.push_back(CDspVertexElement{static_cast<int32_t>(m_runtimeStreams), 0, 16, 3, 0, 0});
  if (elements.size() > CDspCustomVertices::kMaxElements || CDspMain::Instance == nullptr) return;
  int32_t handle = -1;
  if (CDspMain::Instance->GetElementsDeclaration(elements.data(), static_cast<uint32_t>(elements.size()), handle)) {
    m_declaration = handle;
  }
}

// Sizes the constant records from the runtime's counts, fills them all once, and builds the mesh.
// Update later refreshes only the part that can change.
CEftEffectElementRenderNode::CEftEffectElementRenderNode(CEftEffectElementRenderTemplate& renderTemplate,
                                                         SMxRenderElement& element)
    : CEftEffectElementNode(element), m_template(renderTemplate), m_render(element),
      m_data(static_cast<uint32_t>(element.GetRenderData().vertexConstantCount) +
             element.GetRenderData().pixelConstantCount) {
  flags |= kDrawn;
  const SMxRenderData& data = element.GetRenderData();
  // Bind uses the first word to tell vertex records from pixel records, and Update uses both as
  // upper limits.
  m_data.Words[0] = data.vertexConstantCount;
  m_data.Words[1] = data.pixelConstantCount;
  for (uint32_t i = 0; i < data.vertexConstantCount; ++i) m_data.Records[i] = data.vertexConstants[i];
  for (uint32_t i = 0; i < data.pixelConstantCount; ++i) {
    m_data.Records[data.vertexConstantCount + i] = data.pixelConstants[i];
  }
  const uint32_t m = renderTemplate.GetDescription().primitiveCount;
  m_primitives = m;
  // Two triangles make a quad of four vertices, hence two vertices per primitive: 10 primitives
  // are 5 quads and 20 vertices.
  m_mesh = std::make_unique<CEftMesh>(2 * m, m, data.streamCount);
  const CEftManager* manager = CEftManager::Instance;
  if (manager != nullptr) {
    for (uint32_t i = 0; i < data.streamCount && data.vertexBuffers != nullptr; ++i) {
      m_mesh->SetStream(i, manager->GetVertexBuffer(data.vertexBuffers[i]));
    }
    m_mesh->SetIndices(manager->GetIndexBuffer(data.indexBuffer));
    // Only elements with dynamic vertices get the extra stream; the rest draw from the runtime's
    // buffers alone.
    if (data.dynamicVertices != nullptr && manager->GetDynamicStack() != nullptr) {
      m_mesh->AddVertexStack(*manager->GetDynamicStack(), kStackStride);
    }
  }
  // The streams are final from here on, so the declaration can be built.
  m_mesh->BuildDeclaration();
  UpdateBounds();
}

CEftEffectElementRenderNode::~CEftEffectElementRenderNode() = default;

void CEftEffectElementRenderNode::Update(float /*elapsed*/, float /*unused*/) {
  // The box is made relative to the element's current position, the same one the transform below
  // receives.
  UpdateLocalBounds();
  float orientation[9];
  m_render.GetOrientation(orientation);
  CMatTransform placed({orientation[0], orientation[1], orientation[2]},
                       {orientation[3], orientation[4], orientation[5]},
                       {orientation[6], orientation[7], orientation[8]}, ElementPosition());
  SetTransform(placed, false);
  const SMxRenderData& data = m_render.GetRenderData();
  // The runtime's count is capped at the one seen at construction, because the records were sized
  // then and are not resized.
  const uint32_t vertexCount = std::min<uint32_t>(data.vertexConstantCount, m_data.Words[0]);
  // Records before the first changing one keep the values copied by the constructor.
  for (uint32_t i = data.firstChangingVertexConstant; i < vertexCount; ++i) m_data.Records[i] = data.vertexConstants[i];
  const uint32_t pixelCount = std::min<uint32_t>(data.pixelConstantCount, m_data.Words[1]);
  // Pixel constants sit behind the vertex ones: with 3 vertex records, pixel constant 0 goes to
  // record 3.
  for (uint32_t i = 0; i < pixelCount; ++i) m_data.Records[m_data.Words[0] + i] = data.pixelConstants[i];
  m_data.DrawCountOverride = data.drawCount;
  m_sort = m_render.GetSortValue();
}

void CEftEffectElementRenderNode::UpdateLocalBounds() { SetLocalBoundsAround(ElementPosition()); }

bool CEftEffectElementRenderNode::GetDistance(const CMatVector3& /*point*/, float /*weight*/, float& distance) const {
  // The runtime's own sort value stands in for a measured distance, so the point and weight have
  // no effect.
  distance = m_sort;
  return true;
}

void CEftEffectElementRenderNode::AddRenderItems(CScnList& list, CDspContext* /*context*/, CScnListEntry* entry) {
  // The item refers to the node's own mesh and constant data. PrepareGeometry sets its counts in
  // these same objects, so the node must outlive the use of the item.
  AddRenderItem(list, entry, m_mesh.get(), &m_template, &m_data, nullptr);
}

// Writes the frame's quad data to the vertex stack. Elements without a stack stream or dynamic
// vertices, or with no quads, are left as they are.
void CEftEffectElementRenderNode::PrepareGeometry() {
  const SMxRenderData& data = m_render.GetRenderData();
  CDspVertexStackVertices* stack = m_mesh->GetVertexStack();
  if (stack == nullptr || data.dynamicVertices == nullptr || data.quadCount == 0) return;
  // Never more quads than the mesh's indices address.
  const uint32_t quads = std::min(data.quadCount, m_primitives / 2);
  void* write = nullptr;
  // Four vertices are reserved for each quad: 3 quads take 12 vertices, or 192 bytes.
  if (!stack->Allocate(4 * quads, write)) {
    // Nothing written: the element draws nothing this frame rather than
    // whatever the stack held before.
    m_mesh->SetPrimitiveCount(0);
    m_data.DrawCountOverride = 0;
    return;
  }
  // Restores the full count, which an earlier failed allocation may have set to zero.
  m_mesh->SetPrimitiveCount(m_primitives);
  auto* out = static_cast<uint8_t*>(write);
  const auto* in = reinterpret_cast<const uint8_t*>(data.dynamicVertices);
  for (uint32_t q = 0; q < quads; ++q) {
    for (int corner = 0; corner < 4; ++corner) {
      // All four corners of a quad get the same 16-byte record; what tells them apart has to come
      // from the other streams.
      std::memcpy(out, in + 16 * q, 16);
      out += 16;
    }
  }
}

CEftEffectElementSoundNode::CEftEffectElementSoundNode(SMxSoundElement& element)
    : CEftEffectElementNode(element), m_sound(element) {
  // From here on the runtime can call this node to play, move or stop its sounds.
  element.SetResponder(this);
  UpdateBounds();
  const SMxSoundList& sounds = element.GetDescription().sounds;
  const size_t count = std::min(sounds.names.size(), sounds.values.size());
  for (size_t i = 0; i < count; ++i) {
    CSndSound* sound =
        CSndMain::Instance != nullptr
            ? CSndMain::Instance->CreateSound(sounds.names[i], true, 1, static_cast<int32_t>(sounds.values[i]))
            : nullptr;
    // A sound that could not be made is kept as null, so that the positions still match the
    // runtime's indices: if sound 1 fails, index 2 is still the third sound.
    m_sounds.push_back(sound);
  }
}

// g++ 12 guesses the dynamic type of a sound during the release and warns
// about deleting a base at an offset, which the virtual destructor handles.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif
CEftEffectElementSoundNode::~CEftEffectElementSoundNode() {
  // Detached first, so the runtime cannot call into a node whose sounds are being released.
  m_sound.SetResponder(nullptr);
  for (CSndSound* sound : m_sounds) {
    if (sound != nullptr) sound->ReleaseReference();
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void CEftEffectElementSoundNode::PlaySound(uint32_t index, float volume, float pitch, bool loop) {
  if (m_muted || index >= m_sounds.size()) return;
  CSndSound* sound = m_sounds[index];
  // A sound that is already playing is left alone: it neither restarts nor takes the new volume
  // and pitch.
  if (sound == nullptr || sound->IsPlaying()) return;
  const SMxSoundDescription& description = m_sound.GetDescription();
  const float scale = CEftManager::Instance != nullptr ? CEftManager::Instance->GetDistanceScale() : 1.0f;
  sound->SetVolume(volume);
  sound->SetPitch(pitch);
  // The manager's scale converts both distances: at scale 2, a range of 5 to 40 becomes 10 to 80.
  sound->SetMinMaxDistance(scale * description.minDistance, scale * description.maxDistance);
  sound->SetPosition(ElementPosition());
  sound->Play(loop, false, 0);
}

void CEftEffectElementSoundNode::SetSoundPosition(const float position[3]) {
  if (m_muted) return;
  const CMatVector3 at(position[0], position[1], position[2]);
  for (CSndSound* sound : m_sounds) {
    if (sound != nullptr) sound->SetPosition(at);
  }
}

void CEftEffectElementSoundNode::StopLoopingSounds() {
  for (CSndSound* sound : m_sounds) {
    // Sounds that do not loop are left to play to their end.
    if (sound != nullptr && sound->IsPlaying() && sound->IsLooping()) sound->Stop(0);
  }
}

// Muting stops whatever is playing and blocks new requests. Unmuting starts nothing again; a sound
// returns only when the runtime next asks for it.
void CEftEffectElementSoundNode::SetMuted(bool on) {
  m_muted = on;
  if (!on) return;
  for (CSndSound* sound : m_sounds) {
    if (sound != nullptr && sound->IsPlaying()) sound->Stop(0);
  }
}

void CEftEffectElementSoundNode::Update(float /*elapsed*/, float /*unused*/) {
  SetTransform(At(ElementPosition()), true);
}

void CEftEffectElementSoundNode::UpdateLocalBounds() { SetLocalBoundsAround(transform.position); }

CEftEffectElementPointLightNode::CEftEffectElementPointLightNode(SMxPointLightElement& element)
    : CEftEffectElementNode(element), m_pointLight(element) {
  // A light has no geometry to draw, and it can reach into the view from outside, so its offer to
  // the list should not depend on being a drawn node.
  flags = (flags & ~kDrawn) | kAlwaysOffered;
  UpdateBounds();
}

void CEftEffectElementPointLightNode::Update(float /*elapsed*/, float /*unused*/) {
  UpdateLocalBounds();
  const CMatVector3 position = ElementPosition();
  SetTransform(At(position), true);
  float color[3];
  m_pointLight.GetColor(color);
  m_light.Color = CMatColor(color[0], color[1], color[2]);
  m_light.Range = m_pointLight.GetRange();
  // Colour, range and position are copied on each update, so the list receives the light as it was
  // at the last one.
  m_light.Position = position;
}

void CEftEffectElementPointLightNode::UpdateLocalBounds() { SetLocalBoundsAround(transform.position); }

void CEftEffectElementPointLightNode::AddRenderItems(CScnList& list, CDspContext* /*context*/,
                                                     CScnListEntry* /*entry*/) {
  // The light goes to the list's lights and adds no draw item.
  list.AddPointLight(m_light);
}
