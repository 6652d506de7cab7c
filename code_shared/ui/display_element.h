#pragma once
// Things that draw with vertex formats and shaders of their own inside the
// interface's layer order (a playing video, quads placed in 3D). An element
// is listed by its display from construction to destruction and called once
// per frame and used layer.

#include <cstdint>

class CUIDisplay;

class CUIDisplayElement {
 public:
  explicit CUIDisplayElement(CUIDisplay& display);
  virtual ~CUIDisplayElement();
  CUIDisplayElement(const CUIDisplayElement&) = delete;
  CUIDisplayElement& operator=(const CUIDisplayElement&) = delete;

  // Draws what the element queued for the layer. `mapping` takes pixel
  // positions to clip space (with the half-pixel shift), `fractionMapping`
  // positions given as fractions of the screen.
  virtual void RenderLayer(uint8_t layer, const float* mapping, const float* fractionMapping) = 0;
  // Sets the byte of every layer the element queued something in (256
  // entries) and answers the highest such layer, 0 when nothing is queued.
  virtual uint8_t MarkLayers(uint8_t* usedLayers) = 0;
  // Unlocks the element's vertex arrays of the current buffer index.
  virtual void FinishFrame() = 0;
  // Drops everything queued for the frame.
  virtual void ResetFrame() = 0;
  // Notes what is queued so far (CUIDisplay::MarkUpdateEnd); an element
  // that queues nothing in the update needs neither.
  virtual void MarkQueue() {}
  // Drops what was queued after the mark.
  virtual void ReturnToMark() {}

  uint8_t DepthLayer = 0;
  uint32_t BufferIndex = 0;
  uint8_t Flag = 1;

 protected:
  CUIDisplay& m_display;
};
