#include "client/interface/wide_format.h"

#include <string>

namespace Client::Interface {

std::u16string FormatWide(std::u16string_view format, std::initializer_list<CFormatArgument> arguments,
                          size_t bufferUnits) {
  std::u16string out;
  const CFormatArgument* next = arguments.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c != u'%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    size_t at = i + 1;
    if (format[at] == u'%') {
      out.push_back(u'%');
      i = at;
      continue;
    }
    if (format[at] == u'l' && at + 1 < format.size()) ++at;
    const char16_t kind = format[at];
    if (kind != u'd' && kind != u'i' && kind != u's') {
      out.push_back(c);
      continue;
    }
    i = at;
    // A missing argument gives nothing, rather than reading past the list.
    if (next == arguments.end()) continue;
    if (const auto* number = std::get_if<int32_t>(next); number != nullptr && kind != u's') {
      for (char digit : std::to_string(*number)) out.push_back(static_cast<char16_t>(digit));
    } else if (const auto* text = std::get_if<std::u16string_view>(next); text != nullptr && kind == u's') {
      out.append(*text);
    }
    ++next;
  }
  if (bufferUnits > 0 && out.size() > bufferUnits - 1) out.resize(bufferUnits - 1);
  return out;
}

}  // namespace Client::Interface
