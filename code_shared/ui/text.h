#pragma once
// A localised text table of the interface, read from a file of the content
// for one language (the first language stands in for a missing one).

#include <string>

#include "code_shared/base/text.h"

class CUIText : public CBaseText {
 public:
  CUIText(const std::string& path, const std::string& language);
};
