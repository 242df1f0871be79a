// The tool keeps every text as UTF-8 and meets Windows through its wide (UTF-16) API, so that a
// path, an argument or a variable holding any letter reaches the system as it is, whatever the
// user's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace kavrel::tool {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

} // namespace kavrel::tool
