#include "format/block_keywords.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "editor/editor_layer.h"
#include "format/format_state.h"
#include "format/literals.h"

namespace kavrel {

namespace {

// The table is laid out as flat data: "[INDENT]", the group's before- and after-delta as two
// signed 64-bit little-endian integers, the group's keywords as zero-terminated texts, the next
// "[INDENT]" ..., and "[END]". It is built at compile time from the groups below.
constexpr std::string_view OpensBlock[] = {"If",
                                           "CompilerIf",
                                           "For",
                                           "ForEach",
                                           "While",
                                           "Repeat",
                                           "Procedure",
                                           "ProcedureC",
                                           "ProcedureCDLL",
                                           "ProcedureDLL",
                                           "Macro",
                                           "With",
                                           "Import",
                                           "ImportC",
                                           "DataSection",
                                           "Structure",
                                           "StructureUnion",
                                           "Interface",
                                           "Enumeration",
                                           "DeclareModule",
                                           "Module",
                                           "EnumerationBinary"};
constexpr std::string_view ClosesBlock[] = {"EndIf",
                                            "CompilerEndIf",
                                            "Next",
                                            "Wend",
                                            "Until",
                                            "ForEver",
                                            "EndProcedure",
                                            "EndMacro",
                                            "EndWith",
                                            "EndImport",
                                            "EndDataSection",
                                            "EndStructure",
                                            "EndStructureUnion",
                                            "EndInterface",
                                            "EndEnumeration",
                                            "EndDeclareModule",
                                            "EndModule"};
constexpr std::string_view SplitsBlock[] = {"Else", "ElseIf",  "CompilerElse", "CompilerElseIf",
                                            "Case", "Default", "CompilerCase", "CompilerDefault"};
constexpr std::string_view OpensSelect[] = {"Select", "CompilerSelect"};
constexpr std::string_view ClosesSelect[] = {"EndSelect", "CompilerEndSelect"};

struct KeywordGroup {
    std::int64_t before;
    std::int64_t after;
    std::span<const std::string_view> keywords;
};

// "Select" opens two steps and "EndSelect" closes two, so that a "Case" line stands one step
// inside its "Select" and the lines under it two.
constexpr KeywordGroup Groups[] = {{0, +1, OpensBlock},
                                   {-1, 0, ClosesBlock},
                                   {-1, +1, SplitsBlock},
                                   {0, +2, OpensSelect},
                                   {-2, 0, ClosesSelect}};

constexpr std::string_view GroupMarker = "[INDENT]";
constexpr std::string_view EndMarker = "[END]";
constexpr std::size_t DeltaBytes = 8;

constexpr std::size_t TableSize() {
    std::size_t size = 0;
    for (const KeywordGroup& group : Groups) {
        size += GroupMarker.size() + 1 + 2 * DeltaBytes;
        for (std::string_view keyword : group.keywords) size += keyword.size() + 1;
    }
    return size + EndMarker.size() + 1;
}

using TableBytes = std::array<char, TableSize()>;

constexpr void PutText(TableBytes& table, std::size_t& pos, std::string_view text) {
    for (char c : text) table[pos++] = c;
    table[pos++] = '\0';
}

constexpr void PutDelta(TableBytes& table, std::size_t& pos, std::int64_t delta) {
    auto bits = static_cast<std::uint64_t>(delta);
    for (std::size_t i = 0; i < DeltaBytes; ++i) {
        table[pos++] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
}

constexpr TableBytes BuildTable() {
    TableBytes table{};
    std::size_t pos = 0;
    for (const KeywordGroup& group : Groups) {
        PutText(table, pos, GroupMarker);
        PutDelta(table, pos, group.before);
        PutDelta(table, pos, group.after);
        for (std::string_view keyword : group.keywords) PutText(table, pos, keyword);
    }
    PutText(table, pos, EndMarker);
    return table;
}

constexpr TableBytes BlockKeywordTable = BuildTable();

Text TakeTableText() {
    std::size_t& pos = format.KeywordTableReadPos;
    Text text;
    while (pos < BlockKeywordTable.size() && BlockKeywordTable[pos] != '\0')
        text += BlockKeywordTable[pos++];
    ++pos;
    return text;
}

std::int64_t TakeTableDelta() {
    std::size_t& pos = format.KeywordTableReadPos;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < DeltaBytes && pos + i < BlockKeywordTable.size(); ++i)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(BlockKeywordTable[pos + i]))
                << (8 * i);
    pos += DeltaBytes;
    return static_cast<std::int64_t>(bits);
}

// Reads and writes: KeywordTableReadPos. Writes: Keywords, LongestKeyword.
void ReadBlockKeywordTable() {
    std::int64_t before = 0;
    std::int64_t after = 0;
    while (format.KeywordTableReadPos < BlockKeywordTable.size()) {
        Text item = TakeTableText();
        if (item == EndMarker) break;
        if (item == GroupMarker) {
            before = TakeTableDelta();
            after = TakeTableDelta();
            continue;
        }
        Text key = LowerText(item);
        format.Keywords[key] = KeywordDeltas{before, after};
        format.LongestKeyword = std::max(format.LongestKeyword, key.size());
        // Every keyword begins with a letter and is shorter than 64 bytes; one that did not would
        // only be looked up always.
        if (!key.empty() && key[0] >= 'a' && key[0] <= 'z' && key.size() < 64)
            format.KeywordLengthsByLetter[key[0] - 'a'] |= std::uint64_t{1} << key.size();
        else
            format.KeywordFilterOff = true;
    }
}

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The deltas of one word found on a line, looked up without building a new text: the word is
// lower-cased into a buffer kept for the purpose. Words are ASCII, so ASCII lowering is all the
// lowering they need, whatever the user's locale does with other letters.
// Reads: Keywords, LongestKeyword, KeywordLengthsByLetter, KeywordFilterOff. Writes:
// KeywordScratch.
const KeywordDeltas* DeltasOf(const char* word, std::size_t length) {
    if (length > format.LongestKeyword) return nullptr;
    if (!format.KeywordFilterOff) {
        const char first = AsciiLower(word[0]);
        if (first < 'a' || first > 'z' || length >= 64) return nullptr;
        if (!(format.KeywordLengthsByLetter[first - 'a'] & (std::uint64_t{1} << length)))
            return nullptr;
    }
    Text& lowered = format.KeywordScratch;
    lowered.assign(word, length);
    for (char& c : lowered) c = AsciiLower(c);
    auto found = format.Keywords.find(lowered);
    return found == format.Keywords.end() ? nullptr : &found->second;
}

} // namespace

// Reads: KeywordTableReadPos; builds the keyword map on first use.
void PrepareBlockKeywords() {
    if (format.KeywordTableReadPos == 0) ReadBlockKeywordTable();
}

bool IsInlineCodeText(const Text& line) {
    std::size_t i = 0;
    while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
    return i < line.size() && line[i] == '!';
}

// One pass over the line: literals are reduced to their quotes and the comment is dropped, and the
// words of what is left are counted as they go by. A word is a run of two or more word
// characters, not directly after "#" (a compiler constant), "*" (a pointer name) or a backslash (a
// structure field such as «node\Next»).
// Reads: Keywords. Writes: KeywordScratch; the line becomes its stripped form.
KeywordSteps CountKeywordSteps(Text& line, std::int64_t wordsBefore) {
    KeywordSteps steps;
    PrepareBlockKeywords();
    // The code of a "!" line goes to the assembler or the C compiler as it stands: its words are
    // not PureBasic's.
    if (IsInlineCodeText(line)) return steps;

    Text stripped;
    stripped.reserve(line.size());
    auto countWord = [&](std::size_t start, std::size_t end) {
        const char before = start == 0 ? '\0' : stripped[start - 1];
        if (end - start < 2 || before == '#' || before == '*' || before == '\\') return;
        ++steps.words;
        const KeywordDeltas* deltas = DeltasOf(stripped.data() + start, end - start);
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

// Reads and writes: LineText (stripped), WordCount, Line.LineBefore, Line.LineAfter. Writes:
// LineTextCode.
void CountBlockKeywords() {
    KeywordSteps steps = CountKeywordSteps(format.LineText, format.WordCount);
    format.LineTextCode = steps.code;
    format.WordCount += steps.words;
    editorLayer.Line.LineBefore += steps.before;
    editorLayer.Line.LineAfter += steps.after;
}

// Reads: Keywords.
std::int64_t IndentAfterOf(const Text& lowerWord) {
    PrepareBlockKeywords();
    const auto found = format.Keywords.find(lowerWord);
    return found == format.Keywords.end() ? 0 : found->second.after;
}

} // namespace kavrel
