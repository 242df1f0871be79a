// The units the library counts the editor's document in, named as the editor names its own. A
// value keeps its unit for its whole life: a field that would change unit is two fields.
#pragma once

#include <cstdint>

namespace kavrel {

// A byte offset into the document (UTF-8), from 0. The editor's records hold 32 bits of it.
using Position = std::int64_t;
// A document line, from 0; −1 stands for the empty line before the document.
using Line = std::int64_t;
// A screen column, from 0, as the editor counts it: a tab advances to the next tab stop.
using Column = std::int64_t;

} // namespace kavrel
