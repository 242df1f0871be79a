#include "format/block_keywords.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "editor/editor_layer.h"
#include "format/format_state.h"
#include "format/keywords.h"
#include "format/literals.h"

namespace kavrel {

namespace {

// What the walk below does at a byte: the rest of a line is mostly words and blanks, and one look
// into this table tells it.
enum ByteKind : unsigned char { OtherByte, WordByte, CommentByte, QuoteByte };
constexpr std::array<ByteKind, 256> ByteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            kinds[c] = WordByte;
    }
    kinds[';'] = CommentByte;
    kinds['"'] = QuoteByte;
    kinds['\''] = QuoteByte;
    return kinds;
}();

ByteKind KindOf(char c) {
    return ByteKinds[static_cast<unsigned char>(c)];
}

// One pass over the line: literals are reduced to their quotes and the comment is dropped, and the
// words of what is left are counted as they go by. A word is a run of two or more word
// characters, not directly after "#" (a compiler constant), "*" (a pointer name) or a backslash (a
// structure field such as «node\Next»); the character before a word is the same in the line and
// in its stripped form, which keeps every character outside the literals and their quotes.
// `keep` gets the stripped form in pieces, in order.
template <typename Keep>
KeywordSteps WalkKeywords(std::string_view line, std::int64_t wordsBefore, Keep&& keep) {
    KeywordSteps steps;
    // FindKeyword's own first test, made here where the word is found: most words are no block
    // keyword, and the filter answers that for them without the call.
    PrepareKeywords();
    const std::uint64_t* filter =
        format.KeywordFilterOff ? nullptr : format.BlockKeywordLengthsByLetter;
    auto countWord = [&](std::size_t start, std::size_t end) {
        const char before = start == 0 ? '\0' : line[start - 1];
        if (end - start < 2 || before == '#' || before == '*' || before == '\\') return;
        ++steps.words;
        const std::string_view word = line.substr(start, end - start);
        if (filter && !PassesKeywordFilter(filter, word)) return;
        const KeywordProperties* deltas = FindKeyword(word, true);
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

    const std::size_t size = line.size();
    std::size_t kept = 0; // the line up to here is handed to keep
    std::size_t i = 0;
    while (i < size) {
        const ByteKind kind = KindOf(line[i]);
        if (kind == WordByte) {
            std::size_t end = i + 1;
            while (end < size && KindOf(line[end]) == WordByte) ++end;
            countWord(i, end);
            i = end;
            continue;
        }
        if (kind == CommentByte) { // the comment runs to the end of the line
            steps.code.hasComment = true;
            keep(line.substr(kept, i - kept));
            return steps;
        }
        ++i;
        if (kind != QuoteByte) continue;
        // A literal keeps only its quotes; one left open runs to the end of the line.
        const std::size_t close = LiteralClose(line, i - 1);
        keep(line.substr(kept, i - kept));
        if (close == std::string_view::npos) {
            steps.code.endsInLiteral = true;
            return steps;
        }
        keep(line.substr(close, 1));
        i = kept = close + 1;
    }
    keep(line.substr(kept));
    return steps;
}

} // namespace

bool IsInlineCodeText(const Text& line) {
    std::size_t i = 0;
    while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
    return i < line.size() && line[i] == '!';
}

// The line becomes its stripped form.
KeywordSteps CountKeywordSteps(Text& line, std::int64_t wordsBefore) {
    // The code of a "!" line goes to the assembler or the C compiler as it stands: its words are
    // not PureBasic's.
    if (IsInlineCodeText(line)) return {};
    Text stripped;
    stripped.reserve(line.size());
    KeywordSteps steps =
        WalkKeywords(line, wordsBefore, [&](std::string_view piece) { stripped += piece; });
    line = std::move(stripped);
    return steps;
}

KeywordSteps CountKeywordStepsOf(std::string_view line, std::int64_t wordsBefore) {
    std::size_t i = 0;
    while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
    if (i < line.size() && line[i] == '!') return {};
    return WalkKeywords(line, wordsBefore, [](std::string_view) {});
}

void CountBlockKeywords() {
    // Nothing reads the line's stripped form: the steps and the code are counted in place.
    const KeywordSteps steps = CountKeywordStepsOf(format.LineText, format.WordCount);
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
