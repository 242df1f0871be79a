// kavrel-format formats every file of a worker with one engine: nothing one text leaves in it may
// change how the next comes out. Each pair below once did (formatter_fuzz found the first, whose
// inputs are in its seed corpus, only when a run happened to put them one after the other).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formatter/engine_paste.h"
#include "formatter/format_source.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

struct Source {
    std::string bytes;
    FormatOptions options;
};

FormatOutcome Format(const Source& source) {
    return FormatSource(source.bytes, source.options);
}

// One engine kept for every text while it lives, as in each worker of kavrel-format.
struct KeptEngine {
    KeptEngine() { ReuseEngineBetweenTexts(true); }
    ~KeptEngine() { ReuseEngineBetweenTexts(false); }
    KeptEngine(const KeptEngine&) = delete;
    KeptEngine& operator=(const KeptEngine&) = delete;
};

FormatOptions Options(int tabWidth, bool useTabs, EolChoice eol) {
    FormatOptions options;
    options.tabWidth = tabWidth;
    options.useTabs = useTabs;
    options.eol = eol;
    return options;
}

// What formatter_fuzz met in a soak: a file whose second line is a comment under the first
// line's trailing comment, then (tab width 6, tabs) a comment-only line 0 indented to that
// comment's column, continued by its "Or" and run into lines that end in a lone CR.
const std::string kFuzzFirst =
    "Procedure Foo ( a\x04;\n; Thi+ c\x80\r\t\tx$ = \"io ( a\x04;\n; Mhiedn FormW; "
    "qqqqqqqqqq,qyqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq ;cla\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r"
    "\t\tx$ = \"io ( a\x04;\n; Thiedn FormWqqqqqqqqqqqqqqqqqqqq c\rqqqqqqqqqqqdow\n"
    "  #WiuForEachre\rMa";

std::string FuzzSecond() {
    std::string text = "\t\t\t" + std::string(21, ';');
    for (int i = 0; i < 61; ++i) text += "Or \r\r,;;";
    return text;
}

TEST(KeptEngineTest, TextAfterAnotherComesOutAsFromANewEngine) {
    struct Pair {
        const char* name;
        Source first, second;
    };
    const Pair pairs[] = {
        // Line 0 ends in a continuation marker, so the range starts on the line before it,
        // which is where "no comment above" also pointed: a comment-only line 0 at the column
        // where the text before had a trailing comment stood under it.
        {"a comment the text before moved",
         {"Procedure Foo ( a) ;c\n; more\n", {}},
         {"                   ; first, second,\nx = 1\n", {}}},
        {"a comment the text before left where it was",
         {"If a ; c\n; d\nEndIf\n", {}},
         {"     ; first, second,\nx = 1\n", {}}},
        {"the fuzzer's pair",
         {kFuzzFirst, Options(5, false, EolChoice::Lf)},
         {FuzzSecond(), Options(6, true, EolChoice::Keep)}},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const FormatOutcome alone = Format(pair.second);
        ASSERT_TRUE(alone.ok) << alone.error;
        const KeptEngine kept;
        ASSERT_TRUE(Format(pair.first).ok);
        const FormatOutcome after = Format(pair.second);
        ASSERT_TRUE(after.ok) << after.error;
        EXPECT_EQ(after.text, alone.text);
        // And formatted again, the result stays as it is.
        EXPECT_EQ(Format({after.text, pair.second.options}).text, after.text);
    }
}

// Every golden case and example after every other one, under two settings: each must come out
// as it does alone.
TEST(KeptEngineTest, EveryCaseAfterEveryOther) {
    std::vector<std::string> texts;
    for (const auto& entry : fs::directory_iterator(KAVREL_FORMATTER_CASES_DIR))
        if (entry.path().string().ends_with(".in.pb")) texts.push_back(ReadBytes(entry.path()));
    for (const auto& entry : fs::directory_iterator(KAVREL_EXAMPLES_DIR))
        texts.push_back(ReadBytes(entry.path()));
    ASSERT_GE(texts.size(), 10u);
    for (const FormatOptions& options : {FormatOptions{}, Options(5, true, EolChoice::CrLf)}) {
        std::vector<std::string> alone;
        for (const std::string& text : texts) alone.push_back(Format({text, options}).text);
        const KeptEngine kept;
        for (std::size_t before = 0; before < texts.size(); ++before)
            for (std::size_t i = 0; i < texts.size(); ++i) {
                Format({texts[before], options});
                EXPECT_EQ(Format({texts[i], options}).text, alone[i])
                    << "case " << i << " after case " << before << ", tab width "
                    << options.tabWidth;
            }
    }
}

// The program itself: several files on one worker print what each prints alone.
TEST(KeptEngineTest, SeveralFilesOnOneWorkerAsEachAlone) {
    const TempFolder folder;
    const std::vector<std::string> files = {
        folder.Write("a.pb", "Procedure Foo ( a) ;c\n; more\n").string(),
        folder.Write("b.pb", "                   ; first, second,\nx = 1\n").string(),
        folder.Write("c.pb", "If a ; c\n; d\nEndIf\n").string(),
        folder.Write("d.pb", "     ; first, second,\nx = 1\n").string()};
    std::string each;
    for (const std::string& file : files) {
        const ToolRun alone = RunFormatter({file});
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
        each += alone.out;
    }
    std::vector<std::string> args = {"-j", "1"};
    args.insert(args.end(), files.begin(), files.end());
    const ToolRun together = RunFormatter(args);
    EXPECT_EQ(together.exitCode, 0) << together.err;
    EXPECT_EQ(together.out, each);
}

} // namespace
} // namespace kavrel::formatter::testing
