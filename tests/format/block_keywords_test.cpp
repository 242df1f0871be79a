// The keyword steps of single lines: which words count, and which of them move the line itself.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "editor/patterns.h"
#include "format/block_keywords.h"
#include "format/format_state.h"
#include "format/keywords.h"

namespace kavrel {
namespace {

struct StepCase {
    const char* line;
    std::int64_t before;
    std::int64_t after;
};

class LineSteps : public testing::TestWithParam<StepCase> {};

TEST_P(LineSteps, SumsTheDeltasOfTheLinesWords) {
    const StepCase& c = GetParam();
    Text line = c.line;
    KeywordSteps steps = CountKeywordSteps(line, 0);
    EXPECT_EQ(steps.before, c.before) << c.line;
    EXPECT_EQ(steps.after, c.after) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    BlockKeywords, LineSteps,
    testing::Values(
        // Case does not matter.
        StepCase{"EndIf", -1, 0}, StepCase{"endif", -1, 0}, StepCase{"ENDIF", -1, 0},
        StepCase{"  If a = 1", 0, 1},
        // Only the first word moves the line itself.
        StepCase{"If a = 1 : EndIf", 0, 0}, StepCase{"abc = 1 : EndIf", 0, -1},
        StepCase{"Repeat : Until a > 0", 0, 0}, StepCase{"EndIf : EndIf", -1, -1},
        // A single character is no word, so the keyword after it is first.
        StepCase{"x = 1 : EndIf", -1, 0},
        // Literals and the comment are taken out; the code around and behind them counts.
        StepCase{"x = \"a\" : If y", 0, 1}, StepCase{"If a = \"b\" : EndIf", 0, 0},
        StepCase{"If a$ = \"\" : b = 1 : EndIf", 0, 0}, StepCase{"; EndIf", 0, 0},
        StepCase{"Debug \"EndIf\"", 0, 0}, StepCase{"If a ; EndIf", 0, 1},
        StepCase{"If a = \"x;\" : EndIf", 0, 0}, StepCase{"Debug \"a\" + \"b\" : Wend", 0, -1},
        StepCase{"z = '\"' : EndIf", -1, 0}, StepCase{"z = ';' : EndIf", -1, 0},
        StepCase{"c = 'If' : Wend", -1, 0},
        // In a ~" string a backslash escapes the character after it; elsewhere it escapes nothing.
        StepCase{"x$ = ~\"a\\\" : EndIf\" : If x", 0, 1},
        StepCase{"x$ = ~\"a\\\\\" : EndIf", -1, 0}, StepCase{"x$ = \"a\\\" : EndIf", -1, 0},
        // A literal left open runs to the end of the line.
        StepCase{"If a = \"b : EndIf", 0, 1}, StepCase{"If a = ~\"b\\", 0, 1},
        // The code of a "!" line is assembler or C: none of its words count.
        StepCase{"!JZ .EndIf", 0, 0}, StepCase{"  ! case 1: while (x) {", 0, 0},
        StepCase{"\t!EndIf", 0, 0}, StepCase{"a ! EndIf", -1, 0},
        // Pointers, structure fields and compiler constants are not keywords.
        StepCase{"*node\\Next = 0", 0, 0}, StepCase{"#If", 0, 0},
        StepCase{"CompilerIf #PB_Compiler_OS", 0, 1},
        // Words that only begin like a keyword.
        StepCase{"ProcedureReturn x", 0, 0}, StepCase{"Ifx = 1", 0, 0},
        StepCase{"UseModule Foo", 0, 0},
        // The Select level leaves room for its Case lines.
        StepCase{"Select x", 0, 2}, StepCase{"Case 1, 2", -1, 1}, StepCase{"Default", -1, 1},
        StepCase{"EndSelect", -2, 0},
        // Module blocks indent their bodies.
        StepCase{"DeclareModule Ray", 0, 1}, StepCase{"EndDeclareModule", -1, 0},
        StepCase{"Module Ray", 0, 1}, StepCase{"EndModule", -1, 0},
        StepCase{"EnumerationBinary", 0, 1}, StepCase{"EndEnumeration", -1, 0},
        StepCase{"x = 1", 0, 0}, StepCase{"", 0, 0}));

TEST(BlockKeywords, AWordAfterEarlierWordsOfTheLineStepsOnlyTheLinesAfterIt) {
    Text line = "EndIf";
    KeywordSteps steps = CountKeywordSteps(line, 1);
    EXPECT_EQ(steps.before, 0);
    EXPECT_EQ(steps.after, -1);
}

TEST(BlockKeywords, LeavesTheLineStrippedOfStringsAndComments) {
    Text line = "x = \"a\" : If y";
    KeywordSteps steps = CountKeywordSteps(line, 0);
    EXPECT_EQ(line, "x = \"\" : If y");
    EXPECT_EQ(steps.words, 1);

    line = "a$ = ~\"\\\"b\" + 'c' + \"d ; e\" ; f";
    steps = CountKeywordSteps(line, 0);
    EXPECT_EQ(line, "a$ = ~\"\" + '' + \"\" ");
    EXPECT_EQ(steps.words, 0);

    line = "Debug a ; note";
    steps = CountKeywordSteps(line, 0);
    EXPECT_EQ(line, "Debug a ");
    EXPECT_EQ(steps.words, 1);
}

// The count as the pattern engine would do it, in separate steps: the literals and the comment
// stripped by one rewrite, the words extracted by a second pattern, each lower-cased and looked up
// in both maps. The one-pass count must agree with it on every line.
KeywordSteps ReferenceSteps(Text& line, std::int64_t wordsBefore) {
    KeywordSteps steps;
    if (IsInlineCodeText(line)) return steps;
    static const PatternHandle strip =
        CompilePattern(R"((~")(?:[^"\\]|\\[\s\S]?)*(")?|(["'])(?:(?!\3)[\s\S])*(\3)?|;[\s\S]*)");
    static const PatternHandle word = CompilePattern(R"((?<![#*\\])\b\w{2,}\b)");
    line = ReplaceWithGroups(strip, line, "\\1\\2\\3\\4");
    std::vector<Text> words;
    const std::int64_t found = ExtractMatches(word, line, words);
    for (std::int64_t i = 0; i < found; ++i) {
        const Text w = LowerText(words[static_cast<std::size_t>(i)]);
        const auto found = format.Keywords.find(w);
        const std::int64_t before = found == format.Keywords.end() ? 0 : found->second.before;
        const std::int64_t after = found == format.Keywords.end() ? 0 : found->second.after;
        if (wordsBefore + ++steps.words == 1) {
            steps.before += before;
            steps.after += after;
        } else {
            steps.after += before + after;
        }
    }
    return steps;
}

TEST(BlockKeywords, OnePassCountsAsTheStripAndWordPatternsDo) {
    PrepareKeywords();
    const char* const pieces[] = {"If",   "EndIf", "endIF", "Case", "Select", "x",
                                  "ab",   " ",     "\t",    ":",    "\"",     "'",
                                  "~",    "\\",    ";",     "#",    "*",      ".",
                                  "\xE9", "_1",    "Next",  "!",    "(",      "EndSelect"};
    std::mt19937 random(12);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int n = 0; n < 20000; ++n) {
        Text line;
        for (int i = length(random); i > 0; --i) line += pieces[piece(random)];
        for (std::int64_t wordsBefore : {0, 1}) {
            Text onePass = line;
            Text reference = line;
            const KeywordSteps got = CountKeywordSteps(onePass, wordsBefore);
            const KeywordSteps want = ReferenceSteps(reference, wordsBefore);
            ASSERT_EQ(got.before, want.before) << line;
            ASSERT_EQ(got.after, want.after) << line;
            ASSERT_EQ(got.words, want.words) << line;
            // Counted in place, without the stripped form, the line counts the same.
            const KeywordSteps inPlace = CountKeywordStepsOf(line, wordsBefore);
            ASSERT_EQ(inPlace.before, want.before) << line;
            ASSERT_EQ(inPlace.after, want.after) << line;
            ASSERT_EQ(inPlace.words, want.words) << line;
            ASSERT_EQ(inPlace.code.hasComment, got.code.hasComment) << line;
            ASSERT_EQ(inPlace.code.endsInLiteral, got.code.endsInLiteral) << line;
            if (!IsInlineCodeText(line)) {
                ASSERT_EQ(onePass, reference) << line;
                // The continuation test takes the comment and literals from this walk instead
                // of scanning the line again.
                const LineCode scanned = ScanLineCode(line);
                ASSERT_EQ(got.code.hasComment, scanned.hasComment) << line;
                ASSERT_EQ(got.code.endsInLiteral, scanned.endsInLiteral) << line;
            }
        }
    }
}

// Every block keyword with its group's deltas, and the keywords that step nothing.
TEST(BlockKeywords, EveryKeywordCarriesItsGroupsDeltas) {
    struct Group {
        std::int64_t before;
        std::int64_t after;
        std::vector<std::string> keywords;
    };
    const std::vector<Group> groups = {
        {0, 1, {"If",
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
                "EnumerationBinary"}},
        {-1,
         0,
         {"EndIf", "CompilerEndIf", "Next", "Wend", "Until", "ForEver", "EndProcedure", "EndMacro",
          "EndWith", "EndImport", "EndDataSection", "EndStructure", "EndStructureUnion",
          "EndInterface", "EndEnumeration", "EndDeclareModule", "EndModule"}},
        {-1,
         1,
         {"Else", "ElseIf", "CompilerElse", "CompilerElseIf", "Case", "Default", "CompilerCase",
          "CompilerDefault"}},
        {0, 2, {"Select", "CompilerSelect"}},
        {-2, 0, {"EndSelect", "CompilerEndSelect"}},
        {0,
         0,
         {"ProcedureReturn",
          "To",
          "Step",
          "Not",
          "And",
          "Or",
          "Xor",
          "Debug",
          "Align",
          "Break",
          "CompilerError",
          "CompilerWarning",
          "Data",
          "DebugLevel",
          "Define",
          "Dim",
          "End",
          "Global",
          "IncludeBinary",
          "IncludeFile",
          "IncludePath",
          "NewList",
          "NewMap",
          "Protected",
          "Read",
          "ReDim",
          "Shared",
          "Static",
          "Threaded",
          "XIncludeFile"}},
    };
    std::size_t total = 0;
    for (const Group& group : groups) {
        for (const std::string& keyword : group.keywords) {
            Text line = keyword;
            KeywordSteps steps = CountKeywordSteps(line, 0);
            EXPECT_EQ(steps.before, group.before) << keyword;
            EXPECT_EQ(steps.after, group.after) << keyword;
            const KeywordProperties* found = FindKeyword(keyword);
            ASSERT_NE(found, nullptr) << keyword;
            // Every one of them is followed by an operand, never by a call's parentheses.
            EXPECT_TRUE(found->keepsBlankBeforeParenthesis) << keyword;
            ++total;
        }
    }
    // Nothing else is a keyword, and no keyword is listed twice (a second entry would silently
    // replace the first one's properties).
    EXPECT_EQ(KeywordTable().size(), total);
    EXPECT_EQ(format.Keywords.size(), total);
}

// The statement keywords whose list may run on without a bracket; no other keyword starts one
// («To» only ends a range, «And» continues an expression).
TEST(Keywords, StatementsThatStartAContinuedList) {
    const std::set<std::string> lists = {"Align",
                                         "Break",
                                         "Case",
                                         "CompilerCase",
                                         "CompilerElseIf",
                                         "CompilerError",
                                         "CompilerIf",
                                         "CompilerWarning",
                                         "Data",
                                         "Debug",
                                         "DebugLevel",
                                         "Define",
                                         "Dim",
                                         "ElseIf",
                                         "End",
                                         "Enumeration",
                                         "EnumerationBinary",
                                         "Global",
                                         "If",
                                         "Import",
                                         "ImportC",
                                         "IncludeBinary",
                                         "IncludeFile",
                                         "IncludePath",
                                         "NewList",
                                         "NewMap",
                                         "ProcedureReturn",
                                         "Protected",
                                         "Read",
                                         "ReDim",
                                         "Select",
                                         "CompilerSelect",
                                         "Shared",
                                         "Static",
                                         "Step",
                                         "Threaded",
                                         "Until",
                                         "While",
                                         "XIncludeFile"};
    for (const Keyword& keyword : KeywordTable())
        EXPECT_EQ(keyword.properties.startsContinuedList,
                  lists.count(std::string(keyword.name)) != 0)
            << keyword.name;
    EXPECT_TRUE(FindKeyword("protected")->startsContinuedList);
}

TEST(Keywords, CompareWithoutCase) {
    for (const char* word : {"XOr", "xor", "XOR", "elseif", "ELSEIF", "ElseIf", "procedurereturn"})
        EXPECT_NE(FindKeyword(word), nullptr) << word;
    EXPECT_EQ(IndentAfterOf("Select"), 2);
    EXPECT_EQ(IndentAfterOf("select"), 2);
    EXPECT_EQ(IndentAfterOf("until"), 0);
    // Words that only begin or end like a keyword, and the empty word.
    for (const char* word : {"", "Ifx", "Xo", "Order", "MyOr", "Debugger", "Step2", "To_", "I"})
        EXPECT_EQ(FindKeyword(word), nullptr) << word;
}

// The look-up by letter answers as the map: every keyword in three cases, and words of a
// keyword's letter and length that differ from it in one byte (the last, the middle, a case of a
// byte that is no letter).
TEST(Keywords, TheLookUpAnswersAsTheMap) {
    PrepareKeywords();
    for (const Keyword& keyword : KeywordTable()) {
        const std::string name(keyword.name);
        std::vector<std::string> words = {name, LowerText(name), name};
        for (char& c : words[2])
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (const std::size_t at : {name.size() - 1, name.size() / 2}) {
            std::string changed = name;
            changed[at] = changed[at] == 'q' ? 'z' : 'q';
            words.push_back(changed);
            changed[at] = '@';
            words.push_back(changed);
        }
        for (const std::string& word : words) {
            const auto found = format.Keywords.find(LowerText(word));
            const KeywordProperties* expected =
                found == format.Keywords.end() ? nullptr : &found->second;
            EXPECT_EQ(FindKeyword(word), expected) << word;
            // Asked for block keywords only, another keyword may still be answered (the filter
            // lets its letter and length through), but never wrongly.
            const bool block = expected && (expected->before != 0 || expected->after != 0);
            const KeywordProperties* blockFound = FindKeyword(word, true);
            if (block) {
                EXPECT_EQ(blockFound, expected) << word;
            }
            EXPECT_TRUE(blockFound == nullptr || blockFound == expected) << word;
        }
    }
}

} // namespace
} // namespace kavrel
