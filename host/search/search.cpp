#include "search/search.h"

#include <new>
#include <vector>

#include "editor/scintilla.h"
#include "search/document_bytes.h"
#include "search/literal_search.h"
#include "search/regex_search.h"

namespace kavrel::host {

FoundText FindText(const TextView& doc, std::int64_t min, std::int64_t max,
                   std::string_view pattern, int flags) {
    // The control answers an empty search text with an empty match at min, whatever the flags.
    if (pattern.empty()) {
        FoundText found;
        found.start = found.end = min;
        return found;
    }
    try {
        thread_local std::vector<unsigned char> scratch;
        search::DocumentBytes bytes(doc, scratch);
        if (flags & sci::SCFIND_REGEXP) {
            return search::FindRegex(doc, bytes, min, max, pattern, flags);
        }
        return search::FindLiteral(bytes, min, max, pattern, flags);
    } catch (const std::bad_alloc&) {
        return {}; // the model answers inside the hook chain: no exception may leave a search
    }
}

} // namespace kavrel::host
