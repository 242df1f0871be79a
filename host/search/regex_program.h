// A pattern of the control's built-in regular expressions, compiled into a flat list of nodes.
// The syntax has no alternation and no repeated groups: every repeat applies to one byte matcher,
// so a pattern is a plain sequence that a backtracking matcher walks left to right.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kavrel::host::search {

using ByteSet = std::bitset<256>;

enum class RegexOp : std::uint8_t {
    Byte,          // one byte, exactly
    Set,           // one byte of sets[node.set]
    Any,           // any byte
    LineStart,     // "^" as the first character: the search's start
    LineEnd,       // "$" as the last character: the range's end
    WordStart,     // \<
    WordEnd,       // \>
    TagOpen,       // start of group node.value
    TagClose,      // end of group node.value
    BackReference, // the text group node.value matched
};

enum class Repeat : std::uint8_t {
    Once,
    Optional, // ?
    Greedy,   // *, and the repeated part of +
    Lazy,     // *? and the repeated part of +?
};

struct RegexNode {
    RegexOp op = RegexOp::Byte;
    Repeat repeat = Repeat::Once;
    unsigned char value = 0; // the byte, or the group number
    std::uint32_t set = 0;
};

struct RegexProgram {
    std::vector<RegexNode> nodes;
    std::vector<ByteSet> sets;
    bool hasBackReference = false;
    bool onlyLineEnd = false; // the whole pattern is "$"
};

// Compiles pattern into program; false for a pattern the control rejects (unbalanced groups, an
// unclosed class, a repeat of nothing or of an assertion, more than nine groups), which then
// finds nothing.
bool CompileRegex(std::string_view pattern, bool matchCase, bool posix, RegexProgram& program);

} // namespace kavrel::host::search
