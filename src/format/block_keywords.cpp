#include "format/block_keywords.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "editor/editor_layer.h"
#include "editor/patterns.h"
#include "format/format_state.h"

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
        format.IndentBefore[key] = before;
        format.IndentAfter[key] = after;
    }
}

std::int64_t Lookup(const std::unordered_map<Text, std::int64_t>& map, const Text& word) {
    auto found = map.find(word);
    return found == map.end() ? 0 : found->second;
}

} // namespace

void PrepareBlockKeywords() {
    // A word is not one when it follows "#" (a compiler constant), "*" (a pointer name) or a
    // backslash (a structure field such as «node\Next»).
    if (format.WordPattern == 0) format.WordPattern = CompilePattern(R"((?<![#*\\])\b\w{2,}\b)");
    // Either a string, reduced to its quote (the search then resumes at the closing quote), or a
    // comment, dropped with the rest of the line.
    if (format.StripPattern == 0) format.StripPattern = CompilePattern(R"((")[^"]*|(;[^\w\s]*).*)");
    if (format.KeywordTableReadPos == 0) ReadBlockKeywordTable();
}

KeywordSteps CountKeywordSteps(Text& line, std::int64_t wordsBefore) {
    KeywordSteps steps;
    PrepareBlockKeywords();
    if (format.WordPattern == 0 || format.StripPattern == 0) return steps;
    line = ReplaceWithGroups(format.StripPattern, line, "\\1");
    std::vector<Text> words;
    std::int64_t found = ExtractMatches(format.WordPattern, line, words);
    for (std::int64_t i = 0; i < found; ++i) {
        Text word = LowerText(words[static_cast<std::size_t>(i)]);
        std::int64_t before = Lookup(format.IndentBefore, word);
        std::int64_t after = Lookup(format.IndentAfter, word);
        ++steps.words;
        // Only the line's first word moves the line itself; a keyword further on moves only the
        // lines after it («If a : EndIf» leaves the next line where this one is).
        if (wordsBefore + steps.words == 1) {
            steps.before += before;
            steps.after += after;
        } else {
            steps.after += before + after;
        }
    }
    return steps;
}

void CountBlockKeywords() {
    KeywordSteps steps = CountKeywordSteps(format.LineText, format.WordCount);
    format.WordCount += steps.words;
    editorLayer.Line.LineBefore += steps.before;
    editorLayer.Line.LineAfter += steps.after;
}

std::int64_t IndentAfterOf(const Text& lowerWord) {
    PrepareBlockKeywords();
    return Lookup(format.IndentAfter, lowerWord);
}

} // namespace kavrel
