#pragma once
// The plain page of the laptop's browser, as far as the options windows use
// it: a template shown as it is.

#include <cstdint>

#include "code_shared/ui/element.h"

namespace Client::Interface {

class CDesktop;

class CLaptopBrowserURLWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  // Template -1 makes an empty page.
  CLaptopBrowserURLWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId, uint8_t depth);

 protected:
  CDesktop* m_desktop;
  uint8_t m_depth;
};

}  // namespace Client::Interface
