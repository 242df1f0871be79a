#include "editor/patterns.h"

#include <pcre.h>

#include <algorithm>
#include <climits>

namespace kavrel {

PatternState patterns;

namespace {

constexpr int MatchVectorSize = 3; // the whole match only

const CompiledPattern* Lookup(PatternHandle handle) {
    const auto index = static_cast<std::uint32_t>(handle & 0xFFFFFFFFu);
    const auto generation = static_cast<std::uint32_t>(static_cast<std::uint64_t>(handle) >> 32);
    if (index == 0 || generation != patterns.generation || index > patterns.table.size())
        return nullptr;
    return &patterns.table[index - 1];
}

const pcre* CodeOf(const CompiledPattern* compiled) {
    return compiled ? static_cast<const pcre*>(compiled->code) : nullptr;
}

bool FitsMatcher(const Text& subject) {
    return subject.size() <= static_cast<std::size_t>(INT_MAX);
}

// How far before a start offset the matcher may look. PCRE records the longest single
// look-behind; nested ones can add up, and \b (or a \b at the start of a look-behind) needs one
// byte more, so allow one extra longest look-behind and byte per assertion the pattern might hold.
std::size_t ReachBefore(const Text& pattern, const pcre* code) {
    int longest = 0;
    if (pcre_fullinfo(code, nullptr, PCRE_INFO_MAXLOOKBEHIND, &longest) != 0) longest = 0;
    std::size_t assertions = 0;
    for (auto at = pattern.find("(?<"); at != Text::npos; at = pattern.find("(?<", at + 1))
        ++assertions;
    return (static_cast<std::size_t>(longest) + 1) * (assertions + 1) + 1;
}

// One match attempt. The JIT-compiled matcher finds what the interpreter finds; only the limits
// that guard against runaway backtracking are counted differently. Where the JIT matcher gives up
// on one of those, the interpreter decides, so a result never depends on whether the JIT is there.
int Execute(const CompiledPattern& compiled, const char* subject, int length, int offset,
            int options, int* vector, int vectorSize) {
    const auto* code = static_cast<const pcre*>(compiled.code);
    const auto* extra = static_cast<const pcre_extra*>(compiled.study);
    const int result = pcre_exec(code, extra, subject, length, offset, options, vector, vectorSize);
    if (!extra || !(extra->flags & PCRE_EXTRA_EXECUTABLE_JIT) ||
        (result != PCRE_ERROR_JIT_STACKLIMIT && result != PCRE_ERROR_MATCHLIMIT))
        return result;
    pcre_extra interpreted = *extra;
    interpreted.flags &= ~static_cast<unsigned long>(PCRE_EXTRA_EXECUTABLE_JIT);
    return pcre_exec(code, &interpreted, subject, length, offset, options, vector, vectorSize);
}

} // namespace

void ReleaseAllPatterns() {
    for (auto& compiled : patterns.table) {
        pcre_free_study(static_cast<pcre_extra*>(compiled.study));
        pcre_free(compiled.code);
    }
    patterns.table.clear();
    patterns.table.shrink_to_fit();
    ++patterns.generation;
}

namespace {

// A host that keeps the library loaded to its very end (kavrel-format keeps one engine per
// process) still gets the compiled patterns back when its static objects go: this one is destroyed
// before the table it empties. After an unload the table is empty already.
struct ReleasedAtExit {
    ReleasedAtExit() = default;
    ReleasedAtExit(const ReleasedAtExit&) = delete;
    ReleasedAtExit& operator=(const ReleasedAtExit&) = delete;
    ~ReleasedAtExit() { ReleaseAllPatterns(); }
};
const ReleasedAtExit releasedAtExit;

} // namespace

void ResetPatternState() {
    ReleaseAllPatterns();
    patterns.lastError.clear();
    patterns.CaptureVector.assign(CaptureVectorSize, 0);
}

PatternHandle CompilePattern(const Text& pattern) {
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* code = pcre_compile(pattern.c_str(), 0, &error, &errorOffset, nullptr);
    if (!code) {
        patterns.lastError = error ? error : "";
        return 0;
    }
    CompiledPattern compiled;
    compiled.code = code;
    if (pcre_fullinfo(code, nullptr, PCRE_INFO_CAPTURECOUNT, &compiled.groups) != 0)
        compiled.groups = 0;
    compiled.reach = ReachBefore(pattern, code);
    // Studying only speeds the matcher up (and JIT-compiles it where the library has the JIT); a
    // pattern that cannot be studied runs as compiled.
    const char* studyError = nullptr;
    compiled.study = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &studyError);
    try {
        patterns.table.push_back(compiled);
    } catch (...) {
        pcre_free_study(static_cast<pcre_extra*>(compiled.study));
        pcre_free(code);
        throw;
    }
    return (static_cast<PatternHandle>(patterns.generation) << 32) |
           static_cast<PatternHandle>(patterns.table.size());
}

Text ReplaceMatches(PatternHandle handle, const Text& subject, const Text& replacement) {
    const CompiledPattern* compiled = Lookup(handle);
    if (!CodeOf(compiled) || !FitsMatcher(subject)) return subject;
    const int length = static_cast<int>(subject.size());
    int vector[MatchVectorSize] = {};
    Text result;
    result.reserve(subject.size());
    int offset = 0;
    while (offset <= length && Execute(*compiled, subject.data(), length, offset,
                                       PCRE_NO_UTF8_CHECK, vector, MatchVectorSize) >= 0) {
        result.append(subject, offset, vector[0] - offset);
        result += replacement;
        offset = vector[1];
        // An empty match would be found again at once: step over one byte, keeping it.
        if (vector[1] == vector[0]) {
            if (offset < length) result += subject[offset];
            ++offset;
        }
    }
    if (offset < length) result.append(subject, offset, Text::npos);
    return result;
}

std::int64_t ExtractMatches(PatternHandle handle, const Text& subject, std::vector<Text>& matches) {
    const CompiledPattern* compiled = Lookup(handle);
    if (!CodeOf(compiled) || !FitsMatcher(subject)) return 0;
    const int length = static_cast<int>(subject.size());
    int vector[MatchVectorSize] = {};
    std::vector<Text> found;
    int offset = 0;
    while (offset <= length && Execute(*compiled, subject.data(), length, offset,
                                       PCRE_NO_UTF8_CHECK, vector, MatchVectorSize) >= 0) {
        found.emplace_back(subject, vector[0], vector[1] - vector[0]);
        offset = vector[1] == offset ? offset + 1 : vector[1];
    }
    const auto count = static_cast<std::int64_t>(found.size());
    // No match leaves the caller's array as it was.
    if (count > 0) matches = std::move(found);
    return count;
}

// Each search must see the subject as rewritten so far. The rewritten text before the resume
// offset is kept in `out`; everything from the offset on is still the original subject's tail.
// The matcher needs one contiguous subject, but it looks back only a bounded distance before the
// offset, so the last few rewritten bytes are copied just in front of the tail inside a padded
// copy of the original. Every byte is copied a bounded number of times: linear in the subject.
Text ReplaceWithGroups(PatternHandle handle, const Text& subject, const Text& templ) {
    const CompiledPattern* compiled = Lookup(handle);
    if (!CodeOf(compiled) || !FitsMatcher(subject)) return subject;

    // Which references the template holds never changes, so decide it once. A reference to a
    // group the matcher cannot report would have nothing to put in; leave the subject alone.
    const bool refersToMatch = FindInText(templ, "\\0") != 0;
    bool refersToGroup[10] = {};
    Text reference[10];
    const int reportable = std::min(compiled->groups, CapturedGroups);
    for (int group = 1; group <= 9; ++group) {
        reference[group] = Text(1, '\\');
        reference[group] += DecimalText(group);
        refersToGroup[group] = FindInText(templ, reference[group]) != 0;
        if (refersToGroup[group] && group > reportable) return subject;
    }
    if (patterns.CaptureVector.size() < static_cast<std::size_t>(CaptureVectorSize))
        patterns.CaptureVector.assign(CaptureVectorSize, 0);
    int* vector = patterns.CaptureVector.data();

    const std::size_t reach = compiled->reach;
    Text work(reach, '\0');
    work += subject;
    if (!FitsMatcher(work)) return subject;
    std::size_t tail = reach; // where the unchanged rest begins inside `work`
    Text out;
    out.reserve(subject.size());
    for (;;) {
        const std::size_t kept = std::min(out.size(), reach);
        std::copy(out.end() - static_cast<std::ptrdiff_t>(kept), out.end(),
                  work.begin() + static_cast<std::ptrdiff_t>(tail - kept));
        const char* window = work.data() + (tail - kept);
        const int windowLength = static_cast<int>(work.size() - (tail - kept));
        const int start = static_cast<int>(kept);
        // No match ends the rewrite; so does a failure of the matcher, keeping what was done.
        if (Execute(*compiled, window, windowLength, start, 0, vector, CaptureVectorHandedOver) < 0)
            break;
        const int matchStart = vector[0];
        const int matchEnd = vector[1];
        Text built = templ;
        if (refersToMatch)
            built = ReplaceText(built, "\\0", Text(window + matchStart, window + matchEnd));
        for (int group = 1; group <= 9; ++group) {
            if (!refersToGroup[group]) continue;
            const int from = vector[2 * group];
            const int to = vector[2 * group + 1];
            const Text groupText = from < 0 ? Text() : Text(window + from, window + to);
            built = ReplaceText(built, reference[group], groupText);
        }
        out.append(window + start, window + matchStart);
        out += built;
        tail += static_cast<std::size_t>(matchEnd - start);
        // An empty match would be found again behind its own insertion for ever: step over one
        // byte, keeping it.
        if (matchEnd == matchStart) {
            if (tail >= work.size()) break;
            out += work[tail++];
        }
    }
    out.append(work, tail, Text::npos);
    return out;
}

} // namespace kavrel
