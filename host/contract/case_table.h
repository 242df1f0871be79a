// The table of reference cases measured on the real control: one row per case, TAB-separated
// (id, settings, doc, action, expect), with backslash escapes in doc, arguments and expect.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::contract {

struct CaseRow {
    int lineNumber = 0;
    std::string id;
    std::string settings;
    std::string doc; // unescaped bytes
    std::string action;
    std::string expect; // as written
};

struct CaseTable {
    std::vector<CaseRow> rows;
    std::string error; // set when the file is malformed
};

// \n \r \t \\ \0 \xHH become their bytes; any other backslash stays literal.
std::string Unescape(std::string_view text);
// The table's own spelling: \\ for a backslash, \n \r \t, \xHH for other control bytes and for
// bytes outside well-formed UTF-8.
std::string Escape(std::string_view bytes);

CaseTable ParseCaseTable(std::string_view content);

} // namespace kavrel::contract
