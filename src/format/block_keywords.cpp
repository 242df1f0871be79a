#include "format/block_keywords.h"

#include <string_view>

#include "editor/editor_layer.h"
#include "format/format_state.h"
#include "format/keywords.h"
#include "format/literals.h"

namespace kavrel {

namespace {

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

bool IsInlineCodeText(const Text& line) {
    std::size_t i = 0;
    while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
    return i < line.size() && line[i] == '!';
}

// One pass over the line: literals are reduced to their quotes and the comment is dropped, and the
// words of what is left are counted as they go by. A word is a run of two or more word
// characters, not directly after "#" (a compiler constant), "*" (a pointer name) or a backslash (a
// structure field such as «node\Next»).
// The line becomes its stripped form.
KeywordSteps CountKeywordSteps(Text& line, std::int64_t wordsBefore) {
    KeywordSteps steps;
    // The code of a "!" line goes to the assembler or the C compiler as it stands: its words are
    // not PureBasic's.
    if (IsInlineCodeText(line)) return steps;

    Text stripped;
    stripped.reserve(line.size());
    auto countWord = [&](std::size_t start, std::size_t end) {
        const char before = start == 0 ? '\0' : stripped[start - 1];
        if (end - start < 2 || before == '#' || before == '*' || before == '\\') return;
        ++steps.words;
        const KeywordProperties* deltas =
            FindKeyword(std::string_view(stripped.data() + start, end - start), true);
        if (!deltas) return;
        // Only the line's first word moves the line itself; a keyword further on moves only the
        // lines after it («If a : EndIf» leaves the next line where this one is).
        if (wordsBefore + steps.words == 1) {
            steps.before += deltas->before;
            steps.after += deltas->after;
        } else {
            steps.after += deltas->before + deltas->after;
        }
    };

    std::size_t wordStart = 0;
    bool inWord = false;
    const std::size_t size = line.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = line[i];
        if (IsWordByte(c)) {
            if (!inWord) wordStart = stripped.size();
            inWord = true;
            stripped += c;
            continue;
        }
        if (inWord) countWord(wordStart, stripped.size());
        inWord = false;
        if (c == ';') { // the comment runs to the end of the line
            steps.code.hasComment = true;
            break;
        }
        stripped += c;
        if (c != '"' && c != '\'') continue;
        // A literal keeps only its quotes; one left open runs to the end of the line.
        const std::size_t close = LiteralClose(line, i);
        if (close == Text::npos) {
            steps.code.endsInLiteral = true;
            break;
        }
        stripped += c;
        i = close;
    }
    if (inWord) countWord(wordStart, stripped.size());
    line = std::move(stripped);
    return steps;
}

void CountBlockKeywords() {
    format.LineCodeScratch.assign(format.LineText);
    KeywordSteps steps = CountKeywordSteps(format.LineCodeScratch, format.WordCount);
    format.LineTextCode = steps.code;
    format.WordCount += steps.words;
    editorLayer.Line.LineBefore += steps.before;
    editorLayer.Line.LineAfter += steps.after;
}

std::int64_t IndentAfterOf(const Text& word) {
    const KeywordProperties* keyword = FindKeyword(word);
    return keyword ? keyword->after : 0;
}

} // namespace kavrel
