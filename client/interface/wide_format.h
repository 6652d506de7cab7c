#pragma once
// Texts of the text tables used as format strings: "%d" (and "%i") takes the
// next number, with printf's width, precision and '0' and '-' flags
// ("%2.2d" gives 05); "%s" and "%ls" the next text, "%%" gives '%'; anything
// else is copied as it stands. The result is cut to the given number of units less
// one, as the fixed buffers of the screens do.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace Client::Interface {

using CFormatArgument = std::variant<int32_t, std::u16string_view>;

std::u16string FormatWide(std::u16string_view format, std::initializer_list<CFormatArgument> arguments,
                          size_t bufferUnits);

}  // namespace Client::Interface
