// The spacing normaliser: the rule chain over one code segment, and its write-back into the
// editor when it changed something.
#include "format/spacing.h"

#include <initializer_list>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "editor/editor_layer.h"
#include "editor/patterns.h"
#include "format/format_state.h"
#include "format/keywords.h"

namespace kavrel {
namespace {

enum class RuleKind {
    Literal,   // every match becomes the replacement as written
    WithGroups // the replacement is a template; the search resumes behind what it inserted
};

// Whether a text holds any of the given parts.
bool HoldsAny(const Text& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (text.find(part) != Text::npos) return true;
    return false;
}

bool HoldsBlankPair(const Text& text) {
    for (std::size_t i = 1; i < text.size(); ++i)
        if (IsSpaceOrTab(text[i]) && IsSpaceOrTab(text[i - 1])) return true;
    return false;
}

struct SpacingRule {
    const char* pattern;
    const char* replacement;
    RuleKind kind;
    // False only for a text on which the rule cannot match: it is not run there. That changes no
    // result, and spares a long line the passes of rules that have nothing to do on it.
    bool (*mayMatch)(const Text&);
    // Runs only on a segment that ends at the caret, where the user is typing.
    bool onlyAtCaret = false;
};

// A blank is a space or a tab: a form feed or a vertical tab between code is code, and stays.
//
// Most rules begin with a run of blanks of any length (the member rule: of word characters). Left
// alone, the matcher tries such a rule at every byte of a long run and reads the rest of the run
// each time: quadratic in the run. No match ever begins inside a run, since a try that failed at
// the run's first byte fails at each later one, and no search resumes inside a run (every rule
// takes all of a run it ends in). So each of these rules first refuses to begin between two
// blanks, «(?:(?<![ \t])|(?![ \t]))», or right after a word character, «(?<!\w)»: the same results,
// linear cost.
//
// Run in this order, each on the text the previous one produced; the parentheses go between the
// first rule and the rest (SpaceParentheses).
constexpr SpacingRule spacingRules[] = {
    // Runs of blanks become one space, except those that lead up to a trailing comment.
    {R"((?:(?<![ \t])|(?![ \t]))[ \t]{2,}(?![; \t]))", " ", RuleKind::Literal, HoldsBlankPair},
    // "::" is the module operator. A colon typed right after one that the single-colon rule below
    // has just spaced is the second half of it: take that spacing back. Only at the caret, so that
    // two separators the user wrote apart stay apart. It runs before every rule that puts a blank
    // in front of a colon («a, ::», «a And ::»), so that those blanks come back: the pair comes out
    // as a later pass over the line leaves it.
    {R"((?:(?<![ \t])|(?![ \t]))[ \t]*(?<!:):[ \t]+:$)", "::", RuleKind::Literal,
     [](const Text& t) { return HoldsAny(t, {":"}); }, true},
    {R"((?:(?<![ \t])|(?![ \t]))[ \t]*,[ \t]*)", ", ", RuleKind::Literal,
     [](const Text& t) { return HoldsAny(t, {","}); }},
    // A single colon separates statements; a colon next to another colon belongs to "::" and is
    // left alone, together with the blanks around the pair.
    {R"((?:(?<![ \t])|(?![ \t]))[ \t]*(?<!:):(?!:)[ \t]*)", " : ", RuleKind::Literal,
     [](const Text& t) { return HoldsAny(t, {":"}); }},
    // «XOr» is how the IDE writes Xor: its case correction puts it so. A byte above 0x7F is part
    // of a word, as the editor's word searches have it: «éOr» is no operator, and spacing it
    // would make a line continued that was not (or the reverse) between one pass and the next.
    {R"((?:(?<![ \t])|(?![ \t]))[ \t]*(?<![\w\x80-\xff])(And|Or|X[oO]r|As)(?![\w\x80-\xff])[ \t]*)",
     R"( \1 )", RuleKind::WithGroups,
     [](const Text& t) {
         return HoldsAny(t, {"And", "Or", "Xor", "As"});
     }},
    {R"(\b(If|Not)\b[ \t]*)", R"(\1 )", RuleKind::WithGroups,
     [](const Text& t) {
         return HoldsAny(t, {"If", "Not"});
     }},
    {R"((?<!\w)(\w+)\b[ \t]*\.[ \t]*\b(\w+)\b)", R"(\1.\2)", RuleKind::WithGroups,
     [](const Text& t) { return HoldsAny(t, {"."}); }},
};

// Where the rules of the table stand in the chain.
constexpr std::size_t BlankRunsRule = 0;
constexpr std::size_t ColonRule = 3;

static_assert(std::size(spacingRules) == std::extent_v<decltype(FormatState::SpacingRules)>);

// Compiles the rules on first use; false while any of them is missing (only when memory ran out),
// in which case the segment is left as it was.
bool SpacingRulesReady() {
    bool ready = true;
    for (std::size_t i = 0; i < std::size(spacingRules); ++i) {
        if (format.SpacingRules[i] == 0)
            format.SpacingRules[i] = CompilePattern(spacingRules[i].pattern);
        if (format.SpacingRules[i] == 0) ready = false;
    }
    return ready;
}

Text ApplyRule(std::size_t i, const Text& text, bool endsAtCaret) {
    const SpacingRule& rule = spacingRules[i];
    if (!rule.mayMatch(text) || (rule.onlyAtCaret && !endsAtCaret)) return text;
    return rule.kind == RuleKind::Literal
               ? ReplaceMatches(format.SpacingRules[i], text, rule.replacement)
               : ReplaceWithGroups(format.SpacingRules[i], text, rule.replacement);
}

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The operators whose operand a "(" may open: a blank between them belongs to the operator.
bool IsOperator(char c) {
    return std::string_view("=+-*/<>&|!~%").find(c) != std::string_view::npos;
}

// Whether the blanks before text[runStart] (a "(") stay: after an operator, or after a keyword
// that takes an operand («ElseIf (a)», «ProcedureReturn (x)»). After a name the "(" is its call or
// its index, and the blank goes, as after a number, a ",", a ":" or a ")" (whose own rules put a
// blank back where one belongs) and at the segment's start.
bool BlankBelongsBeforeParenthesis(const Text& text, std::size_t runStart) {
    if (runStart == 0) return false;
    const char before = text[runStart - 1];
    if (IsOperator(before)) return true;
    if (!IsWordByte(before)) return false;
    std::size_t wordStart = runStart - 1;
    while (wordStart > 0 && IsWordByte(text[wordStart - 1])) --wordStart;
    if (IsDigit(text[wordStart])) return false; // a number
    // A constant, a pointer, a field or a member is no keyword, whatever it is called.
    if (wordStart > 0 &&
        std::string_view("#*\\.@?").find(text[wordStart - 1]) != std::string_view::npos)
        return false;
    // Nor is a member written apart from its ".": the member rule, later in the chain, joins
    // «obj . EndIf» into «obj.EndIf», and the next pass would then take the blank away.
    std::size_t dot = wordStart;
    while (dot > 0 && IsSpaceOrTab(text[dot - 1])) --dot;
    if (dot < wordStart && dot > 0 && text[dot - 1] == '.') {
        std::size_t owner = dot - 1;
        while (owner > 0 && IsSpaceOrTab(text[owner - 1])) --owner;
        if (owner > 0 && IsWordByte(text[owner - 1])) return false;
    }
    const KeywordProperties* keyword =
        FindKeyword(std::string_view(text.data() + wordStart, runStart - wordStart));
    return keyword && keyword->keepsBlankBeforeParenthesis;
}

enum class RunFate { Stays, OneSpace, Goes };

// The blanks after a ")" go where they stand before what closes or joins on to it, and at the end
// of a line; before the ";" of a comment they keep their width; before anything else (a word, a
// number, a literal, an operator, or the caret, where the user is still typing) they are one
// space.
RunFate RunAfterClosingParenthesis(const Text& text, std::size_t runEnd, bool segmentEndsLine) {
    if (runEnd == text.size()) return segmentEndsLine ? RunFate::Goes : RunFate::OneSpace;
    const char next = text[runEnd];
    if (next == ';') return RunFate::Stays;
    if (std::string_view("),.\\]:(").find(next) != std::string_view::npos) return RunFate::Goes;
    return RunFate::OneSpace;
}

// Every blank after a "(" and before a ")" goes. A blank before a "(" goes too, unless it follows
// an operator or a keyword: then the run becomes one space. One pass over the segment; nothing is
// inserted where no blank was written. segmentEndsLine: the segment reaches the end of a line
// other than the caret line.
Text SpaceParentheses(const Text& text, bool segmentEndsLine) {
    // Two byte searches, not find_first_of: that one tries both characters at every byte.
    if (text.find('(') == Text::npos && text.find(')') == Text::npos) return text;
    Text out;
    out.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (!IsSpaceOrTab(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < size && IsSpaceOrTab(text[end])) ++end;
        const char before = i > 0 ? text[i - 1] : '\0';
        const char after = end < size ? text[end] : '\0';
        RunFate fate = RunFate::Stays;
        if (before == '(' || after == ')')
            fate = RunFate::Goes;
        else if (after == '(')
            fate = BlankBelongsBeforeParenthesis(text, i) ? RunFate::OneSpace : RunFate::Goes;
        else if (before == ')')
            fate = RunAfterClosingParenthesis(text, end, segmentEndsLine);
        if (fate == RunFate::Stays) out.append(text, i, end - i);
        if (fate == RunFate::OneSpace) out += ' ';
        i = end;
    }
    return out;
}

// The length of a label that opens the segment: its first word with a ":" written directly after
// it (not "::"), «Done:». 0 when the segment does not open so.
std::size_t LabelLength(const Text& text) {
    std::size_t i = 0;
    while (i < text.size() && IsWordByte(text[i])) ++i;
    if (i == 0 || i >= text.size() || text[i] != ':') return 0;
    if (i + 1 < text.size() && text[i + 1] == ':') return 0;
    return i + 1;
}

// The colon rule, but a label keeps its colon attached: «Done:x = 1» → «Done: x = 1». Nobody writes
// «Done :», and whether the compiler still reads that as a label is not worth the risk.
Text SpaceColons(const Text& text, bool atCodeStart, bool endsAtCaret) {
    const std::size_t label = atCodeStart ? LabelLength(text) : 0;
    if (label == 0) return ApplyRule(ColonRule, text, endsAtCaret);
    std::size_t rest = label;
    while (rest < text.size() && IsSpaceOrTab(text[rest])) ++rest;
    return text.substr(0, label) + " " + ApplyRule(ColonRule, text.substr(rest), endsAtCaret);
}

// What the patterns' \w is (PCRE's own tables: ASCII letters, digits and "_"), and the word
// operators' wider class, which takes every byte above 0x7F too.
bool IsOperatorWordByte(char c) {
    return IsWordByte(c) || static_cast<unsigned char>(c) >= 0x80;
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (word == w) return true;
    return false;
}

// Whether the single space at text[i] (no blank on either side of it) stays as it is through the
// parentheses rule: it follows or precedes no parenthesis, or is the one space a rule keeps.
bool ParenthesesKeepSpace(const Text& text, std::size_t i, bool segmentEndsLine) {
    const char before = i > 0 ? text[i - 1] : '\0';
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    if (before == '(' || after == ')') return false;
    if (after == '(') return BlankBelongsBeforeParenthesis(text, i);
    if (before == ')')
        return RunAfterClosingParenthesis(text, i + 1, segmentEndsLine) != RunFate::Goes;
    return true;
}

} // namespace

// Each rule in turn, on the segment as it stands: when none of them changes it, each sees it
// unchanged, and so the chain gives it back. Every test below is implied by one rule: a rule that
// might match and write something else makes the answer false.
bool SegmentAlreadyNormal(const Text& text, bool atCodeStart, bool trimEnd, bool endsAtCaret) {
    const std::size_t size = text.size();
    if (size == 0) return true;
    if (atCodeStart && text.front() == ' ') return false;
    if (trimEnd && text.back() == ' ') return false;
    // The pair rule at the caret needs a ":" at the end.
    if (endsAtCaret && text.back() == ':') return false;
    // A "," at the end has no space after it, which the comma rule writes: the walk below would
    // find that last, after reading the whole segment (a "," typed at the end of a long line).
    if (text.back() == ',') return false;
    const std::size_t label = atCodeStart ? LabelLength(text) : 0;
    if (label > 0) {
        // The label keeps its ":" and one space after it, and what follows goes through the colon
        // rule alone: a ":" at its start has nothing before it there.
        if (label == size || text[label] != ' ') return false;
        if (label + 1 < size && (text[label + 1] == ':' || text[label + 1] == ' ')) return false;
    }
    const auto blank = [&](std::size_t i) { return i < size && IsSpaceOrTab(text[i]); };
    // A match of the colon rule, or of the word operators', takes the blanks after it: a match
    // right behind it finds its own blank taken, and writes one more. Where the last ones ended.
    std::size_t colonEnd = std::string_view::npos;
    std::size_t operatorEnd = std::string_view::npos;
    const auto at = [&](std::size_t i) { return i < size ? text[i] : '\0'; };
    for (std::size_t i = 0; i < size;) {
        const char c = text[i];
        if (c == '\t') return false; // several rules write a space in place of a tab
        if (c == ' ') {
            // No run of two (the blank runs rule), and the parentheses rule keeps it.
            if (blank(i + 1) || !ParenthesesKeepSpace(text, i, trimEnd)) return false;
            ++i;
            continue;
        }
        if (c == ',') {
            // The comma rule writes ", " over the comma and the blanks either side.
            if ((i > 0 && blank(i - 1)) || at(i + 1) != ' ') return false;
            ++i;
            continue;
        }
        if (c == ':') {
            // A single ":" becomes " : " with its blanks; a ":" beside another one is left alone.
            const bool single = at(i + 1) != ':' && (i == 0 || text[i - 1] != ':');
            if (single && i + 1 != label) {
                if (i == 0 || text[i - 1] != ' ' || at(i + 1) != ' ' || colonEnd == i - 1)
                    return false;
                colonEnd = i + 1;
            }
            ++i;
            continue;
        }
        if (c == '.') {
            // The member rule joins a word, blanks, ".", blanks and a word.
            if ((i > 0 && blank(i - 1)) || blank(i + 1)) return false;
            ++i;
            continue;
        }
        if (IsOperatorWordByte(c)) {
            // A run of the operators' word bytes; the ASCII words in it are \w words.
            std::size_t end = i;
            bool ascii = true; // then the run is one \w word
            for (; end < size && IsOperatorWordByte(text[end]); ++end)
                ascii = ascii && static_cast<unsigned char>(text[end]) < 0x80;
            const std::string_view run(text.data() + i, end - i);
            // Every word the rules below look for is two or three bytes long.
            const bool shortRun = run.size() == 2 || run.size() == 3;
            // «And», «Or», «Xor», «XOr», «As» as a whole word become " W " with their blanks.
            if (shortRun && IsOneOf(run, {"And", "Or", "Xor", "XOr", "As"})) {
                if (i == 0 || text[i - 1] != ' ' || at(end) != ' ' || operatorEnd == i - 1)
                    return false;
                operatorEnd = end;
            }
            // «If» and «Not» between \w boundaries take one space after them.
            if (ascii) {
                if (shortRun && IsOneOf(run, {"If", "Not"}) && at(end) != ' ') return false;
                i = end;
                continue;
            }
            for (std::size_t w = i; w < end;) {
                if (!IsWordByte(text[w])) {
                    ++w;
                    continue;
                }
                std::size_t wordEnd = w;
                while (wordEnd < end && IsWordByte(text[wordEnd])) ++wordEnd;
                const std::string_view word(text.data() + w, wordEnd - w);
                if (IsOneOf(word, {"If", "Not"}) && at(wordEnd) != ' ') return false;
                w = wordEnd;
            }
            i = end;
            continue;
        }
        ++i;
    }
    return true;
}

const char* SpacingRulePattern(std::size_t index) {
    return index < std::size(spacingRules) ? spacingRules[index].pattern : nullptr;
}

Text NormalisedSegment(const Text& segment, bool atCodeStart, bool trimEnd, bool endsAtCaret) {
    if (!SpacingRulesReady()) return segment;
    Text text = ApplyRule(BlankRunsRule, segment, endsAtCaret);
    text = SpaceParentheses(text, trimEnd);
    for (std::size_t i = BlankRunsRule + 1; i < std::size(spacingRules); ++i)
        text = i == ColonRule ? SpaceColons(text, atCodeStart, endsAtCaret)
                              : ApplyRule(i, text, endsAtCaret);
    if (atCodeStart) text = DropLeadingSpaces(text);
    if (trimEnd) text = DropTrailingSpaces(text);
    return text;
}

bool DiffersOnlyInBlanks(const Text& a, const Text& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        while (i < a.size() && IsSpaceOrTab(a[i])) ++i;
        while (j < b.size() && IsSpaceOrTab(b[j])) ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (a[i] != b[j]) return false;
        ++i;
        ++j;
    }
}

// The segment is the one FoundRange holds.
void NormaliseSpacing() {
    const LineContext& line = editorLayer.Line;
    const bool atCodeStart = format.SegmentStart == line.IndentPos;
    const bool trimEnd = line.CurrentLine != format.CaretLine && FoundRange().end == line.LineEnd;
    // On the caret line the pass ends its last segment at the caret.
    const bool endsAtCaret =
        line.CurrentLine == format.CaretLine && FoundRange().end == line.LineEnd;
    if (formatSwitches.LineShortcuts &&
        SegmentAlreadyNormal(format.SegmentText, atCodeStart, trimEnd, endsAtCaret)) {
        ++formatCounts.SegmentsSkipped;
        return;
    }
    const Text text = NormalisedSegment(format.SegmentText, atCodeStart, trimEnd, endsAtCaret);
    if (TextEquals(text, format.SegmentText)) return;
    // The rules only move blanks; should that ever not hold, the user's text is worth more.
    if (!DiffersOnlyInBlanks(text, format.SegmentText)) return;
    format.EditDelta = ReplaceRange(text, Ignore, Ignore);
}

} // namespace kavrel
