#include "client/interface/wide_format.h"

#include <algorithm>
#include <string>

namespace wide_format {

// Widths and precisions above this are texts gone wrong, not layouts.
constexpr size_t kMaxField = 64;

// Reads the digits at `at` (at most kMaxField is taken).
size_t ReadField(std::u16string_view format, size_t& at) {
  size_t value = 0;
  while (at < format.size() && format[at] >= u'0' && format[at] <= u'9') {
    value = std::min(value * 10 + static_cast<size_t>(format[at] - u'0'), kMaxField);
    ++at;
  }
  return value;
}

// A number as printf writes it with a width, a precision (the least count
// of digits) and the zero flag.
std::u16string Number(int32_t number, size_t width, size_t precision, bool zeros, bool left) {
  const int64_t wide = number;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  if (digits.size() < precision) digits.insert(0, precision - digits.size(), '0');
  std::string sign = number < 0 ? "-" : "";
  std::string text;
  if (zeros && !left && precision == 0 && sign.size() + digits.size() < width)
    text = sign + std::string(width - sign.size() - digits.size(), '0') + digits;
  else text = sign + digits;
  if (text.size() < width) text.insert(left ? text.size() : 0, width - text.size(), ' ');
  return std::u16string(text.begin(), text.end());
}

}  // namespace wide_format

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
    bool zeros = false, left = false;
    for (; at < format.size() && (format[at] == u'0' || format[at] == u'-'); ++at) {
      if (format[at] == u'0') zeros = true;
      else left = true;
    }
    const size_t width = wide_format::ReadField(format, at);
    size_t precision = 0;
    if (at < format.size() && format[at] == u'.') precision = wide_format::ReadField(format, ++at);
    if (at < format.size() && format[at] == u'l' && at + 1 < format.size()) ++at;
    const char16_t kind = at < format.size() ? format[at] : u'\0';
    if (kind != u'd' && kind != u'i' && kind != u's') {
      out.push_back(c);
      continue;
    }
    i = at;
    // A missing argument gives nothing, rather than reading past the list.
    if (next == arguments.end()) continue;
    if (const auto* number = std::get_if<int32_t>(next); number != nullptr && kind != u's') {
      out += wide_format::Number(*number, width, precision, zeros, left);
    } else if (const auto* text = std::get_if<std::u16string_view>(next); text != nullptr && kind == u's') {
      out.append(*text);
    }
    ++next;
  }
  if (bufferUnits > 0 && out.size() > bufferUnits - 1) out.resize(bufferUnits - 1);
  return out;
}

}  // namespace Client::Interface
