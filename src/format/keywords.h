// PureBasic's keywords that the formatting engine treats apart, in one table, each with what it
// does to the code around it. Keywords compare without regard to case («XOr», «elseif»).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kavrel {

struct KeywordProperties {
    // Block steps, in indentation steps: for the keyword's own line, and for the lines after it.
    std::int64_t before = 0;
    std::int64_t after = 0;
    // A blank the user wrote between the keyword and a "(" after it stays: «ElseIf (a)»,
    // «ProcedureReturn (x)». After any other word (a name) the blank goes: «Foo (x)» → «Foo(x)».
    bool keepsBlankBeforeParenthesis = false;
    // A statement keyword whose list may go on, without brackets, on the lines after it
    // («Protected a.i,» «Case 1,»): those lines align after the keyword, its type suffix and blank.
    bool startsContinuedList = false;
};

struct Keyword {
    std::string_view name; // as PureBasic's manual spells it
    KeywordProperties properties;
};

// Whether a word may be a keyword by the filter of keywords' lengths by first letter (bit n of
// entry i: a keyword of n bytes begins with letter 'a' + i); a word that fails it is none. Reads
// no state: the filter is the caller's (format.KeywordLengthsByLetter or
// format.BlockKeywordLengthsByLetter).
inline bool PassesKeywordFilter(const std::uint64_t* filter, std::string_view word) {
    const char first = word[0] >= 'A' && word[0] <= 'Z' ? char(word[0] - 'A' + 'a') : word[0];
    return first >= 'a' && first <= 'z' && word.size() < 64 &&
           (filter[first - 'a'] & (std::uint64_t{1} << word.size())) != 0;
}

// Every keyword the engine knows, each once. Reads no state.
std::span<const Keyword> KeywordTable();

// Fills the engine's keyword look-up from the table; later calls do nothing. Reads and writes
// format.Keywords and its filter.
void PrepareKeywords();

// The properties of a word in any case, or nullptr when it is no keyword (withBlockSteps: no
// keyword with block steps; the answer for other keywords is then nullptr or their properties).
// Builds the look-up on first use; reads and writes the engine's keyword look-up (format.Keywords
// and its filters).
const KeywordProperties* FindKeyword(std::string_view word, bool withBlockSteps = false);

} // namespace kavrel
