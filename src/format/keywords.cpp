#include "format/keywords.h"

#include <algorithm>
#include <iterator>

#include "format/format_state.h"

namespace kavrel {
namespace {

constexpr KeywordProperties Steps(std::int64_t before, std::int64_t after) {
    // A block keyword is an operand's left neighbour like any statement keyword: «If (a)»,
    // «Until (x > 0)», «Case (1)».
    return KeywordProperties{before, after, true, false};
}

constexpr KeywordProperties Opens = Steps(0, +1);
constexpr KeywordProperties Closes = Steps(-1, 0);
constexpr KeywordProperties Splits = Steps(-1, +1);
// "Select" opens two steps and "EndSelect" closes two, so that a "Case" line stands one step
// inside its "Select" and the lines under it two.
constexpr KeywordProperties OpensSelect = Steps(0, +2);
constexpr KeywordProperties ClosesSelect = Steps(-2, 0);
// No block, but what follows is an operand: a blank before its "(" belongs to the keyword.
constexpr KeywordProperties TakesOperand{0, 0, true, false};

constexpr Keyword Table[] = {
    {"If", Opens},
    {"CompilerIf", Opens},
    {"For", Opens},
    {"ForEach", Opens},
    {"While", Opens},
    {"Repeat", Opens},
    {"Procedure", Opens},
    {"ProcedureC", Opens},
    {"ProcedureCDLL", Opens},
    {"ProcedureDLL", Opens},
    {"Macro", Opens},
    {"With", Opens},
    {"Import", Opens},
    {"ImportC", Opens},
    {"DataSection", Opens},
    {"Structure", Opens},
    {"StructureUnion", Opens},
    {"Interface", Opens},
    {"Enumeration", Opens},
    {"EnumerationBinary", Opens},
    {"DeclareModule", Opens},
    {"Module", Opens},

    {"EndIf", Closes},
    {"CompilerEndIf", Closes},
    {"Next", Closes},
    {"Wend", Closes},
    {"Until", Closes},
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
    {"ElseIf", Splits},
    {"CompilerElse", Splits},
    {"CompilerElseIf", Splits},
    {"Case", Splits},
    {"Default", Splits},
    {"CompilerCase", Splits},
    {"CompilerDefault", Splits},

    {"Select", OpensSelect},
    {"CompilerSelect", OpensSelect},
    {"EndSelect", ClosesSelect},
    {"CompilerEndSelect", ClosesSelect},

    {"ProcedureReturn", TakesOperand},
    {"To", TakesOperand},
    {"Step", TakesOperand},
    {"Not", TakesOperand},
    {"And", TakesOperand},
    {"Or", TakesOperand},
    {"Xor", TakesOperand},
    {"Debug", TakesOperand},
};

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Reads and writes: Keywords, LongestKeyword, KeywordLengthsByLetter, KeywordFilterOff,
// KeywordsLoaded.
void PrepareKeywords() {
    if (format.KeywordsLoaded) return;
    format.KeywordsLoaded = true;
    for (const Keyword& keyword : Table) {
        Text key(keyword.name);
        for (char& c : key) c = AsciiLower(c);
        format.Keywords[key] = keyword.properties;
        format.LongestKeyword = std::max(format.LongestKeyword, key.size());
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
}

std::span<const Keyword> KeywordTable() {
    return Table;
}

// Words are ASCII, so ASCII lowering is all the lowering they need, whatever the user's locale
// does with other letters. Most words of a line are no keyword, and the filter by first letter and
// length turns them away without a look-up; the word is lower-cased into a buffer kept for the
// purpose rather than a new text.
// Reads: Keywords, LongestKeyword, KeywordLengthsByLetter, KeywordFilterOff. Writes:
// KeywordScratch; the look-up on first use.
const KeywordProperties* FindKeyword(std::string_view word, bool withBlockSteps) {
    PrepareKeywords();
    const std::size_t length = word.size();
    if (length == 0 || length > format.LongestKeyword) return nullptr;
    if (!format.KeywordFilterOff) {
        const char first = AsciiLower(word[0]);
        if (first < 'a' || first > 'z' || length >= 64) return nullptr;
        const std::uint64_t* filter =
            withBlockSteps ? format.BlockKeywordLengthsByLetter : format.KeywordLengthsByLetter;
        if (!(filter[first - 'a'] & (std::uint64_t{1} << length))) return nullptr;
    }
    Text& lowered = format.KeywordScratch;
    lowered.assign(word);
    for (char& c : lowered) c = AsciiLower(c);
    const auto found = format.Keywords.find(lowered);
    return found == format.Keywords.end() ? nullptr : &found->second;
}

} // namespace kavrel
