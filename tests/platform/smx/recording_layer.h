/*
 * Stands in for the three sides the effects runtime talks to, so that tests can look at everything
 * it does in plain containers. The layer plays the graphics device: it gives out handles, keeps
 * the contents behind them and forgets them on release, which makes leaks countable. The file
 * responder serves an effect file from memory while a template loads, and the counting responder
 * collects the elements and sound calls of a running effect. Pointers received from the runtime
 * are stored but not owned.
 */
#pragma once
// A system layer that keeps what the runtime hands it in memory, and
// responders that count what they are told: the runtime without a display.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/smx/smx.h"

namespace smx_test {

// One counter supplies the handles of all four maps, so a handle of one kind does not turn up as
// another kind. Handles start at 0, which is valid; failure is -1.
class RecordingLayer : public SMxSystemLayer {
 public:
  int32_t CreateVertexBuffer(uint32_t vertexCount, const SMxVertexElement* elements, uint32_t elementCount,
                             bool /*dynamic*/) override {
    uint32_t stride = 0;
    for (uint32_t i = 0; i < elementCount; ++i) stride += elements[i].size;
    vertexBytes[next] = std::vector<uint8_t>(static_cast<size_t>(vertexCount) * stride);
    return next++;
  }
  void ReleaseVertexBuffer(int32_t handle) override { vertexBytes.erase(handle); }
  void FillVertexBuffer(int32_t handle, const void* data, uint32_t byteCount) override {
    // at() throws for a handle that is unknown or already released, so a fill after release does
    // not pass unnoticed. The copy is cut to the size the buffer was created with.
    std::vector<uint8_t>& bytes = vertexBytes.at(handle);
    std::memcpy(bytes.data(), data, std::min<size_t>(byteCount, bytes.size()));
  }
  int32_t CreateIndexBuffer(uint32_t indexCount, bool /*dynamic*/) override {
    indices[next] = std::vector<uint16_t>(indexCount);
    return next++;
  }
  void ReleaseIndexBuffer(int32_t handle) override { indices.erase(handle); }
  void FillIndexBuffer(int32_t handle, const uint16_t* data, uint16_t indexCount) override {
    std::vector<uint16_t>& list = indices.at(handle);
    std::memcpy(list.data(), data, std::min<size_t>(indexCount, list.size()) * 2);
  }
  // A refusal stores nothing and uses up no handle, so Held counts just what the runtime must give
  // back. Vertex and pixel shaders share one map.
  int32_t CreateVertexShaderFromAssembly(int32_t, const char* text, int32_t) override {
    return refuseShaders ? -1 : Shader(text);
  }
  void ReleaseShader(int32_t handle) override { shaders.erase(handle); }
  int32_t CreatePixelShaderFromAssembly(int32_t, const char* text, int32_t) override {
    return refuseShaders ? -1 : Shader(text);
  }
  void ReleasePixelShader(int32_t handle) override { shaders.erase(handle); }
  int32_t LoadTexture(const char* fileName, int32_t) override {
    textures[next] = fileName;
    return next++;
  }
  void ReleaseTexture(int32_t handle) override { textures.erase(handle); }

  // Everything handed out and not yet released.
  size_t Held() const { return vertexBytes.size() + indices.size() + shaders.size() + textures.size(); }

  bool refuseShaders = false;
  int32_t next = 0;
  std::map<int32_t, std::vector<uint8_t>> vertexBytes;
  std::map<int32_t, std::vector<uint16_t>> indices;
  std::map<int32_t, std::string> shaders;
  std::map<int32_t, std::string> textures;

 private:
  int32_t Shader(const char* text) {
    shaders[next] = text;
    return next++;
  }
};

// Hands the runtime one file's bytes and keeps what it is told.
class FileResponder : public SMxEffectTemplateResponder {
 public:
  explicit FileResponder(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  int32_t Reserved(int32_t) override { return 0; }
  int32_t PreloadSounds(const SMxSoundList& list) override {
    sounds = list;
    return 0;
  }
  // The index returned is the number the runtime later passes to the Add...Element calls, which
  // ties an element to its template here.
  int32_t CreateRenderTemplate(SMxRenderElementTemplate* renderTemplate) override {
    renderTemplates.push_back(renderTemplate);
    return static_cast<int32_t>(renderTemplates.size() - 1);
  }
  // The file name is ignored: whichever name is loaded, the bytes given to the constructor come
  // back.
  uint32_t LoadFile(const char*, std::vector<uint8_t>& buffer, int32_t) override {
    buffer = m_bytes;
    return static_cast<uint32_t>(buffer.size());
  }

  SMxSoundList sounds;
  std::vector<SMxRenderElementTemplate*> renderTemplates;

 private:
  std::vector<uint8_t> m_bytes;
};

struct SoundCall {
  uint32_t index;
  bool loop;
};

// Serves as both the effect's responder and that of its sound elements, so it must outlive the
// effect that uses it.
class CountingEffectResponder : public SMxEffectResponder, public SMxEffectSoundElementResponder {
 public:
  void AddPointLightElement(SMxPointLightElement* element) override { lights.push_back(element); }
  void AddSoundElement(SMxSoundElement* element) override {
    element->SetResponder(this);
    soundElements.push_back(element);
  }
  // The number passed on is the renderKind of the effect description, 1 for flat and 4 for spark,
  // so tests can compare the two directly.
  void AddBillboardElement(SMxRenderElement* e, int32_t t) override { Add(0, e, t); }
  void AddFlatElement(SMxRenderElement* e, int32_t t) override { Add(1, e, t); }
  void AddStretchedElement(SMxRenderElement* e, int32_t t) override { Add(2, e, t); }
  void AddRingElement(SMxRenderElement* e, int32_t t) override { Add(3, e, t); }
  void AddSparkElement(SMxRenderElement* e, int32_t t) override { Add(4, e, t); }
  void PlaySound(uint32_t index, float, float, bool loop) override { plays.push_back({index, loop}); }
  void SetSoundPosition(const float*) override { ++positions; }
  void StopLoopingSounds() override { ++stops; }

  std::vector<SMxPointLightElement*> lights;
  std::vector<SMxSoundElement*> soundElements;
  std::vector<SMxRenderElement*> renders;
  std::vector<int> renderKinds;
  std::vector<int32_t> renderTemplates;
  std::vector<SoundCall> plays;
  int positions = 0;
  int stops = 0;

 private:
  // The three lists grow together: the same index in each describes one element.
  void Add(int kind, SMxRenderElement* element, int32_t index) {
    renders.push_back(element);
    renderKinds.push_back(kind);
    renderTemplates.push_back(index);
  }
};

}  // namespace smx_test
