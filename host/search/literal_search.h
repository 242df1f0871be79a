// The control's literal search: byte for byte with ASCII case folding, starting only on whole
// characters, with the whole-word and word-start options.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/document_bytes.h"
#include "search/search.h"

namespace kavrel::host::search {

// pattern is not empty; flags as for FindText.
FoundText FindLiteral(DocumentBytes& bytes, std::int64_t min, std::int64_t max,
                      std::string_view pattern, int flags);

} // namespace kavrel::host::search
