// The small text rules both ini-style files the tool reads share: kavrel.ini and the IDE's own
// preferences file.
#pragma once

#include <string_view>

namespace kavrel::tool {

// Without the ASCII white space at either end.
std::string_view TrimBlanks(std::string_view text);

// Equal, ASCII letters compared without case (keys and group names are written in any case).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace kavrel::tool
