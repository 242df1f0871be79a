#include "format/keywords.h"

#include <algorithm>
#include <iterator>

#include "format/format_state.h"

namespace kavrel {
namespace {

constexpr KeywordProperties Steps(std::int64_t before, std::int64_t after, bool list = false) {
    // A block keyword is an operand's left neighbour like any statement keyword: «If (a)»,
    // «Until (x > 0)», «Case (1)».
    return KeywordProperties{before, after, true, list};
}

constexpr KeywordProperties Opens = Steps(0, +1);
constexpr KeywordProperties OpensList = Steps(0, +1, true);
constexpr KeywordProperties Closes = Steps(-1, 0);
constexpr KeywordProperties ClosesList = Steps(-1, 0, true);
constexpr KeywordProperties Splits = Steps(-1, +1);
constexpr KeywordProperties SplitsList = Steps(-1, +1, true);
// "Select" opens two steps and "EndSelect" closes two, so that a "Case" line stands one step
// inside its "Select" and the lines under it two.
constexpr KeywordProperties OpensSelect = Steps(0, +2, true);
constexpr KeywordProperties ClosesSelect = Steps(-2, 0);
// No block, but what follows is an operand: a blank before its "(" belongs to the keyword.
constexpr KeywordProperties TakesOperand{0, 0, true, false};
// A statement with a list after it, which may run on over the next lines. The same list as the
// IDE's, and ReDim (as Dim) and Read (a list of variables, as Data is one of values).
constexpr KeywordProperties TakesList{0, 0, true, true};

constexpr Keyword Table[] = {
    {"If", OpensList},
    {"CompilerIf", OpensList},
    {"For", Opens},
    {"ForEach", Opens},
    {"While", OpensList},
    {"Repeat", Opens},
    {"Procedure", Opens},
    {"ProcedureC", Opens},
    {"ProcedureCDLL", Opens},
    {"ProcedureDLL", Opens},
    {"Macro", Opens},
    {"With", Opens},
    {"Import", OpensList},
    {"ImportC", OpensList},
    {"DataSection", Opens},
    {"Structure", Opens},
    {"StructureUnion", Opens},
    {"Interface", Opens},
    {"Enumeration", OpensList},
    {"EnumerationBinary", OpensList},
    {"DeclareModule", Opens},
    {"Module", Opens},

    {"EndIf", Closes},
    {"CompilerEndIf", Closes},
    {"Next", Closes},
    {"Wend", Closes},
    {"Until", ClosesList},
    {"ForEver", Closes},
    {"EndProcedure", Closes},
    {"EndMacro", Closes},
    {"EndWith", Closes},
    {"EndImport", Closes},
    {"EndDataSection", Closes},
    {"EndStructure", Closes},
    {"EndStructureUnion", Closes},
    {"EndInterface", Closes},
    {"EndEnumeration", Closes},
    {"EndDeclareModule", Closes},
    {"EndModule", Closes},

    {"Else", Splits},
    {"ElseIf", SplitsList},
    {"CompilerElse", Splits},
    {"CompilerElseIf", SplitsList},
    {"Case", SplitsList},
    {"Default", Splits},
    {"CompilerCase", SplitsList},
    {"CompilerDefault", Splits},

    {"Select", OpensSelect},
    {"CompilerSelect", OpensSelect},
    {"EndSelect", ClosesSelect},
    {"CompilerEndSelect", ClosesSelect},

    {"ProcedureReturn", TakesList},
    {"To", TakesOperand},
    {"Step", TakesList},
    {"Not", TakesOperand},
    {"And", TakesOperand},
    {"Or", TakesOperand},
    {"Xor", TakesOperand},
    {"Debug", TakesList},

    {"Align", TakesList},
    {"Break", TakesList},
    {"CompilerError", TakesList},
    {"CompilerWarning", TakesList},
    {"Data", TakesList},
    {"DebugLevel", TakesList},
    {"Define", TakesList},
    {"Dim", TakesList},
    {"End", TakesList},
    {"Global", TakesList},
    {"IncludeBinary", TakesList},
    {"IncludeFile", TakesList},
    {"IncludePath", TakesList},
    {"NewList", TakesList},
    {"NewMap", TakesList},
    {"Protected", TakesList},
    {"Read", TakesList},
    {"ReDim", TakesList},
    {"Shared", TakesList},
    {"Static", TakesList},
    {"Threaded", TakesList},
    {"XIncludeFile", TakesList},
};

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void PrepareKeywords() {
    if (format.KeywordsLoaded) return;
    format.KeywordsLoaded = true;
    for (const Keyword& keyword : Table) {
        Text key(keyword.name);
        for (char& c : key) c = AsciiLower(c);
        format.Keywords[key] = keyword.properties;
        format.LongestKeyword = std::max(format.LongestKeyword, key.size());
        if (!key.empty() && key[0] >= 'a' && key[0] <= 'z')
            format.KeywordsByLetter[key[0] - 'a'].emplace_back(key, nullptr);
        // Every keyword begins with a letter and is shorter than 64 bytes; one that did not would
        // only be looked up always.
        if (!key.empty() && key[0] >= 'a' && key[0] <= 'z' && key.size() < 64) {
            const std::uint64_t bit = std::uint64_t{1} << key.size();
            format.KeywordLengthsByLetter[key[0] - 'a'] |= bit;
            if (keyword.properties.before != 0 || keyword.properties.after != 0)
                format.BlockKeywordLengthsByLetter[key[0] - 'a'] |= bit;
        } else {
            format.KeywordFilterOff = true;
        }
    }
    // The map's nodes stay where they are: its entries' properties are pointed at.
    for (auto& letter : format.KeywordsByLetter)
        for (auto& [key, properties] : letter) properties = &format.Keywords.at(key);
}

std::span<const Keyword> KeywordTable() {
    return Table;
}

// Words are ASCII, so ASCII lowering is all the lowering they need, whatever the user's locale
// does with other letters. Most words of a line are no keyword, and the filter by first letter and
// length turns them away without a look-up; the rest are compared with the keywords of their
// letter, which are few, lowered byte by byte as they go.
const KeywordProperties* FindKeyword(std::string_view word, bool withBlockSteps) {
    PrepareKeywords();
    const std::size_t length = word.size();
    if (length == 0 || length > format.LongestKeyword) return nullptr;
    const char first = AsciiLower(word[0]);
    if (!format.KeywordFilterOff) {
        if (!PassesKeywordFilter(withBlockSteps ? format.BlockKeywordLengthsByLetter
                                                : format.KeywordLengthsByLetter,
                                 word))
            return nullptr;
    } else if (first < 'a' || first > 'z') {
        // Only a table keyword that begins with no letter is held apart: the map has it.
        Text lowered(word);
        for (char& c : lowered) c = AsciiLower(c);
        const auto found = format.Keywords.find(lowered);
        return found == format.Keywords.end() ? nullptr : &found->second;
    }
    for (const auto& [key, properties] : format.KeywordsByLetter[first - 'a']) {
        if (key.size() != length) continue;
        std::size_t i = 1;
        while (i < length && AsciiLower(word[i]) == key[i]) ++i;
        if (i == length) return properties;
    }
    return nullptr;
}

} // namespace kavrel
