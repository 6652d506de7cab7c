#pragma once
// A test that steps the program frame by frame may leave frames undrawn
// (CDspMain::SetFrameUndrawn) and ask afterwards for the present state drawn
// without a step. That redraw must be the picture the frame would have
// drawn: while it runs, the drawing's own clocks (faces, fades, smoothing,
// zoom) stay where the frame left them, work the frame started for the next
// one is left to it, and what the frame's update queued for drawing is drawn
// again. Main thread only.

class CDspRedraw {
 public:
  static void SetActive(bool active) { s_active = active; }
  static bool IsActive() { return s_active; }

 private:
  static inline bool s_active = false;
};
