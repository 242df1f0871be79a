#include <cstdint>
#include <iterator>
#include <string_view>

#include "editor/editor_layer.h"
#include "format/format_state.h"
#include "format/keywords.h"
#include "format/literals.h"
#include "format/region_markers.h"

namespace kavrel {

namespace {

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsWordCharacter(unsigned char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

LastCodeByte FindLastCodeByte(std::int64_t line, std::int64_t lineStart) {
    LastCodeByte last;
    const std::int64_t start =
        lineStart == Ignore ? AskEditor(sci::SCI_POSITIONFROMLINE, line) : lineStart;
    last.lineEnd = AskEditor(sci::SCI_GETLINEENDPOSITION, line);
    std::int64_t p = last.lineEnd;
    DocumentBytes bytes = DocumentBytesOf(start, p);
    while (p > start && IsPatternSpace(static_cast<char>(ByteAt(bytes, p - 1)))) --p;
    if (p <= start) return last;
    last.pos = p - 1;
    last.byte = ByteAt(bytes, p - 1);
    return last;
}

namespace {

// FindLastCodeByte of the viewed line, from its bytes.
LastCodeByte LastCodeByteOf(const LineView& view) {
    LastCodeByte last;
    last.lineEnd = view.end;
    Position p = view.end;
    const auto byte = [&](Position pos) {
        return static_cast<unsigned char>(view.bytes.bytes[pos - view.bytes.start]);
    };
    while (p > view.start && IsPatternSpace(static_cast<char>(byte(p - 1)))) --p;
    if (p <= view.start) return last;
    last.pos = p - 1;
    last.byte = byte(p - 1);
    return last;
}

// The ends of a continued line, tried in this order (the editor's searches ignore case): a
// ",", "+" or "|", then the word operators.
constexpr const char* ContinuationMarkers[] = {R"([+,|]\s*$)", R"(\<(and)\>\s*$)",
                                               R"(\<(x?or)\>\s*$)"};
constexpr std::size_t FirstWordMarker = 1;

// Each of those needs the line's last byte that is not a blank to be one of these; on most lines
// it is not, and one or two reads spare the searches.
bool MayEndAMarker(const LastCodeByte& last) {
    if (last.pos < 0) return false;
    switch (last.byte) {
        case ',':
        case '+':
        case '|':
        case 'd':
        case 'D':
        case 'r':
        case 'R': return true;
        default: return false;
    }
}

} // namespace

bool MayEndInContinuationMarker(std::int64_t line, std::int64_t lineStart) {
    return MayEndAMarker(FindLastCodeByte(line, lineStart));
}

// A "!" line is inline assembler or C: what ends it continues no PureBasic statement.
bool IsInlineCodeLine(std::int64_t line) {
    return EditorByteAt(AskEditor(sci::SCI_GETLINEINDENTPOSITION, line)) == '!';
}

// A "!" line's code is no PureBasic: what ends it continues nothing. The walk reads the raw line,
// so a comment that ends in a marker counts too.
bool EndsInContinuationMarker(Line line) {
    if (!MayEndInContinuationMarker(line) || IsInlineCodeLine(line)) return false;
    for (const char* marker : ContinuationMarkers)
        if (FindPattern(marker, line, Ignore)) return true;
    return false;
}

namespace {

// The editor's word characters, as its searches' \w, \< and \> take them (SCI_GETWORDCHARS),
// asked once per reformat (no edit of a reformat changes them); `known` is false when it answers
// none.
const WordBytes& AskWordBytes() {
    WordBytes& bytes = format.EditorWordBytes;
    if (format.WordBytesAsked) return bytes;
    format.WordBytesAsked = true;
    bytes = WordBytes{};
    char chars[257] = {};
    const LRESULT count = SendEditor(sci::SCI_GETWORDCHARS, 0, reinterpret_cast<LPARAM>(chars));
    if (count <= 0 || count > 256) return bytes;
    for (LRESULT i = 0; i < count; ++i) bytes.word[static_cast<unsigned char>(chars[i])] = true;
    bytes.known = true;
    return bytes;
}

// Whether the word searches below can be told from a line's bytes: the operators' letters are
// word characters in both cases (the editor's search then takes them without regard to case), and
// no blank and no NUL is one (so «\s» and «\w» never meet, and what follows the searched line,
// read as NUL, ends a word).
bool SearchesReadAsBytes(const WordBytes& w) {
    if (!w.known || w.word[0]) return false;
    for (const char c : std::string_view(" \t\n\r\f\v"))
        if (w.word[static_cast<unsigned char>(c)]) return false;
    for (const char c : std::string_view("andxorANDXOR"))
        if (!w.word[static_cast<unsigned char>(c)]) return false;
    return true;
}

unsigned char ViewByte(const LineView& view, Position pos) {
    return static_cast<unsigned char>(view.bytes.bytes[pos - view.bytes.start]);
}

char ViewChar(const LineView& view, Position pos) {
    return view.bytes.bytes[pos - view.bytes.start];
}

// «\<(and)\>\s*$», then «\<(x?or)\>\s*$», over the viewed line, told from its bytes where
// SearchesReadAsBytes holds: blanks alone follow the last byte that is no blank, so a match ends
// its word there, and starts where that word would start ("xor" before "or", the leftmost). The
// word after a word character is none; the one at the line's start is. True with the tag's start.
bool WordOperatorOf(const LineView& view, const LastCodeByte& last, const WordBytes& w,
                    Position& tagStart) {
    const Position end = last.pos + 1;
    for (const std::string_view word : {"and", "or"}) {
        Position start = end - static_cast<Position>(word.size());
        if (start < view.start) continue;
        bool spelt = true;
        for (std::size_t i = 0; i < word.size() && spelt; ++i)
            spelt = AsciiLower(ViewChar(view, start + static_cast<Position>(i))) == word[i];
        if (!spelt) continue;
        // The engine repeats a "?" over a letter of either case as it repeats a "*": «x?or» takes
        // every "x" or "X" before the "or" («xXor» is found whole, as "xxor").
        if (word == "or")
            while (start > view.start && AsciiLower(ViewChar(view, start - 1)) == 'x') --start;
        if (start > view.start && w.word[ViewByte(view, start - 1)]) continue;
        tagStart = start;
        return true;
    }
    return false;
}

// The operator that continues the loaded line, lower-cased, or an empty text when the line is not
// continued. `code`: the line's comment and literals, read from its text by the pass. Leaves
// FoundRange and TextIntact as the editor's searches for the operator would.
Text ContinuationOperator(std::int64_t line, std::int64_t lineStart, const LineCode& code) {
    const LineView* view = LoadedView();
    if (view && view->line != line) view = nullptr;
    const LastCodeByte last = view ? LastCodeByteOf(*view) : FindLastCodeByte(line, lineStart);
    if (!MayEndAMarker(last)) return Text();
    if (view) {
        const Position indent = ViewIndentPosition(*view);
        if (indent < view->end && view->bytes.bytes[indent - view->bytes.start] == '!')
            return Text();
    } else if (IsInlineCodeLine(line)) {
        return Text();
    }
    // A line with a comment is never continued, and the end of a literal left open is no code; a
    // ";" inside a literal opens no comment.
    if (code.hasComment || code.endsInLiteral) return Text();
    // "([,+|])\s*$" over the line: "\s" is every blank the walk above stepped over and "$" the
    // line's end, the range's ends lie on whole characters, so the one match starts at the last
    // byte that is no blank, and it is there exactly when that byte is one of the three.
    if (last.byte == ',' || last.byte == '+' || last.byte == '|') {
        SetFoundRange(last.pos, last.lineEnd);
        editorLayer.TextIntact = true; // the tag, one ASCII byte, reads back whole
        return Text(1, static_cast<char>(last.byte));
    }
    // The word operators depend on what the editor counts as a word character: its searches tell,
    // or its word characters do.
    if (view) {
        const WordBytes& w = AskWordBytes();
        if (SearchesReadAsBytes(w)) {
            Position tagStart = 0;
            if (!WordOperatorOf(*view, last, w, tagStart)) return Text();
            SetFoundRange(tagStart, last.lineEnd);
            editorLayer.TextIntact = true; // the tag, ASCII letters, reads back whole
            Text op;
            for (Position p = tagStart; p <= last.pos; ++p) op += AsciiLower(ViewChar(*view, p));
            return op;
        }
    }
    for (std::size_t i = FirstWordMarker; i < std::size(ContinuationMarkers); ++i)
        if (FindPattern(ContinuationMarkers[i], line, Ignore)) return LowerText(GetTagText());
    return Text();
}

// The position of the last letter of the line's first word when that word opens a block (a
// continued «If», «While», «Case» ... condition aligns after it), else −1.
std::int64_t KeywordEnd(std::int64_t line) {
    // «^\s*(\w+)» over the line, told from the viewed bytes where SearchesReadAsBytes holds and
    // the word is ASCII up to the byte after it (the editor would move a match's end out of a
    // character of several bytes, and reads other bytes of a tag otherwise).
    const LineView* view = LoadedView();
    if (view && view->line == line) {
        const WordBytes& w = AskWordBytes();
        if (SearchesReadAsBytes(w)) {
            Position start = view->start;
            while (start < view->end && IsPatternSpace(static_cast<char>(ViewByte(*view, start))))
                ++start;
            Position end = start;
            bool ascii = true;
            for (; end < view->end && w.word[ViewByte(*view, end)]; ++end)
                ascii = ascii && ViewByte(*view, end) < 0x80;
            if (end == start) return -1;
            if (ascii && (end == view->end || ViewByte(*view, end) < 0x80)) {
                SetFoundRange(view->start, end);
                editorLayer.TextIntact = true;
                Text word;
                for (Position p = start; p < end; ++p) word += AsciiLower(ViewChar(*view, p));
                return IndentAfterOf(word) <= 0 ? -1 : end - 1;
            }
        }
    }
    if (!FindPattern(R"(^\s*(\w+))", line, Ignore)) return -1;
    std::int64_t matchEnd = FoundRange().end;
    if (IndentAfterOf(LowerText(GetTagText())) <= 0) return -1;
    return matchEnd - 1;
}

// When the word that ends at p starts a continued list («Protected», «Case», «Define.s»): the
// last byte of the keyword or of its type suffix. Otherwise −1, and `wordStart` is where the word
// starts, so that the scan goes on before it. A word after "\", ".", "#" or "*" is a field, a
// constant or a pointer, never a keyword.
std::int64_t ListKeywordEnd(DocumentBytes& bytes, std::int64_t p, std::int64_t indentPos,
                            std::int64_t lineEnd, std::int64_t& wordStart) {
    wordStart = p;
    while (wordStart > indentPos && IsWordCharacter(ByteAt(bytes, wordStart - 1))) --wordStart;
    if (p + 1 < lineEnd && IsWordCharacter(ByteAt(bytes, p + 1))) return -1;
    if (wordStart > indentPos) {
        const unsigned char before = ByteAt(bytes, wordStart - 1);
        if (before == '\\' || before == '.' || before == '#' || before == '*') return -1;
    }
    // The word where the view holds it, read in place; copied byte by byte otherwise.
    Text copy;
    std::string_view word;
    if (bytes.bytes && wordStart >= bytes.start && p < bytes.end) {
        word = std::string_view(bytes.bytes + (wordStart - bytes.start),
                                static_cast<std::size_t>(p + 1 - wordStart));
    } else {
        for (std::int64_t q = wordStart; q <= p; ++q)
            copy.push_back(static_cast<char>(ByteAt(bytes, q)));
        word = copy;
    }
    const KeywordProperties* keyword = FindKeyword(word);
    if (keyword == nullptr || !keyword->startsContinuedList) return -1;
    std::int64_t end = p;
    if (end + 1 < lineEnd && ByteAt(bytes, end + 1) == '.') {
        ++end;
        while (end + 1 < lineEnd && IsWordCharacter(ByteAt(bytes, end + 1))) ++end;
    }
    return end;
}

// The quote that opens the string whose closing quote the backward scan stands on, given the
// nearest quote before it. In a string opened by ~" a quote after an odd run of backslashes is part
// of the text, so the opening quote is the first one further left that is not escaped so, with a
// "~" in front of it. Any other string holds no quote, and the nearest one opens it.
// `plainDownTo`: where an earlier walk of the same scan found no "~" (−1 before any); a walk from
// a quote above it would end there again, so it is not repeated, and each byte is read a bounded
// number of times.
std::int64_t OpeningQuote(DocumentBytes& bytes, std::int64_t nearest, std::int64_t indentPos,
                          std::int64_t& plainDownTo) {
    if (nearest > plainDownTo && plainDownTo >= 0) return nearest;
    std::int64_t q = nearest;
    while (q > indentPos && ByteAt(bytes, q) == '"' &&
           FollowsOddBackslashRun(bytes, q, indentPos)) {
        do --q;
        while (q > indentPos && ByteAt(bytes, q) != '"');
    }
    if (q == nearest) return nearest;
    if (q > indentPos && ByteAt(bytes, q) == '"' && ByteAt(bytes, q - 1) == '~') return q;
    plainDownTo = q;
    return nearest;
}

// The editor's search for «.\s*» over [p, end): the byte at p and the blanks after it. Told from
// the bytes, with the line shortcuts, where the search provably finds the same: p's byte is the
// first of the match, the range stays on one line (no line end among the blanks), and neither end
// of the match stands where the editor would move it (inside a multi-byte character, between CR
// and LF). FoundRange holds the match.
bool FindAlignPoint(DocumentBytes& bytes, std::int64_t p, std::int64_t end) {
    if (formatSwitches.LineShortcuts && p >= 0 && p < end && end <= INT32_MAX) {
        const auto standsStill = [&](std::int64_t pos) {
            const unsigned char before = pos > 0 ? ByteAt(bytes, pos - 1) : 0;
            const unsigned char here = ByteAt(bytes, pos);
            return before < 0x80 && here < 0x80 && !(before == '\r' && here == '\n');
        };
        std::int64_t q = p + 1;
        bool oneLine = true;
        for (; q < end; ++q) {
            const char c = static_cast<char>(ByteAt(bytes, q));
            if (c == '\r' || c == '\n') oneLine = false;
            if (!oneLine || !IsPatternSpace(c)) break;
        }
        const char first = static_cast<char>(ByteAt(bytes, p));
        if (oneLine && first != '\r' && first != '\n' && standsStill(p) && standsStill(q)) {
            SetFoundRange(p, q);
            return true;
        }
    }
    return FindPattern(R"(.\s*)", p, end);
}

} // namespace

void ComputeContinuation() {
    const LineContext& ctx = editorLayer.Line;
    // The alignment found on the line above applies to this line.
    format.AlignActive = format.PendingAlign != 0;
    format.AlignColumn = format.AlignActive ? format.PendingAlign : 0;

    const Text op = ctx.CurrentLine < 0
                        ? Text()
                        : ContinuationOperator(ctx.CurrentLine, ctx.LineStart, format.LineTextCode);
    if (op.empty()) {
        format.PendingAlign = 0;
        return;
    }
    const bool comma = FindInText(op, ",") > 0;
    const bool logical = FindInText(op, "or") > 0 || FindInText(op, "and") > 0;
    const std::int64_t keywordEnd = logical ? KeywordEnd(ctx.CurrentLine) : -1;

    // Scan from the end towards the indentation: the first alignment point from the right wins.
    // A line that offers none passes on the alignment it received, so a chain keeps its column.
    std::int64_t depth = 0;
    bool alignHere = false;
    std::int64_t plainDownTo = -1;
    std::int64_t listKeywordEnd = -1; // the nearest list keyword's end at the outer level
    // The scan edits nothing: the line's bytes are read in place (the search that ends it comes
    // after the last read).
    DocumentBytes bytes = formatSwitches.LineShortcuts
                              ? BytesFor(ctx.IndentPos, ctx.LineEnd + 1)
                              : DocumentBytesOf(ctx.IndentPos, ctx.LineEnd + 1);
    for (std::int64_t p = ctx.LineEnd; p >= ctx.IndentPos; --p) {
        const unsigned char c = ByteAt(bytes, p);
        if (c == '"' || c == '\'') {
            // Nothing inside a string or character constant counts.
            do --p;
            while (p > ctx.IndentPos && ByteAt(bytes, p) != c);
            if (c == '"') p = OpeningQuote(bytes, p, ctx.IndentPos, plainDownTo);
        } else if (c == '(') {
            ++depth;
            alignHere = depth > 0; // still open at the end of the line
        } else if (c == ')') {
            --depth;
        } else if (comma && depth == 0 && IsWordCharacter(c)) {
            // A list without a bracket aligns after the statement keyword that starts it; a
            // bracket still open further left holds the list, and wins.
            std::int64_t wordStart = p;
            const std::int64_t end =
                ListKeywordEnd(bytes, p, ctx.IndentPos, ctx.LineEnd, wordStart);
            if (listKeywordEnd < 0) listKeywordEnd = end;
            p = wordStart;
        } else if (!comma && depth == 0) {
            if (c == ':')
                alignHere = true;
            else if (c == '=' || c == ',')
                alignHere = !logical;
            else if (IsAsciiLetter(c))
                alignHere = logical && p == keywordEnd;
        }
        // The point is the first non-blank after the character, or right after it at the end. A
        // quote skip may have run past the indentation: the line above is not searched.
        if (alignHere && p >= ctx.IndentPos && FindAlignPoint(bytes, p, ctx.LineEnd)) {
            format.AlignPointOffset = FoundRange().end - ctx.IndentPos;
            format.AlignFromThisLine = true;
            return;
        }
    }
    if (listKeywordEnd >= 0 && FindAlignPoint(bytes, listKeywordEnd, ctx.LineEnd)) {
        format.AlignPointOffset = FoundRange().end - ctx.IndentPos;
        format.AlignFromThisLine = true;
    }
}

} // namespace kavrel
