// The spacing normaliser: the rule chain over one code segment, and its write-back into the
// editor when it changed something.
#include "format/spacing.h"

#include <initializer_list>
#include <iterator>
#include <type_traits>

#include "editor/editor_layer.h"
#include "editor/patterns.h"
#include "format/format_state.h"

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
        if (IsPatternSpace(text[i]) && IsPatternSpace(text[i - 1])) return true;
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

// Most rules begin with a run of blanks of any length (the member rule: of word characters). Left
// alone, the matcher tries such a rule at every byte of a long run and reads the rest of the run
// each time: quadratic in the run. No match ever begins inside a run, since a try that failed at
// the run's first byte fails at each later one, and no search resumes inside a run (every rule
// takes all of a run it ends in). So each of these rules first refuses to begin between two blanks,
// «(?:(?<!\s)|(?!\s))», or right after a word character, «(?<!\w)»: the same results, linear cost.
//
// Run in this order, each on the text the previous one produced.
constexpr SpacingRule spacingRules[] = {
    // Runs of blanks become one space, except those that lead up to a trailing comment.
    {R"((?:(?<!\s)|(?!\s))\s{2,}(?![;\s]))", " ", RuleKind::Literal, HoldsBlankPair},
    {R"((?:(?<!\s)|(?!\s))\s*\(\s*)", "(", RuleKind::Literal,
     [](const Text& t) { return HoldsAny(t, {"("}); }},
    // A ")" keeps the blanks after it only when they lead up to a trailing comment.
    {R"((?:(?<!\s)|(?!\s))(?:\s*\)\s*(?![;\s])|\s*\)))", ")", RuleKind::Literal,
     [](const Text& t) { return HoldsAny(t, {")"}); }},
    // "::" is the module operator. A colon typed right after one that the single-colon rule below
    // has just spaced is the second half of it: take that spacing back. Only at the caret, so that
    // two separators the user wrote apart stay apart. It runs before every rule that puts a blank
    // in front of a colon («a, ::», «a And ::»), so that those blanks come back: the pair comes out
    // as a later pass over the line leaves it.
    {R"((?:(?<!\s)|(?!\s))\s*(?<!:):\s+:$)", "::", RuleKind::Literal,
     [](const Text& t) { return HoldsAny(t, {":"}); }, true},
    {R"((?:(?<!\s)|(?!\s))\s*,\s*)", ", ", RuleKind::Literal,
     [](const Text& t) { return HoldsAny(t, {","}); }},
    // A single colon separates statements; a colon next to another colon belongs to "::" and is
    // left alone, together with the blanks around the pair.
    {R"((?:(?<!\s)|(?!\s))\s*(?<!:):(?!:)\s*)", " : ", RuleKind::Literal,
     [](const Text& t) { return HoldsAny(t, {":"}); }},
    {R"((?:(?<!\s)|(?!\s))\s*\b(And|Or|Xor|As)\b\s*)", R"( \1 )", RuleKind::WithGroups,
     [](const Text& t) {
         return HoldsAny(t, {"And", "Or", "Xor", "As"});
     }},
    {R"(\b(If|Not)\b\s*)", R"(\1 )", RuleKind::WithGroups,
     [](const Text& t) {
         return HoldsAny(t, {"If", "Not"});
     }},
    {R"((?<!\w)(\w+)\b\s*\.\s*\b(\w+)\b)", R"(\1.\2)", RuleKind::WithGroups,
     [](const Text& t) { return HoldsAny(t, {"."}); }},
};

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

} // namespace

const char* SpacingRulePattern(std::size_t index) {
    return index < std::size(spacingRules) ? spacingRules[index].pattern : nullptr;
}

Text NormalisedSegment(const Text& segment, bool atCodeStart, bool trimEnd, bool endsAtCaret) {
    if (!SpacingRulesReady()) return segment;
    Text text = segment;
    for (std::size_t i = 0; i < std::size(spacingRules); ++i) {
        const SpacingRule& rule = spacingRules[i];
        if (!rule.mayMatch(text) || (rule.onlyAtCaret && !endsAtCaret)) continue;
        text = rule.kind == RuleKind::Literal
                   ? ReplaceMatches(format.SpacingRules[i], text, rule.replacement)
                   : ReplaceWithGroups(format.SpacingRules[i], text, rule.replacement);
    }
    if (atCodeStart) text = DropLeadingSpaces(text);
    if (trimEnd) text = DropTrailingSpaces(text);
    return text;
}

bool DiffersOnlyInBlanks(const Text& a, const Text& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        while (i < a.size() && IsPatternSpace(a[i])) ++i;
        while (j < b.size() && IsPatternSpace(b[j])) ++j;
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
    const Text text = NormalisedSegment(format.SegmentText, atCodeStart, trimEnd, endsAtCaret);
    if (TextEquals(text, format.SegmentText)) return;
    // The rules only move blanks; should that ever not hold, the user's text is worth more.
    if (!DiffersOnlyInBlanks(text, format.SegmentText)) return;
    format.EditDelta = ReplaceRange(text, Ignore, Ignore);
}

} // namespace kavrel
