// kavrel-format and the IDE path agree: formatting a file gives what kavrel-replay shows after
// the same file is pasted into an empty editor.
#include <gtest/gtest.h>

#include <algorithm>

#include "formatter/source_text.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

// The paste action's argument language: one line, with escapes for line ends and blanks.
std::string PasteArgument(const std::string& text) {
    std::string argument;
    for (const char c : text) {
        switch (c) {
            case '\n': argument += "\\n"; break;
            case '\t': argument += "\\t"; break;
            case ' ': argument += "\\s"; break;
            case '\\': argument += "\\\\"; break;
            default: argument += c;
        }
    }
    return argument;
}

// The editor gets kavrel-format's default indentation step.
std::string PasteScenario(const std::string& text, const std::string& expected) {
    return "--- settings\nhost-indent no\ntab-width 2\n--- doc\n\xE2\x80\xB8\n--- keys\npaste " +
           PasteArgument(text) + "\n--- expect\n" + expected + "\xE2\x80\xB8\n";
}

TEST(AgreementTest, FormatterGivesWhatAPasteIntoTheEditorShows) {
    TempFolder folder;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(KAVREL_EXAMPLES_DIR))
        sources.push_back(entry.path());
    for (const auto& entry : fs::directory_iterator(KAVREL_FORMATTER_CASES_DIR))
        if (entry.path().string().ends_with(".in.pb")) sources.push_back(entry.path());
    ASSERT_GE(sources.size(), 3u);
    int compared = 0;
    for (const auto& source : sources) {
        const std::string text = ReadBytes(source);
        // The scenario pastes UTF-8 with LF line ends and leaves the caret on a line of its own
        // after the text; files of that shape with two lines at least (or the paste reformats
        // nothing) are the ones both paths see alike. A byte-order mark, also after blanks, is
        // the file's to the formatter and text to the editor.
        const std::size_t blanks = std::min(text.find_first_not_of(" \t"), text.size());
        if (text.find('\r') != std::string::npos || !text.ends_with("\n") ||
            std::count(text.begin(), text.end(), '\n') < 2 || !IsValidUtf8(text) ||
            text.substr(blanks).starts_with("\xEF\xBB\xBF"))
            continue;
        const ToolRun formatted = RunFormatter({source.string()});
        ASSERT_EQ(formatted.exitCode, 0) << source << formatted.err;
        // The editor indents the empty caret line as it would any empty line there; an empty
        // line added to the file shows how far.
        const ToolRun withEmptyLine = RunFormatter({}, text + "\n");
        ASSERT_TRUE(withEmptyLine.out.starts_with(formatted.out)) << source;
        const std::string caretLine = withEmptyLine.out.substr(
            formatted.out.size(), withEmptyLine.out.size() - formatted.out.size() - 1);
        const auto scenario = folder.Write(source.filename().string() + ".scn",
                                           PasteScenario(text, formatted.out + caretLine));
        const ToolRun replay = RunProgram(KAVREL_REPLAY_BINARY, {scenario.string()});
        EXPECT_EQ(replay.exitCode, 0) << source << "\n" << replay.out << replay.err;
        ++compared;
    }
    EXPECT_GE(compared, 3);
}

} // namespace
} // namespace kavrel::formatter::testing
