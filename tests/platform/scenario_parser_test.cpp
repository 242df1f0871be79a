// Reading scenario files: sections, settings, marks, escapes, line ends, and the malformed files
// that must be refused with the line at fault.
#include <gtest/gtest.h>

#include "editor/scintilla.h"
#include "replay/scenario.h"

namespace kavrel::replay {
namespace {

// One file exercises each section kind, so the numbers checked below depend on each other:
// inserting a line into the literal shifts every line number after it, and changing eol moves the
// byte offsets in the document and the expect text.
TEST(ScenarioParser, ReadsSettingsDocKeysAndChecksInOrder) {
    const Scenario scenario = ParseScenario("A comment before the first section.\n"
                                            "--- settings\n"
                                            "# a comment\n"
                                            "tab-width 2\n"
                                            "use-tabs yes\n"
                                            "eol crlf\n"
                                            "host-indent no\n"
                                            "colour 0x00FF80\n"
                                            "view-lines 5\n"
                                            "first-visible 1\n"
                                            "served no\n"
                                            "notifications 32\n"
                                            "\n"
                                            "--- doc\n"
                                            "If a\n"
                                            "  b‸\n"
                                            "--- keys\n"
                                            "type x,\\sy\\n\\tz\\\\\\q \n"
                                            "  # an indented comment\n"
                                            "caret 1:0\n"
                                            "--- expect\n"
                                            "⟩If⟨ a\n"
                                            "\n"
                                            "--- marks\n"
                                            "⟦If⟧ ⟦a⟧⟦b⟧\n");
    const host::SessionSettings& settings = scenario.settings;
    EXPECT_EQ(settings.tabWidth, 2);
    EXPECT_TRUE(settings.useTabs);
    EXPECT_EQ(settings.eolMode, sci::SC_EOL_CRLF);
    // host-indent no is another way to ask for an indent mode: it arrives as IndentMode::None,
    // just as host-indent yes arrives as Columns in a later test.
    EXPECT_EQ(settings.indentMode, host::IndentMode::None);
    EXPECT_EQ(settings.colour, 0x00FF80);
    // The width is optional, and a file that doesn't mention it leaves it empty instead of giving
    // it some number. That keeps "not given" distinct from a given value.
    EXPECT_FALSE(settings.separatorWidth.has_value());
    EXPECT_EQ(settings.viewLines, 5);
    EXPECT_EQ(settings.firstVisible, 1);
    EXPECT_FALSE(settings.served);
    EXPECT_EQ(settings.notifications, host::NotificationLayout::Position32);

    // The doc's own last line break ends the section; the others become CRLF and move the caret.
    EXPECT_EQ(scenario.text, "If a\r\n  b");
    // Offsets count bytes of the converted text, without the caret mark itself: four for "If a",
    // two for CRLF and three for "  b" make 9. A caret with no selection has anchor and caret at
    // the same place.
    EXPECT_EQ(scenario.selection, (Selection{9, 9}));

    // Settings and doc go into fields of their own, so only keys, expect and marks are counted
    // here, in file order. The variant index used below is therefore not the index of the section
    // in the file.
    ASSERT_EQ(scenario.sections.size(), 3u);
    const auto& keys = std::get<KeysSection>(scenario.sections[0]);
    EXPECT_EQ(keys.line, 17);
    // The section has three lines, but the indented one starting with # yields no action. A
    // comment is recognised after leading blanks too.
    ASSERT_EQ(keys.actions.size(), 2u);
    EXPECT_EQ(keys.actions[0].line, 18);
    EXPECT_EQ(std::get<TypeText>(keys.actions[0].what).text, "x, y\n\tz\\\\q ");
    EXPECT_EQ(std::get<MoveCaret>(keys.actions[1].what).place, (Place{1, 0}));

    const auto& expect = std::get<Check>(scenario.sections[1]);
    EXPECT_EQ(expect.kind, Check::Kind::Expect);
    EXPECT_EQ(expect.line, 21);
    EXPECT_EQ(expect.text, "If a\r\n"); // an empty last line: the document ends in a line break
    // The order of the marks carries the direction of the selection: with ⟩ first, the caret is at
    // 0 and the anchor at 2, after "If".
    EXPECT_EQ(expect.selection, (Selection{2, 0})) << "the anchor at ⟨, the caret at ⟩";

    const auto& marks = std::get<Check>(scenario.sections[2]);
    EXPECT_EQ(marks.kind, Check::Kind::Marks);
    EXPECT_EQ(marks.text, "If ab");
    // The marks take no room in the text, so the runs of "a" and "b" are 3 to 4 and 4 to 5. They
    // share the edge 4 and merge into 3 to 5; the blank at 2 keeps the run of "If" apart.
    EXPECT_EQ(marks.runs, (std::vector<MarkedRun>{{0, 2}, {3, 5}})) << "touching runs are one";
}

// Each line of the keys section becomes one action, and its position in the list is the index used
// below. A new action belongs at the end of the literal, or the indices after it must move along.
// The Tab key has its check in a later test.
TEST(ScenarioParser, EveryActionWithItsArguments) {
    const Scenario scenario = ParseScenario("--- doc\n‸x\n--- keys\n"
                                            "enter\nbackspace\ndelete\nleft\nright\nup\ndown\n"
                                            "home\nend\nundo\nredo\nshow-all\n"
                                            "paste a\\nb\n"
                                            "paste\n"
                                            "select 0:1 2:3\n"
                                            "select-word Foo\n"
                                            "select-word Foo 3\n"
                                            "scroll 7\n"
                                            "hide 2 4\n"
                                            "config separator-width=-3 colour=0xFF\n"
                                            "config colour=0x10\n"
                                            "config highlight=off colour=0x1 separator-width=2\n"
                                            "format\n");
    const auto& actions = std::get<KeysSection>(scenario.sections[0]).actions;
    // Twelve plain keys, two pastes, one select, two select-words, a scroll, a hide, three configs
    // and a format make 23. The assertion stops the test before a shorter list could be indexed
    // past its end.
    ASSERT_EQ(actions.size(), 23u);
    // The order must be that of the words in the literal, because the loop pairs them by index
    // alone.
    const Key keys[] = {Key::Enter, Key::Backspace, Key::Delete, Key::Left,
                        Key::Right, Key::Up,        Key::Down,   Key::Home,
                        Key::End,   Key::Undo,      Key::Redo,   Key::ShowAll};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(std::get<PressKey>(actions[i].what).key, keys[i]) << i;
    EXPECT_EQ(std::get<PasteText>(actions[12].what).text, "a\nb");
    // A paste without an argument is a paste of empty text, whereas type without one is refused as
    // malformed.
    EXPECT_EQ(std::get<PasteText>(actions[13].what).text, "");
    const auto& select = std::get<SelectRange>(actions[14].what);
    EXPECT_EQ(select.anchor, (Place{0, 1}));
    EXPECT_EQ(select.caret, (Place{2, 3}));
    // Without a number the first occurrence is meant; occurrences count from 1.
    EXPECT_EQ(std::get<SelectWord>(actions[15].what).occurrence, 1);
    EXPECT_EQ(std::get<SelectWord>(actions[16].what).word, "Foo");
    EXPECT_EQ(std::get<SelectWord>(actions[16].what).occurrence, 3);
    EXPECT_EQ(std::get<ScrollTo>(actions[17].what).line, 7);
    EXPECT_EQ(std::get<HideLines>(actions[18].what).first, 2);
    EXPECT_EQ(std::get<HideLines>(actions[18].what).last, 4);
    const auto& both = std::get<PublishConfig>(actions[19].what);
    EXPECT_EQ(both.separatorWidth, -3);
    EXPECT_EQ(both.colour, 0xFF);
    const auto& colourOnly = std::get<PublishConfig>(actions[20].what);
    // A config action carries only the values named on its line. What is left out stays empty, so
    // the -3 from the config line before isn't carried over into this one.
    EXPECT_FALSE(colourOnly.separatorWidth.has_value());
    EXPECT_EQ(colourOnly.colour, 0x10);
    EXPECT_FALSE(colourOnly.highlightOff.has_value());
    // The file says highlight=off and the field is highlightOff, so the sense turns round: off is
    // stored as true. The three pairs of that line also stand in another order than on the first
    // config line, as their order doesn't matter.
    EXPECT_EQ(std::get<PublishConfig>(actions[21].what).highlightOff, true);
    EXPECT_TRUE(std::holds_alternative<FormatSource>(actions[22].what));
}

TEST(ScenarioParser, LineEndsOfEachModeAndDocumentsWithoutFinalBreak) {
    struct Case {
        const char* eol;
        const char* file;
        std::string text;
        // A byte offset into the converted text, so the same file gives 3 with lf or cr and 4 with
        // crlf, where the line break before the "b" takes two bytes.
        std::int64_t caret;
    };
    const Case cases[] = {
        {"lf", "--- doc\na\nb‸\n", "a\nb", 3},
        {"crlf", "--- doc\na\nb‸\n", "a\r\nb", 4},
        {"cr", "--- doc\na\nb‸\n", "a\rb", 3},
        {"lf", "--- doc\na\nb‸", "a\nb", 3},           // no break at the end of the file
        {"crlf", "--- doc\na‸\n\n\n", "a\r\n\r\n", 1}, // two empty lines: two line breaks
        {"lf", "--- doc\n‸\n--- keys\n", "", 0},       // an empty document
    };
    for (const Case& c : cases) {
        // The eol setting is put in front of each document, since a settings section is accepted
        // only as the first one.
        const Scenario scenario =
            ParseScenario(std::string("--- settings\neol ") + c.eol + "\n" + c.file);
        EXPECT_EQ(scenario.text, c.text) << c.file;
        EXPECT_EQ(scenario.selection.caret, c.caret) << c.file;
    }
}

// A refusal has to carry both the right line and a telling message; the table checks the two
// together for each kind of mistake.
TEST(ScenarioParser, MalformedFilesNameTheLineAtFault) {
    struct Case {
        const char* what;
        const char* file;
        int line;
        const char* message; // a part of it
    };
    // Some rows sit right at a limit: 0x1000000 is one above the widest colour of 0xFFFFFF, tab
    // width 0 is one below the smallest, and scroll -1 is one below the first line.
    const Case cases[] = {
        {"no doc", "--- settings\ntab-width 2\n", 1, "no doc"},
        {"two docs", "--- doc\n‸\n--- keys\nenter\n--- doc\n‸\n", 5, "second doc"},
        {"no caret", "--- doc\nIf a\nEndIf\n", 1, "no caret"},
        {"two carets", "--- doc\n‸a\nb‸\n", 3, "second caret"},
        {"caret and selection", "--- doc\n⟨a⟩\n‸\n", 3, "second caret"},
        {"half a selection", "--- doc\nab\n⟨c\n", 3, "both"},
        {"run in doc", "--- doc\n‸⟦a⟧\n", 2, "marks section"},
        {"caret in marks", "--- doc\n‸a\n--- marks\na\n‸\n", 5, "no caret"},
        {"unclosed run", "--- doc\n‸a\n--- marks\n⟦a\n", 4, "without"},
        {"nested run", "--- doc\n‸a\n--- marks\n⟦⟦a⟧⟧\n", 4, "inside a run"},
        {"unknown action", "--- doc\n‸\n--- keys\nenter\njump 3\n", 5, "unknown action 'jump'"},
        {"unknown setting", "--- settings\ntabs 4\n--- doc\n‸\n", 2, "unknown setting 'tabs'"},
        {"bad number", "--- settings\ntab-width four\n--- doc\n‸\n", 2, "bad number 'four'"},
        {"zero tab width", "--- settings\ntab-width 0\n--- doc\n‸\n", 2, "below 1"},
        {"bad caret place", "--- doc\n‸\n--- keys\ncaret 1:x\n", 4, "bad number 'x'"},
        {"place without colon", "--- doc\n‸\n--- keys\ncaret 12\n", 4, "LINE:COLUMN"},
        {"negative line", "--- doc\n‸\n--- keys\nscroll -1\n", 4, "below 0"},
        {"extra argument", "--- doc\n‸\n--- keys\nundo 2\n", 4, "takes 0"},
        {"type nothing", "--- doc\n‸\n--- keys\ntype\n", 4, "needs the text"},
        {"bad colour", "--- settings\ncolour red\n--- doc\n‸\n", 2, "bad colour"},
        {"colour too wide", "--- doc\n‸\n--- keys\nconfig colour=0x1000000\n", 4, "bad colour"},
        {"unknown config", "--- doc\n‸\n--- keys\nconfig width=3\n", 4, "config takes"},
        {"bad highlight switch", "--- doc\n‸\n--- keys\nconfig highlight=auto\n", 4, "on or off"},
        {"bad highlight setting", "--- settings\nhighlight yes\n--- doc\n‸\n", 2, "on or off"},
        {"format with an argument", "--- doc\n‸\n--- keys\nformat all\n", 4, "takes 0"},
        {"bad yes/no", "--- settings\nserved maybe\n--- doc\n‸\n", 2, "yes or no"},
        {"bad eol", "--- settings\neol unix\n--- doc\n‸\n", 2, "lf, crlf or cr"},
        {"bad layout", "--- settings\nnotifications 16\n--- doc\n‸\n", 2, "64 or 32"},
        {"setting twice", "--- settings\neol lf\neol cr\n--- doc\n‸\n", 3, "twice"},
        {"settings late", "--- doc\n‸\n--- settings\neol lf\n", 3, "first"},
        {"keys before doc", "--- keys\nenter\n--- doc\n‸\n", 1, "after the doc"},
        {"unknown section", "--- doc\n‸\n--- checks\n", 3, "unknown section 'checks'"},
        {"hide backwards", "--- doc\n‸\n--- keys\nhide 4 2\n", 4, "before the first"},
        {"bad indent mode", "--- settings\nindent-mode keyword\n--- doc\n‸\n", 2,
         "sensitive, block, columns or none"},
        {"bad preferences", "--- settings\nide-preferences all\n--- doc\n‸\n", 2, "defaults"},
        {"bad word chars", "--- settings\nword-chars pb\n--- doc\n‸\n", 2, "ide or scintilla"},
        {"doc for one play", "--- doc ide-defaults\n‸\n", 1, "only expect, marks and ide-marks"},
        {"unknown play", "--- doc\n‸\n--- expect block\n\n", 3, "'ide-defaults'"},
        {"tab with argument", "--- doc\n‸\n--- keys\ntab 2\n", 4, "takes 0"},
    };
    for (const Case& c : cases) {
        try {
            ParseScenario(c.file);
            // Reached only when the parser threw nothing. The failure isn't fatal, so the
            // remaining rows still run, and the row's name tells which file got through.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.line, c.line) << c.what << ": " << error.what();
            // Only a part of the message is compared, so its wording can change around that part
            // without touching the table.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
}

TEST(ScenarioParser, IdePreferencesAndTheTabKey) {
    const Scenario scenario = ParseScenario("--- settings\n"
                                            "ide-preferences defaults\n"
                                            "case-correction no\n"
                                            "--- doc\n‸\n--- keys\ntab\n");
    const host::SessionSettings& settings = scenario.settings;
    EXPECT_EQ(settings.indentMode, host::IndentMode::Sensitive);
    EXPECT_FALSE(settings.caseCorrection); // a key after the defaults changes one of them
    // Setting the whole group of preferences and then one key changes just that key: repeat
    // highlighting and the IDE's word characters keep the values the defaults gave them.
    EXPECT_TRUE(settings.repeatHighlight);
    EXPECT_TRUE(settings.ideWordChars);
    EXPECT_TRUE(scenario.ideDeclared);
    EXPECT_EQ(std::get<PressKey>(std::get<KeysSection>(scenario.sections[0]).actions[0].what).key,
              Key::Tab);
    // A file without any of them is written for the plain host: the new line takes the line
    // above's indentation in columns, the tab width is 4, nothing of the IDE's own.
    const Scenario plain = ParseScenario("--- doc\n‸\n");
    EXPECT_EQ(plain.settings.indentMode, host::IndentMode::Columns);
    EXPECT_EQ(plain.settings.tabWidth, 4);
    EXPECT_EQ(ParseScenario("--- settings\nhost-indent yes\n--- doc\n‸\n").settings.indentMode,
              host::IndentMode::Columns);
    EXPECT_EQ(ParseScenario("--- settings\nindent-mode block\n--- doc\n‸\n").settings.indentMode,
              host::IndentMode::Block);
    EXPECT_FALSE(plain.settings.caseCorrection || plain.settings.repeatHighlight ||
                 plain.settings.ideWordChars || plain.ideDeclared);
}

// The play with the IDE's defaults: a check for it takes the place of the check of its kind right
// before it; the play as written never sees it; a file for other preferences is played that way
// only when it has such checks.
TEST(ScenarioParser, ThePlayWithTheIdesDefaults) {
    // The four checks cover both cases of pairing: the expect has a partner for the IDE's defaults
    // right behind it, while the marks check is followed by one of a different kind, ide-marks,
    // and so has none.
    const std::string body = "--- doc\nif‸\n--- keys\nenter\n"
                             "--- expect\nif\n‸\n"
                             "--- expect ide-defaults\nIf\n  ‸\n"
                             "--- marks\nif\n\n"
                             "--- ide-marks ide-defaults\nIf\n\n";
    // Reduces the sections to kind and play of each check in file order and passes over the keys
    // section, so a check that is dropped, moved or assigned to another play shows up in the
    // comparison.
    const auto checks = [](const Scenario& scenario) {
        std::vector<std::pair<Check::Kind, Play>> seen;
        for (const auto& section : scenario.sections)
            if (const auto* check = std::get_if<Check>(&section))
                seen.emplace_back(check->kind, check->play);
        return seen;
    };
    // Not const, because preparing the play changes the scenario in place: its settings and its
    // list of sections.
    Scenario scenario = ParseScenario(body);
    EXPECT_FALSE(scenario.ideDeclared);
    EXPECT_TRUE(scenario.hasIdeDefaultsChecks);
    using Kind = Check::Kind;
    EXPECT_EQ(checks(scenario), (std::vector<std::pair<Kind, Play>>{
                                    {Kind::Expect, Play::AsWritten},
                                    {Kind::Expect, Play::IdeDefaults},
                                    {Kind::Marks, Play::Both}, // no marks check follows it
                                    {Kind::IdeMarks, Play::IdeDefaults}}));
    ASSERT_TRUE(PrepareIdeDefaultsPlay(scenario));
    EXPECT_EQ(scenario.settings.indentMode, host::IndentMode::Sensitive);
    EXPECT_TRUE(scenario.settings.caseCorrection);
    // The plain expect is gone, leaving three checks of four, and those that remain are marked
    // Both, so that a player needn't know which play was prepared.
    EXPECT_EQ(checks(scenario), (std::vector<std::pair<Kind, Play>>{{Kind::Expect, Play::Both},
                                                                    {Kind::Marks, Play::Both},
                                                                    {Kind::IdeMarks, Play::Both}}));
    // Section 0 is still the keys. With the plain expect removed, the one for the IDE's defaults
    // has moved from index 2 to 1, and its text shows that the right one of the two was kept.
    EXPECT_EQ(std::get<Check>(scenario.sections[1]).text, "If\n  ");

    struct Case {
        const char* settings;
        bool withChecks;
        bool played;
    };
    // What counts is whether a file states a preference, not just its value: host-indent yes gives
    // the same Columns mode as a file that says nothing, yet the silent file is played and this
    // one is not. Declaring the defaults and then changing one, as with word-chars scintilla, also
    // keeps a file out.
    const Case cases[] = {
        {"", false, true},
        {"indent-mode none\n", false, false},
        {"indent-mode none\n", true, true},
        {"host-indent yes\n", false, false},
        {"ide-preferences defaults\n", false, true}, // written for that play itself
        {"ide-preferences defaults\nword-chars scintilla\n", false, false},
        {"tab-width 2\n", false, true}, // no IDE preference
    };
    for (const Case& c : cases) {
        // The added check is an expect with one empty line, which stands for empty text and needs
        // no caret mark. Here it serves only to make the file have a check for the play.
        Scenario file = ParseScenario(std::string("--- settings\n") + c.settings + "--- doc\n‸\n" +
                                      (c.withChecks ? "--- expect ide-defaults\n\n" : ""));
        EXPECT_EQ(PrepareIdeDefaultsPlay(file), c.played) << c.settings << c.withChecks;
    }
}

// The runner's default layout stands where a file gives none; a file's own setting wins.
TEST(ScenarioParser, SettingsNotGivenKeepTheRunnersDefaults) {
    host::SessionSettings defaults;
    // Set to the layout that a parse without defaults does not give, so the checks can tell a
    // default that was passed on from one that was ignored.
    defaults.notifications = host::NotificationLayout::Position32;
    EXPECT_EQ(ParseScenario("--- doc\n‸\n", defaults).settings.notifications,
              host::NotificationLayout::Position32);
    // The file asks for 64 against a default of 32, so the result shows that the file's line was
    // applied over the default.
    EXPECT_EQ(ParseScenario("--- settings\nnotifications 64\n--- doc\n‸\n", defaults)
                  .settings.notifications,
              host::NotificationLayout::Pointer64);
    EXPECT_EQ(ParseScenario("--- doc\n‸\n").settings.notifications,
              host::NotificationLayout::Pointer64);
}

// The forms are \n, \t, \s and \\; anything else stays as it is, including an unknown letter after
// a backslash, a single backslash at the end, and marks or other characters beyond ASCII.
TEST(ScenarioParser, EscapesResolveOnlyTheirFourForms) {
    struct Case {
        const char* argument;
        const char* resolved;
    };
    // Resolution runs from left to right and uses up each pair: \\n becomes a backslash and the
    // letter n, not a line feed, and \\\s becomes a backslash and a space. Replacing one form
    // after another over the whole text could get these wrong.
    const Case cases[] = {
        {"a\\nb", "a\nb"},  {"\\t", "\t"}, {"x\\s", "x "},     {"\\\\n", "\\n"},
        {"\\q\\", "\\q\\"}, {"‸é", "‸é"},  {"\\\\\\s", "\\ "},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveEscapes(c.argument), c.resolved) << c.argument;
}

} // namespace
} // namespace kavrel::replay
