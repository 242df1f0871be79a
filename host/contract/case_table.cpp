/*
 * Turns tab-separated text into case rows and converts bytes to and from a backslash spelling.
 * ParseCaseTable cuts the content into lines and then fields, and passes the doc field through
 * Unescape, while action and expect stay as written for the user of the row to unescape. What
 * Escape writes, Unescape reads back to the same bytes. Parsing stops at the first malformed line,
 * and the functions share no state.
 */
#include "contract/case_table.h"

#include <cstdio>

#include "text/utf8_sequence.h"

namespace kavrel::contract {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash at the very end has nothing to escape and is copied like an ordinary
        // character.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char next = text[i + 1];
        switch (next) {
            case 'n':
                out += '\n';
                ++i;
                continue;
            case 'r':
                out += '\r';
                ++i;
                continue;
            case 't':
                out += '\t';
                ++i;
                continue;
            case '\\':
                out += '\\';
                ++i;
                continue;
            case '0':
                out += '\0';
                ++i;
                continue;
            case 'x':
                // Both digits must lie inside the text, otherwise the backslash stays literal.
                // "\x41" gives 4 * 16 + 1 = 65, the letter A, and i skips the three characters
                // after the backslash.
                if (i + 3 < text.size() && HexValue(text[i + 2]) >= 0 &&
                    HexValue(text[i + 3]) >= 0) {
                    out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
                    i += 3;
                    continue;
                }
                break;
            default: break;
        }
        // Just the backslash is added; the next turn copies the character after it, so "\q" comes
        // out unchanged.
        out += c;
    }
    return out;
}

std::string Escape(std::string_view bytes) {
    std::string out;
    char hex[8];
    for (std::size_t i = 0; i < bytes.size();) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative below.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else if (c >= 0x80) {
            const auto length = static_cast<std::size_t>(kavrel::host::Utf8SequenceLength(
                reinterpret_cast<const unsigned char*>(bytes.data()) + i, bytes.size() - i));
            // A byte that starts no well-formed sequence is escaped alone, and the next byte is
            // tried afresh.
            if (length == 0) {
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += bytes.substr(i, length);
                i += length;
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

CaseTable ParseCaseTable(std::string_view content) {
    CaseTable table;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Skipped lines have already been counted, so reported numbers match the file. An id
        // cannot begin with '#'.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        while (true) {
            std::size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos) {
                fields.push_back(line.substr(start));
                break;
            }
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // Settings, doc and expect may be empty, but their tabs must be there. Rows read before
        // the bad line stay in the table, so a caller has to look at error.
        if (fields.size() != 5 || fields[0].empty() || fields[3].empty()) {
            table.error =
                "line " + std::to_string(lineNumber) + ": expected 5 TAB-separated columns";
            return table;
        }
        CaseRow row;
        row.lineNumber = lineNumber;
        row.id = fields[0];
        row.settings = fields[1];
        // Unescaping after the split lets a doc hold tabs and line breaks written as \t and \n
        // without breaking the row.
        row.doc = Unescape(fields[2]);
        row.action = fields[3];
        row.expect = fields[4];
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace kavrel::contract
