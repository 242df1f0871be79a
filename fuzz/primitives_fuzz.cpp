// The text and pattern operations against plain reference versions written from their definitions.
// ReplaceWithGroups is checked against the obvious loop that rebuilds the whole subject per match,
// and each spacing rule against the plain pattern it stands for.
#include <fuzzer/FuzzedDataProvider.h>
#include <pcre.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/patterns.h"
#include "editor/text.h"
#include "format/spacing.h"

using kavrel::Text;

namespace {

// Aborting makes the fuzzer keep the input as a failing case, and the message printed first tells
// which comparison failed.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "mismatch: %s\n", what);
        std::abort();
    }
}

// Positions are 1-based and 0 means not found. A start below 1 counts as 1, while a start past the
// end or an empty argument gives 0. For "abcabc", "bc" and start 3 the scan begins at index 2,
// matches at index 4 and returns 5.
std::int64_t RefFind(const Text& text, const Text& sought, std::int64_t start) {
    if (text.empty() || sought.empty()) return 0;
    if (start < 1) start = 1;
    if (start > static_cast<std::int64_t>(text.size())) return 0;
    // The sizes are added rather than subtracted, because text.size() - sought.size() would wrap
    // around when the sought text is the longer one.
    for (std::size_t i = static_cast<std::size_t>(start - 1); i + sought.size() <= text.size(); ++i)
        if (text.compare(i, sought.size(), sought) == 0) return static_cast<std::int64_t>(i + 1);
    return 0;
}

Text RefReplace(const Text& text, const Text& sought, const Text& replacement) {
    // An empty sought text would match everywhere without moving i, so the loop below would not
    // end.
    if (sought.empty()) return text;
    Text out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Near the end compare sees just the remaining characters, which are then too few to be
        // equal. The scan goes left to right without overlap and does not look again at inserted
        // text: "aaa" with "aa" replaced by "b" gives "ba".
        if (text.compare(i, sought.size(), sought) == 0) {
            out += replacement;
            i += sought.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Cuts as well as pads, using the first character of fill alone. "abc" with fill "xy" becomes
// "abcxx" at length 5 and "ab" at length 2. With an empty fill a short text stays short.
Text RefPad(const Text& text, std::int64_t length, const Text& fill) {
    if (length < 0) length = 0;
    const auto k = std::min<std::int64_t>(length, static_cast<std::int64_t>(text.size()));
    Text out = text.substr(0, static_cast<std::size_t>(k));
    if (!fill.empty()) out.append(static_cast<std::size_t>(length - k), fill[0]);
    return out;
}

Text RefTrimEnd(Text text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

Text RefTrimStart(const Text& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}

// The group-template rewrite, match by match on the subject as rewritten so far.
// A reference to a group the matcher cannot report (above 5, or one the pattern lacks) leaves the
// subject as it is.
Text RefReplaceWithGroups(pcre* re, Text subject, const Text& templ) {
    // The pattern's own group count is needed to tell a group that exists but took no part in the
    // match, which becomes empty text, from one that does not exist, which leaves the subject
    // unchanged.
    int groups = 0;
    pcre_fullinfo(re, nullptr, PCRE_INFO_CAPTURECOUNT, &groups);
    for (int i = 1; i <= 9; ++i)
        if (RefFind(templ, "\\" + std::to_string(i), 1) != 0 && i > std::min(groups, 5))
            return subject;
    int offset = 0;
    for (;;) {
        // The matcher is told of 18 entries, of which PCRE uses two thirds for offsets: the whole
        // match and groups 1 to 5. A result of 0 means there were more groups than fit and still
        // counts as a match, hence the test for below 0.
        int v[30] = {};
        if (pcre_exec(re, nullptr, subject.data(), static_cast<int>(subject.size()), offset, 0, v,
                      18) < 0)
            return subject;
        const int s = v[0], e = v[1];
        // References are looked up in the template but replaced in the text built so far, \0 first
        // and then 1 to 9. That order matters when inserted text itself contains something that
        // reads as a later reference.
        Text built = templ;
        if (RefFind(templ, "\\0", 1) != 0)
            built = RefReplace(built, "\\0", subject.substr(s, e - s));
        for (int i = 1; i <= 9; ++i) {
            const Text reference = "\\" + std::to_string(i);
            if (RefFind(templ, reference, 1) == 0) continue;
            Text group;
            // A group that took no part has offset -1 and is replaced by nothing, as group 2 of
            // (a)|(b) is when "a" matches.
            if (i <= 5 && v[2 * i] >= 0) group = subject.substr(v[2 * i], v[2 * i + 1] - v[2 * i]);
            built = RefReplace(built, reference, group);
        }
        // The search resumes just after the inserted text, so that text is not matched again,
        // though a lookbehind can see it. With " \1 " on "x  And y" the match is 1 to 7, the built
        // text has 5 characters, and the offset becomes 6, at the "y". The loop ends because a
        // non-empty match shortens what is left to search.
        offset = s + static_cast<int>(built.size());
        subject = subject.substr(0, s) + built + subject.substr(e);
    }
}

std::vector<Text> RefExtract(pcre* re, const Text& subject) {
    std::vector<Text> found;
    int offset = 0;
    while (offset <= static_cast<int>(subject.size())) {
        // Three entries hold the whole match alone. A pattern with groups then returns 0, which is
        // not taken as a failure.
        int v[3] = {};
        if (pcre_exec(re, nullptr, subject.data(), static_cast<int>(subject.size()), offset, 0, v,
                      3) < 0)
            break;
        found.push_back(subject.substr(v[0], v[1] - v[0]));
        // An empty match at the offset would be found again forever, so the search moves on by one
        // character in that case.
        offset = v[1] == offset ? offset + 1 : v[1];
    }
    return found;
}

// The subject stays untouched while the result grows in out, so lookarounds see the original text
// here, unlike in RefReplaceWithGroups. The offset has no guard for empty matches: a pattern
// passed in must consume something.
Text RefReplaceMatches(pcre* re, const Text& subject, const Text& replacement) {
    Text out;
    int offset = 0;
    for (;;) {
        int v[3] = {};
        if (pcre_exec(re, nullptr, subject.data(), static_cast<int>(subject.size()), offset, 0, v,
                      3) < 0)
            break;
        out += subject.substr(offset, v[0] - offset) + replacement;
        offset = v[1];
    }
    return out + subject.substr(offset);
}

// The patterns the system runs, none of which can match an empty text.
const char* const patterns[] = {
    "\\s{2,}(?![;\\s])",
    "\\s*\\(\\s*",
    "\\s*\\)\\s*(?![;\\s])|\\s*\\)",
    "\\s*,\\s*",
    "\\s*\\b(And|Or|Xor|As)\\b\\s*",
    "\\b(If|Not)\\b\\s*",
    "(\\w+)\\b\\s*\\.\\s*\\b(\\w+)\\b",
    "(\")[^\"]*|(;[^\\w\\s]*).*",
    "(?<![#*\\\\])\\b\\w{2,}\\b",
    "(a)|(b)",
};
// A reference is one digit long, so "\\12" is group 1 followed by a literal 2. "\\9" is above the
// reportable groups and exercises the path that returns the subject unchanged.
const char* const templates[] = {" \\1 ",  "\\1 ", "\\1.\\2", "\\1",   "[\\1]",
                                 "\\0\\0", "\\12", "\\2\\1",  "x\\9y", ""};

// The spacing rules as plainly written, with the replacement each is run with (a template for the
// last three), in the order the library runs them. The library writes them so that the matcher
// never starts inside a run; on any text they must rewrite as these do.
struct PlainRule {
    const char* pattern;
    const char* replacement;
    // Selects ReplaceWithGroups with replacement as a template, instead of ReplaceMatches with it
    // as literal text.
    bool withGroups;
};
// The index into this table is also passed to SpacingRulePattern, so an entry moved here would be
// compared with a different rule.
const PlainRule plainRules[] = {
    {"[ \\t]{2,}(?![; \\t])", " ", false},
    {"[ \\t]*(?<!:):[ \\t]+:$", "::", false},
    {"[ \\t]*,[ \\t]*", ", ", false},
    {"[ \\t]*(?<!:):(?!:)[ \\t]*", " : ", false},
    {"[ \\t]*\\b(And|Or|Xor|As)\\b[ \\t]*", " \\1 ", true},
    {"\\b(If|Not)\\b[ \\t]*", "\\1 ", true},
    {"(\\w+)\\b[ \\t]*\\.[ \\t]*\\b(\\w+)\\b", "\\1.\\2", true},
};

void CheckSpacingRule(std::size_t which, const Text& text) {
    const PlainRule& rule = plainRules[which];
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* reference = pcre_compile(rule.pattern, 0, &error, &errorOffset, nullptr);
    const char* used = kavrel::SpacingRulePattern(which);
    Check(reference != nullptr && used != nullptr, "spacing rule compile");
    // This handle is not released here. ReleaseAllPatterns does that at the end of the run, after
    // this function has been called.
    const kavrel::PatternHandle handle = kavrel::CompilePattern(used);
    Check(handle != 0, "spacing rule compile");
    Check(rule.withGroups ? kavrel::ReplaceWithGroups(handle, text, rule.replacement) ==
                                RefReplaceWithGroups(reference, text, rule.replacement)
                          : kavrel::ReplaceMatches(handle, text, rule.replacement) ==
                                RefReplaceMatches(reference, text, rule.replacement),
          "spacing rule against its plain pattern");
    pcre_free(reference);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The Consume calls below split the input in a fixed order, so adding or moving one changes
    // what saved inputs mean.
    FuzzedDataProvider data(bytes, size);
    auto text = data.ConsumeRandomLengthString(400);
    auto sought = data.ConsumeRandomLengthString(8);
    const auto replacement = data.ConsumeRandomLengthString(8);
    const auto number = data.ConsumeIntegral<std::int64_t>();
    // The range reaches below zero and beyond the longest text of 400, so the clamping on both
    // sides is exercised.
    const auto small = data.ConsumeIntegralInRange<std::int64_t>(-5, 500);
    std::erase(text, '\0');
    std::erase(sought, '\0');

    Check(kavrel::FindInText(text, sought, small) == RefFind(text, sought, small), "FindInText");
    Check(kavrel::ReplaceText(text, sought, replacement) == RefReplace(text, sought, replacement),
          "ReplaceText");
    const auto clamped = std::clamp<std::int64_t>(small, 0, static_cast<std::int64_t>(text.size()));
    Check(kavrel::LeftPart(text, small) == text.substr(0, clamped), "LeftPart");
    Check(kavrel::RightPart(text, small) == text.substr(text.size() - clamped), "RightPart");
    // The position is 1-based: at the text's size the last character remains, and one further
    // gives an empty text.
    Check(kavrel::TextFrom(text, small) == (small <= 1 ? text
                                            : small > static_cast<std::int64_t>(text.size())
                                                ? Text()
                                                : text.substr(static_cast<std::size_t>(small - 1))),
          "TextFrom");
    Check(kavrel::PadRight(text, small, sought) == RefPad(text, small, sought), "PadRight");
    Check(kavrel::DropTrailingSpaces(text) == RefTrimEnd(text), "DropTrailingSpaces");
    Check(kavrel::DropLeadingSpaces(text) == RefTrimStart(text), "DropLeadingSpaces");
    Check(kavrel::DecimalText(number) == std::to_string(number), "DecimalText");
    // The low byte alone decides: -1 gives the single byte 0xFF, while 256 has a low byte of 0 and
    // gives an empty text.
    Check(kavrel::CharText(number) ==
              ((number & 0xFF) == 0 ? Text() : Text(1, static_cast<char>(number & 0xFF))),
          "CharText");
    Check(kavrel::TextEquals(text, sought) == (text == sought), "TextEquals");
    const Text lower = kavrel::LowerText(text);
    Check(lower.size() == text.size(), "LowerText length");
    // Bytes outside A to Z are held to the length check alone.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') Check(lower[i] == text[i] + 32, "LowerText ASCII");

    const auto which = data.ConsumeIntegralInRange<std::size_t>(0, std::size(patterns) - 1);
    const Text templ =
        templates[data.ConsumeIntegralInRange<std::size_t>(0, std::size(templates) - 1)];
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* reference = pcre_compile(patterns[which], 0, &error, &errorOffset, nullptr);
    const kavrel::PatternHandle handle = kavrel::CompilePattern(patterns[which]);
    Check(reference != nullptr && handle != 0, "compile");

    Check(kavrel::ReplaceWithGroups(handle, text, templ) ==
              RefReplaceWithGroups(reference, text, templ),
          "ReplaceWithGroups");
    Check(kavrel::ReplaceMatches(handle, text, replacement) ==
              RefReplaceMatches(reference, text, replacement),
          "ReplaceMatches");
    // The marker shows whether a search without matches leaves the caller's vector alone.
    std::vector<Text> extracted{"kept"};
    const auto count = kavrel::ExtractMatches(handle, text, extracted);
    const auto expected = RefExtract(reference, text);
    Check(count == static_cast<std::int64_t>(expected.size()), "ExtractMatches count");
    if (count == 0) Check(extracted.size() == 1 && extracted[0] == "kept", "ExtractMatches kept");
    for (std::int64_t i = 0; i < count; ++i)
        Check(extracted[static_cast<std::size_t>(i)] == expected[static_cast<std::size_t>(i)],
              "ExtractMatches text");

    pcre_free(reference);
    CheckSpacingRule(data.ConsumeIntegralInRange<std::size_t>(0, std::size(plainRules) - 1), text);
    // Ends the life of the handles compiled in this run, so it has to follow the last use of them.
    kavrel::ReleaseAllPatterns();
    return 0;
}
