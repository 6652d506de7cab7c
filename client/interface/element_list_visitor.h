#pragma once
// The template visitor of a window whose named elements are one element
// list: every element its template registers is bound by name to the
// list's slot of that name.

#include <cstdint>
#include <string>

#include "client/interface/element_list.h"
#include "code_shared/ui/element.h"

namespace Client::Interface {

class CElementListVisitor : public CUITemplatesVisitor {
 public:
  // `names` is the window's static table of `count` element names.
  CElementListVisitor(CUIDesktop* owner, uint32_t count, const char* const* names)
      : CUITemplatesVisitor(owner), m_elements(count, names) {}

  void RegisterElement(const std::string& name, CUIWindowElement* element) override {
    m_elements.BindWindow(name, element);
  }

 protected:
  CElementList m_elements;
};

}  // namespace Client::Interface
