#pragma once
// The scene nodes of an effect's elements, so that render lists cull, sort
// and draw them as any other node: a render element draws an effect mesh
// with its render template as material, a sound element plays its sounds,
// a point-light element offers its light. Owned by their effect. Main
// thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/light.h"
#include "code_shared/display/material_dynamic_data.h"
#include "code_shared/display/mesh.h"
#include "code_shared/scene/node.h"
#include "platform/smx/smx.h"

class CDspCustomVertices;
class CDspVertexStackVertices;
class CEftDynamicVertexStack;
class CEftEffectElementRenderTemplate;
class CSndSound;

class CEftEffectElementNode : public CScnNode {
 public:
  explicit CEftEffectElementNode(SMxElement& element);

  virtual void PrepareGeometry() {}
  virtual void SetMuted(bool /*on*/) {}
  // Element nodes are made only by their effect.
  CScnNode* Clone() const override { return nullptr; }

  SMxElement& GetElement() const { return m_element; }

 protected:
  CMatVector3 ElementPosition() const;
  // The element's bounds less a position.
  void SetLocalBoundsAround(const CMatVector3& position);

  SMxElement& m_element;
};

// The constant records of one render node: the register, count and source
// of each, vertex records first. Words[0] and Words[1] count the two kinds.
class CEftDynamicData final : public CDspMaterialDynamicData {
 public:
  explicit CEftDynamicData(uint32_t recordCount) : CDspMaterialDynamicData(2, 2, 0, 0), Records(recordCount) {}
  std::vector<SMxConstantRecord> Records;
};

// A mesh over the runtime's buffers (owned by the effect manager) and,
// when the element writes quads, a run of the dynamic vertex stack.
class CEftMesh final : public CDspMesh {
 public:
  CEftMesh(uint32_t vertexCount, uint32_t primitiveCount, uint32_t streamCount);
  ~CEftMesh() override;

  CDspVertices* GetVertices(uint32_t stream) override;
  CDspIndices* GetIndices() override { return m_indices; }
  int32_t GetReserved() const override { return 0; }
  // The declaration built for the element, whatever is requested.
  int32_t GetStreamDeclaration(uint32_t requested, uint32_t& streamCount) override;

  // Indices past the runtime's streams are ignored.
  void SetStream(uint32_t index, CDspCustomVertices* vertices);
  void SetIndices(CDspIndices* indices) { m_indices = indices; }
  void AddVertexStack(CEftDynamicVertexStack& stack, uint32_t stride);
  // The runtime streams' elements in stream order, then the stack's
  // four-float position. A list beyond the display's limit, or a missing
  // stream, leaves the declaration at -1.
  void BuildDeclaration();
  // A frame whose quads could not be written draws nothing.
  void SetPrimitiveCount(uint32_t count) { m_primitiveCount = count; }

  CDspVertexStackVertices* GetVertexStack() const { return m_stack.get(); }
  int32_t GetDeclaration() const { return m_declaration; }
  uint32_t GetStreamsUsed() const { return m_streamsUsed; }

 private:
  uint32_t m_runtimeStreams;
  uint32_t m_streamsUsed;
  int32_t m_declaration = -1;
  std::vector<CDspCustomVertices*> m_streams;
  std::unique_ptr<CDspVertexStackVertices> m_stack;
  CDspIndices* m_indices = nullptr;
};

class CEftEffectElementRenderNode final : public CEftEffectElementNode {
 public:
  CEftEffectElementRenderNode(CEftEffectElementRenderTemplate& renderTemplate, SMxRenderElement& element);
  ~CEftEffectElementRenderNode() override;

  void Update(float elapsed, float unused) override;
  void UpdateLocalBounds() override;
  bool GetDistance(const CMatVector3& point, float weight, float& distance) const override;
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;
  void PrepareGeometry() override;

  CEftMesh& GetMesh() const { return *m_mesh; }
  CEftDynamicData& GetDynamicData() { return m_data; }
  CEftEffectElementRenderTemplate& GetRenderTemplate() const { return m_template; }
  float GetSortValue() const { return m_sort; }

 private:
  CEftEffectElementRenderTemplate& m_template;
  SMxRenderElement& m_render;
  CEftDynamicData m_data;
  std::unique_ptr<CEftMesh> m_mesh;
  uint32_t m_primitives = 0;
  float m_sort = 0.0f;
};

class CEftEffectElementSoundNode final : public CEftEffectElementNode, public SMxEffectSoundElementResponder {
 public:
  explicit CEftEffectElementSoundNode(SMxSoundElement& element);
  ~CEftEffectElementSoundNode() override;

  void PlaySound(uint32_t index, float volume, float pitch, bool loop) override;
  void SetSoundPosition(const float position[3]) override;
  void StopLoopingSounds() override;
  void SetMuted(bool on) override;

  void Update(float elapsed, float unused) override;
  void UpdateLocalBounds() override;
  void AddRenderItems(CScnList& /*list*/, CDspContext* /*context*/, CScnListEntry* /*entry*/) override {}

  const std::vector<CSndSound*>& GetSounds() const { return m_sounds; }
  bool IsMuted() const { return m_muted; }

 private:
  SMxSoundElement& m_sound;
  bool m_muted = false;
  std::vector<CSndSound*> m_sounds;
};

class CEftEffectElementPointLightNode final : public CEftEffectElementNode {
 public:
  explicit CEftEffectElementPointLightNode(SMxPointLightElement& element);

  void Update(float elapsed, float unused) override;
  void UpdateLocalBounds() override;
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;

  const CDspPointLight& GetLight() const { return m_light; }

 private:
  SMxPointLightElement& m_pointLight;
  CDspPointLight m_light{2};
};
