#include "search/regex_search.h"

#include <algorithm>
#include <array>
#include <string>

#include "editor/scintilla.h"
#include "search/regex_matcher.h"
#include "search/regex_program.h"
#include "search/utf8_positions.h"

namespace kavrel::host::search {

namespace {

// The library searches a handful of fixed patterns thousands of times per keystroke burst, so
// the last few compiled programs are kept by their text and options.
struct CachedProgram {
    std::string pattern;
    bool matchCase = false;
    bool posix = false;
    bool valid = false;
    RegexProgram program;
};

struct RegexSearchState {
    std::array<CachedProgram, 8> programs;
    std::size_t used = 0;
    std::size_t next = 0;
    RegexMatcher matcher;
};

RegexSearchState& State() {
    thread_local RegexSearchState state;
    return state;
}

const RegexProgram* CompiledPattern(std::string_view pattern, bool matchCase, bool posix) {
    RegexSearchState& state = State();
    for (std::size_t i = 0; i < state.used; ++i) {
        const CachedProgram& cached = state.programs[i];
        if (cached.pattern == pattern && cached.matchCase == matchCase && cached.posix == posix) {
            return cached.valid ? &cached.program : nullptr;
        }
    }
    const std::size_t index = state.next;
    state.next = (index + 1) % state.programs.size();
    state.used = std::max(state.used, index + 1);
    CachedProgram& slot = state.programs[index];
    slot.pattern.assign(pattern);
    slot.matchCase = matchCase;
    slot.posix = posix;
    slot.valid = CompileRegex(pattern, matchCase, posix, slot.program);
    return slot.valid ? &slot.program : nullptr;
}

FoundText Found(std::int64_t start, std::int64_t end, const RegexMatch& match,
                const unsigned char* subject) {
    FoundText found;
    found.start = start;
    found.end = end;
    for (int tag = 1; tag < 10; ++tag) {
        const std::int64_t from = match.tagStart[tag];
        const std::int64_t to = match.tagEnd[tag];
        if (from >= 0 && to > from) {
            found.tags[tag].assign(reinterpret_cast<const char*>(subject + from),
                                   static_cast<std::size_t>(to - from));
        }
    }
    return found;
}

} // namespace

FoundText FindRegex(const TextView& doc, DocumentBytes& bytes, std::int64_t min, std::int64_t max,
                    std::string_view pattern, int flags) {
    const RegexProgram* program = CompiledPattern(pattern, (flags & sci::SCFIND_MATCHCASE) != 0,
                                                  (flags & sci::SCFIND_POSIX) != 0);
    if (!program) return {};

    const bool forward = min <= max;
    std::int64_t startPos = MoveOutsideCharacter(bytes, min, true);
    const std::int64_t endPos = MoveOutsideCharacter(bytes, max, true);
    // The control decides on its anchors by the pattern's text, not by its compiled form.
    const bool anchoredAtStart = pattern.front() == '^';
    const bool anchoredAtEnd =
        pattern.back() == '$' && (pattern.size() < 2 || pattern[pattern.size() - 2] != '\\');

    std::int64_t firstLine = doc.LineFromPosition(startPos);
    const std::int64_t lastLine = doc.LineFromPosition(endPos);
    if (forward && startPos >= doc.LineEnd(firstLine) && firstLine < lastLine) {
        ++firstLine; // a start at a line's end begins on the next line
        startPos = doc.LineStart(firstLine);
    } else if (!forward && startPos <= doc.LineStart(firstLine) && firstLine > lastLine) {
        --firstLine;
        startPos = doc.LineEnd(firstLine);
    }

    RegexMatcher& matcher = State().matcher;
    matcher.BeginSearch(forward ? endPos - startPos : startPos - endPos);
    const std::int64_t step = forward ? 1 : -1;
    for (std::int64_t line = firstLine; line != lastLine + step && !matcher.Exhausted();
         line += step) {
        std::int64_t from = doc.LineStart(line);
        std::int64_t to = doc.LineEnd(line);
        // A "^" pattern cannot match on a line whose part in the range starts after the line's
        // start, nor a "$" pattern on one whose part ends before the line's end.
        const std::int64_t rangeFrom = forward ? startPos : endPos;
        const std::int64_t rangeTo = forward ? endPos : startPos;
        if (line == (forward ? firstLine : lastLine)) {
            if (rangeFrom != from && anchoredAtStart) continue;
            from = rangeFrom;
        }
        if (line == (forward ? lastLine : firstLine)) {
            if (rangeTo != to && anchoredAtEnd) continue;
            to = rangeTo;
        }
        to = std::max(to, from);

        const unsigned char* subject = bytes.Range(from, to);
        RegexMatch match;
        if (!matcher.Execute(*program, subject, 0, to - from, match)) continue;
        std::int64_t start = from + match.start;
        std::int64_t end = MoveOutsideCharacter(bytes, from + match.end, true);
        if (!forward && !anchoredAtStart) {
            // For the last match of the line the control restarts one byte after each match it
            // found, keeping those that end by min, and gives up after a thousand restarts.
            RegexMatch later;
            for (int restarts = 1000; restarts > 0 && end <= to; --restarts) {
                if (!matcher.Execute(*program, subject, start - from + 1, to - from, later)) break;
                if (from + later.end > min) break;
                start = from + later.start;
                end = from + later.end;
                match = later;
            }
        }
        return Found(start, end, match, subject);
    }
    return {};
}

} // namespace kavrel::host::search
