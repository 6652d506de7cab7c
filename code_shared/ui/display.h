#pragma once
// The interface renderer. During a frame, windows, text and display
// elements queue quads and lines; Render draws them in one pass over the
// screen, layer by layer: first the elements, then image batches, then text
// batches of each layer, and the lines above everything. Consecutive quads
// with the same texture, blend switch and layer share one draw call, and all
// quad batches share one static index buffer. Vertex arrays are
// double-buffered by frame. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "code_shared/display/vertices.h"
#include "code_shared/ui/color.h"
#include "code_shared/ui/vertex_group.h"

class CDspTexture;
class CDspStdIndices;
class CUIDisplayElement;
class CShdVS_TextureQuad_Standard;
class CShdVS_TextureQuad_MonoColor;
class CShdPS_TextureQuad_Standard;
class CShdPS_TextureQuad_MonoColor;
class CShdVS_Font;
class CShdPS_Font;
class CShdVS_Line;
class CShdPS_Line;

// Position: two signed 16-bit pixel values, read as normalised; colour;
// texture coordinate: two signed 16-bit texel values.
#pragma pack(push, 1)
struct CUITextureVertex {
  int16_t x, y;
  CUIColor color;
  int16_t u, v;
};
struct CUIFontVertex {
  int16_t x, y;
  CUIColor color;
  CUIColor color2;
  int16_t u, v;
};
struct CUILineVertex {
  int16_t x, y;
  CUIColor color;
};
#pragma pack(pop)
static_assert(sizeof(CUITextureVertex) == 12 && sizeof(CUIFontVertex) == 16 && sizeof(CUILineVertex) == 8);

class CUITextureVertices final : public CDspFixedVertices<0x6008000u, 12> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};
class CUIFontVertices final : public CDspFixedVertices<0x6018000u, 16> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};
class CUILineVertices final : public CDspFixedVertices<0x2008000u, 8> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};

class CUIDisplay {
 public:
  // The most quads whose indices stay within 16 bits.
  static constexpr uint32_t kMaxQuads = 10922;

  struct Batch {
    CDspTexture* texture = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint8_t blend = 0;
    uint8_t layer = 0;
  };

  CUIDisplay(uint16_t textQuads, uint16_t imageQuads, uint16_t lines, uint16_t points);
  virtual ~CUIDisplay();
  CUIDisplay(const CUIDisplay&) = delete;
  CUIDisplay& operator=(const CUIDisplay&) = delete;

  void AddElement(CUIDisplayElement* element);
  void RemoveElement(CUIDisplayElement* element);
  void SetDepthLayer(uint8_t layer);
  uint8_t GetDepthLayer() const { return m_layer; }
  // Multiplies the alpha of everything queued until the next Render.
  void SetAlpha(float alpha) { m_alpha = alpha; }
  float GetAlpha() const { return m_alpha; }

  // A destination of width or height 0 or less queues nothing.
  void DrawImage(CDspTexture* texture, const CUIRect& destination, const CUIRect& source, CUIColor color, uint8_t blend,
                 uint8_t layerOffset, CUIPoint offset);
  void DrawImageGradient(CDspTexture* texture, const CUIRect& destination, const CUIRect& source,
                         const CUIColorGradient& gradient, uint8_t blend, uint8_t layerOffset, CUIPoint offset);
  void DrawImageRotated(CDspTexture* texture, const CUIRect& destination, const CUIRect& source,
                        const CUIColorGradient& gradient, float angle, uint8_t blend, uint8_t layerOffset,
                        CUIPoint offset);
  void DrawGlyph(CDspTexture* texture, const CUIRect& destination, const CUIRect& source,
                 const CUIColorGradient& gradient, CUIColor second, uint8_t layerOffset, CUIPoint offset);
  void AddImageQuad(CDspTexture* texture, const CUITextureVertex* vertices, uint8_t blend, uint8_t layerOffset,
                    CUIPoint offset);
  void AddTextQuad(CDspTexture* texture, const CUIFontVertex* vertices, uint8_t layerOffset, CUIPoint offset);
  // Lines have no layer: they are drawn after every layer.
  void DrawLine(const CUILineVertex* vertices, CUIPoint offset);

  void UnlockBuffers();
  void Clear();
  // Draws and clears the queue. In a frame whose window pixels are
  // discarded (CDspMain::AreWindowDrawsDiscarded) after MarkUpdateEnd, it
  // draws nothing and keeps what the update queued, for the frame's picture
  // drawn once more: that draws it with what the windows queue again.
  void Render(float screenWidth, float screenHeight);
  // Called as the frame's drawing begins: what is queued so far is the
  // update's (a playing clip).
  void MarkUpdateEnd();
  // At the next update's start: the queue kept from a frame left undrawn
  // goes.
  void DropKept();
  bool HasKept() const { return m_kept; }

  // What the frame holds so far (for the screens' own checks and tests).
  const std::vector<Batch>& GetImageBatches() const { return m_imageBatches; }
  const std::vector<Batch>& GetTextBatches() const { return m_textBatches; }
  const std::vector<CUIDisplayElement*>& GetElements() const { return m_elements; }
  uint32_t GetImageCapacity() const { return m_images.capacity; }
  uint32_t GetTextCapacity() const { return m_texts.capacity; }
  uint32_t GetLineCapacity() const { return m_lines.capacity; }
  uint32_t GetIndexCount() const;
  uint32_t GetLineCount() const { return m_lines.count; }
  uint8_t GetHighestLayer() const { return m_highestLayer; }
  uint32_t GetBufferIndex() const { return m_bufferIndex; }
  bool IsCleared() const { return m_cleared != 0; }
  // Vertices written this frame (null before the first lock of the frame).
  const CUITextureVertex* GetImageVertices() const;
  const CUIFontVertex* GetTextVertices() const;
  const CUILineVertex* GetLineVertices() const;

  static uint64_t BatchKey(const Batch& batch);

 private:
  Batch& GetImageBatch(CDspTexture* texture, uint8_t layerOffset, uint8_t blend);
  Batch& GetTextBatch(CDspTexture* texture, uint8_t layerOffset);
  uint8_t ScaledAlpha(CUIColor color) const;
  // Offset and scaled alpha per vertex; a vertex past the capacity is
  // dropped (capacities are multiples of four, so whole quads go).
  template <class Vertex>
  void AppendQuad(CUIVertexGroup& group, Batch& batch, const Vertex* vertices, CUIPoint offset);
  void DrawBatches(const std::vector<Batch>& batches, size_t& next, uint8_t layer, bool text, const float* mapping);

  uint8_t m_layer = 0;
  uint8_t m_highestLayer = 0;
  float m_alpha = 1.0f;
  CUIVertexGroup m_images;
  CUIVertexGroup m_texts;
  CUIVertexGroup m_lines;
  CUIVertexGroup m_points;
  std::vector<Batch> m_imageBatches;
  std::vector<Batch> m_textBatches;
  std::unique_ptr<CDspStdIndices> m_indices;
  uint32_t m_bufferIndex = 0;
  std::vector<CUIDisplayElement*> m_elements;
  uint8_t m_cleared = 0;
  // The update's part of the queue (MarkUpdateEnd), until Render.
  struct CUpdateMark {
    CUIQueueMark images;
    CUIQueueMark texts;
    uint32_t lines = 0;
    uint32_t points = 0;
    uint8_t layer = 0;
    uint8_t highestLayer = 0;
    float alpha = 1.0f;
  };
  std::optional<CUpdateMark> m_updateMark;
  bool m_kept = false;
  void ReturnToUpdateMark();

  std::unique_ptr<CShdVS_TextureQuad_Standard> m_vsImage;
  std::unique_ptr<CShdVS_TextureQuad_MonoColor> m_vsMono;
  std::unique_ptr<CShdPS_TextureQuad_Standard> m_psImage;
  std::unique_ptr<CShdPS_TextureQuad_MonoColor> m_psMono;
  std::unique_ptr<CShdVS_Font> m_vsFont;
  std::unique_ptr<CShdPS_Font> m_psFont;
  std::unique_ptr<CShdVS_Line> m_vsLine;
  std::unique_ptr<CShdPS_Line> m_psLine;
};
