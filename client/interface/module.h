#pragma once
// The base of the five full-screen modules of the interface root. Exactly
// one of them is visible; the root switches them by showing and hiding.

#include "code_shared/ui/window.h"

namespace Client::Interface {

class CDesktop;

class CModule : public CUIWindow {
 public:
  CModule(CDesktop* desktop, const CUIRect& rect) : CUIWindow(rect, UIW_TRANSPARENT), m_desktop(desktop) {}

  // Before the world is drawn, for the current module only.
  virtual void PreRender(float timeStep) = 0;
  // An overlay opened above the module has closed.
  virtual void OnOverlayClosed(int32_t /*kind*/) {}
  // After the display device was restored: render-to-texture content again.
  virtual void Refresh() {}
  // The world whose characters and objects the module shows has ended: it
  // lets go of them before anything draws again.
  virtual void ReleaseWorld() {}

  CDesktop* GetDesktop() const { return m_desktop; }

 protected:
  CDesktop* m_desktop;
};

}  // namespace Client::Interface
