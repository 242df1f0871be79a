// The control's regular-expression search: line by line inside the range, never across a line
// end.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/document_bytes.h"
#include "search/search.h"

namespace kavrel::host::search {

// pattern is not empty; flags as for FindText.
FoundText FindRegex(const TextView& doc, DocumentBytes& bytes, std::int64_t min, std::int64_t max,
                    std::string_view pattern, int flags);

} // namespace kavrel::host::search
