// UTF-8 text to and from the UTF-16 the Windows calls take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace animidx {

// None when the text is not valid UTF-8.
std::optional<std::wstring> Widen(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view wide);

}  // namespace animidx
