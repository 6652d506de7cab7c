#pragma once

// The system cursor as the input system's users see it: shown or hidden,
// free or frozen in place. The application implements it; the input system
// only holds it for others (the client cursor).
class CCntrlSystemCursor {
 public:
  virtual void ShowSystemCursor(bool visible) = 0;
  virtual void FreezeSystemCursor(bool frozen) = 0;
  virtual ~CCntrlSystemCursor() = default;
};
