// The runner passes a file only when every check holds, and its report shows what differed.
#include <gtest/gtest.h>

#include "replay/scenario_runner.h"

namespace kavrel::replay {
namespace {

// The cases build scenario files as text, parse them with ParseScenario and run them with
// RunScenario. A check that doesn't hold comes back as a RunOutcome with passed false and a
// report, while an action the document can't take is thrown as a ScenarioError carrying a line
// number. Those numbers count from the first line of the assembled text, so adding a line to a
// shared prefix shifts the expected ones.
TEST(ScenarioRunner, ChecksTextCaretSelectionAndRuns) {
    struct Case {
        const char* what;
        const char* checks; // appended to a file that types "b" after "a"
        bool passes;
        const char* report; // a part of it, for a failure
    };
    const Case cases[] = {
        {"text and caret", "--- expect\nab‸\n", true, ""},
        {"text alone", "--- expect\nab\n", true, ""},
        {"wrong text", "--- expect\nax‸\n", false, "|ax\u2038|"},
        {"caret elsewhere", "--- expect\na‸b\n", false, "|ab\u2038|"},
        {"a selection that is not there", "--- expect\n⟨ab⟩\n", false, "|ab\u2038|"},
        {"a line end too many", "--- expect\nab‸\n\n", false, "|ab\u2038\\n|"},
        {"no runs expected", "--- marks\nab\n", true, ""},
        {"a run that is not there", "--- marks\n⟦ab⟧\n", false, "|ab|"},
        {"the second check fails", "--- expect\nab‸\n--- keys\ntype c\n--- expect\nab‸\n", false,
         "expect at line 11"},
    };
    for (const Case& c : cases) {
        const Scenario scenario = ParseScenario(
            std::string("--- settings\nserved no\n--- doc\na‸\n--- keys\ntype b\n") + c.checks);
        const RunOutcome outcome = RunScenario(scenario);
        EXPECT_EQ(outcome.passed, c.passes) << c.what << "\n" << outcome.report;
        EXPECT_NE(outcome.report.find(c.report), std::string::npos) << c.what << "\n"
                                                                    << outcome.report;
    }
}

TEST(ScenarioRunner, ReportShowsTheDocumentsLineEnds) {
    // The expected text is written with bare line feeds but is reported with \r\n, so the eol
    // setting reaches it too. What still differs is the space before the caret.
    const RunOutcome outcome = RunScenario(ParseScenario("--- settings\nserved no\neol crlf\n"
                                                         "--- doc\na‸\n--- keys\nenter\n"
                                                         "--- expect\na\n ‸\n"));
    ASSERT_FALSE(outcome.passed);
    EXPECT_NE(outcome.report.find("expected:\n    |a\\r\\n|\n    | \u2038|"), std::string::npos)
        << outcome.report;
    EXPECT_NE(outcome.report.find("actual:\n    |a\\r\\n|\n    |\u2038|"), std::string::npos)
        << outcome.report;
}

TEST(ScenarioRunner, ActionsThatTheDocumentCannotTakeNameTheirLine) {
    struct Case {
        const char* keys;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"caret 2:0", 7, "does not exist"},       {"caret 1:4", 7, "only 3 bytes"},
        {"select 0:0 0:4", 7, "only 3 bytes"},    {"type x\nselect-word Fo", 8, "0 whole-word"},
        {"select-word Foo 2", 7, "1 whole-word"},
    };
    for (const Case& c : cases) {
        const Scenario scenario = ParseScenario(
            std::string("--- settings\nserved no\n--- doc\nFoo‸\nbar\n--- keys\n") + c.keys + "\n");
        try {
            RunScenario(scenario);
            // Reached only if nothing was thrown; without it a case that wrongly ran would pass
            // unnoticed.
            ADD_FAILURE() << c.keys << ": ran";
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.line, c.line) << c.keys;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.keys << ": " << error.what();
        }
    }
}

} // namespace
} // namespace kavrel::replay
