/*
 * Gives every byte of a source line one style and answers keyword lookups regardless of ASCII
 * case. StyleLine walks the line once from the left; each branch consumes a whole token, paints it
 * and continues behind it, so the order of the branches decides what a character means. Words go
 * through IsKeyword to Find, a binary search in a table that is built and sorted on first use and
 * shared with KeywordSpelling.
 */
#include "session/highlighter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kavrel::host {
namespace {

const char* const keywordList[] = {
    // Blocks that indent.
    "If", "CompilerIf", "For", "ForEach", "While", "Repeat", "Procedure", "ProcedureC",
    "ProcedureCDLL", "ProcedureDLL", "Macro", "With", "Import", "ImportC", "DataSection",
    "Structure", "StructureUnion", "Interface", "Enumeration", "EndIf", "CompilerEndIf", "Next",
    "Wend", "Until", "ForEver", "EndProcedure", "EndMacro", "EndWith", "EndImport",
    "EndDataSection", "EndStructure", "EndStructureUnion", "EndInterface", "EndEnumeration", "Else",
    "ElseIf", "CompilerElse", "CompilerElseIf", "Case", "Default", "CompilerCase",
    "CompilerDefault", "Select", "CompilerSelect", "EndSelect", "CompilerEndSelect",
    // Modules and the other reserved words.
    "DeclareModule", "EndDeclareModule", "Module", "EndModule", "EnumerationBinary", "UseModule",
    "UnuseModule", "Align", "And", "Array", "As", "Break", "CallDebugger", "CompilerError",
    "CompilerWarning", "Continue", "Data", "Debug", "DebugLevel", "Declare", "DeclareC",
    "DeclareCDLL", "DeclareDLL", "Define", "Dim", "DisableASM", "DisableDebugger",
    "DisableExplicit", "EnableASM", "EnableDebugger", "EnableExplicit", "End", "Extends",
    "FakeReturn", "Global", "Gosub", "Goto", "IncludeBinary", "IncludeFile", "IncludePath", "List",
    "MacroExpandedCount", "Map", "NewList", "NewMap", "Not", "Or", "ProcedureReturn", "Protected",
    "Prototype", "PrototypeC", "Read", "ReDim", "Restore", "Return", "Runtime", "Shared", "Static",
    "Step", "Swap", "Threaded", "To", "UndefineMacro", "XIncludeFile", "XOr"};

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-case word → the IDE's spelling, sorted by the lower-case word.
struct Entry {
    // The key is owned, while the spelling only views a literal of keywordList, which lives as
    // long as the program; views handed out by KeywordSpelling therefore stay valid.
    std::string lower;
    std::string_view spelling;
};

const std::vector<Entry>& Keywords() {
    static const std::vector<Entry> keywords = [] {
        std::vector<Entry> entries;
        for (const char* word : keywordList) {
            std::string lower(word);
            for (char& c : lower) c = LowerAscii(c);
            entries.push_back(Entry{std::move(lower), word});
        }
        // Find's binary search depends on this order, which is by lowered text and not by the
        // order of the list above.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.lower < b.lower; });
        return entries;
    }();
    return keywords;
}

// Looked up for every word the highlighter meets, so lowered into a buffer on the stack: a word
// longer than it is no keyword.
const Entry* Find(std::string_view word) {
    // Has to be at least the length of the longest keyword in the list, or that keyword would
    // never be found.
    constexpr std::size_t Longest = 32;
    if (word.empty() || word.size() > Longest) return nullptr;
    char lower[Longest];
    for (std::size_t i = 0; i < word.size(); ++i) lower[i] = LowerAscii(word[i]);
    const std::string_view key(lower, word.size());
    const auto& keywords = Keywords();
    const auto found = std::lower_bound(
        keywords.begin(), keywords.end(), key,
        [](const Entry& entry, std::string_view k) { return std::string_view(entry.lower) < k; });
    // lower_bound gives the first entry not less than the key, which for an unknown word is merely
    // its neighbour, hence the equality test.
    return found != keywords.end() && found->lower == key ? &*found : nullptr;
}

bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool IsKeyword(std::string_view word) {
    return Find(word) != nullptr;
}

std::string_view KeywordSpelling(std::string_view word) {
    const Entry* found = Find(word);
    return found == nullptr ? std::string_view() : found->spelling;
}

void StyleLine(std::string_view line, unsigned char* styles) {
    std::size_t n = line.size();
    auto at = [&](std::size_t i) -> unsigned char {
        // Reading past the end gives 0, which belongs to no token class, so the scans below stop
        // at the end of the line without a bounds test of their own.
        return i < n ? static_cast<unsigned char>(line[i]) : 0;
    };
    auto paint = [&](std::size_t from, std::size_t to, Style style) {
        std::fill(styles + from, styles + std::min(to, n), static_cast<unsigned char>(style));
    };
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = at(i);
        std::size_t start = i;
        if (c == ';') {
            paint(i, n, StyleComment);
            return;
        }
        if (c == '"' || (c == '~' && at(i + 1) == '"')) {
            // A ~"..." string takes backslash escapes, so \" does not end it.
            bool escapes = c == '~';
            // In ~"a\"b" the scan starts at 2, jumps from the backslash at 3 to 5 and stops at the
            // quote at 6, so bytes 0 to 6 become one string.
            i += escapes ? 2 : 1;
            while (i < n && at(i) != '"') i += (escapes && at(i) == '\\' && i + 1 < n) ? 2 : 1;
            // Steps over the closing quote; an unterminated string has none and runs to the end of
            // the line.
            if (i < n) ++i;
            paint(start, i, StyleString);
            continue;
        }
        if (c == '\'') {
            ++i;
            while (i < n && at(i) != '\'') ++i;
            if (i < n) ++i;
            paint(start, i, StyleString);
            continue;
        }
        if (c == '#' && IsWordByte(at(i + 1))) {
            ++i;
            while (IsWordByte(at(i))) ++i;
            if (at(i) == '$') ++i;
            paint(start, i, StyleConstant);
            continue;
        }
        // A "%" begins a binary number only when no word byte precedes it: in «a%1» it stays an
        // operator and just the 1 is a number. Digits are tested before words, yet «x1» is still
        // one word, because the word branch takes the digit along.
        if (IsDigit(c) || (c == '$' && IsHexDigit(at(i + 1))) ||
            (c == '%' && (at(i + 1) == '0' || at(i + 1) == '1') &&
             (i == 0 || !IsWordByte(at(i - 1))))) {
            ++i;
            // A sign belongs to the number only directly after an e, as in «1e+5»; i is at least 1
            // here, so looking back one byte stays inside the line.
            while (IsHexDigit(at(i)) || at(i) == '.' ||
                   ((at(i) == '+' || at(i) == '-') && (at(i - 1) == 'e' || at(i - 1) == 'E'))) {
                ++i;
            }
            paint(start, i, StyleNumber);
            continue;
        }
        if (IsWordByte(c)) {
            while (IsWordByte(at(i))) ++i;
            if (at(i) == '$') ++i;
            std::string_view word = line.substr(start, i - start);
            // A word after "." or "\" is a structure field or member, never a keyword.
            bool member = start > 0 && (at(start - 1) == '.' || at(start - 1) == '\\');
            // The "$" taken in above makes «Next$» a string variable's name and not the keyword.
            bool keyword = !member && word.back() != '$' && IsKeyword(word);
            paint(start, i, keyword ? StyleKeyword : StyleDefault);
            continue;
        }
        styles[i] = StyleDefault;
        ++i;
    }
}

} // namespace kavrel::host
