// A scenario file read into what the runner does: the session's settings, the initial document
// and its caret, and the keys sections and checks in file order. Texts and positions are already
// in the document's end-of-line mode.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "replay/marked_text.h"
#include "session/session.h"

namespace kavrel::replay {

// A malformed file, or an action that cannot be carried out on the document it meets.
struct ScenarioError : std::runtime_error {
    ScenarioError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
    int line; // 1-based line of the file
};

struct Place {
    std::int64_t line = 0;
    std::int64_t column = 0; // bytes from the line's start
    bool operator==(const Place&) const = default;
};

// Keys that take no argument, each one user action.
enum class Key {
    Enter,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Undo,
    Redo,
    ShowAll
};

struct TypeText {
    std::string text; // escapes resolved; a line break is the Enter key
};
struct PasteText {
    std::string text; // escapes resolved; plain line breaks
};
struct PressKey {
    Key key;
};
struct MoveCaret {
    Place place;
};
struct SelectRange {
    Place anchor;
    Place caret;
};
struct SelectWord {
    std::string word;
    int occurrence = 1;
};
struct ScrollTo {
    std::int64_t line;
};
struct HideLines {
    std::int64_t first;
    std::int64_t last;
};
struct PublishConfig {
    std::optional<std::int64_t> separatorWidth;
    std::optional<std::int64_t> colour;
    std::optional<bool> highlightOff;
};
// The tool's command that reformats the whole source.
struct FormatSource {};

struct Action {
    int line = 0;
    std::variant<TypeText, PasteText, PressKey, MoveCaret, SelectRange, SelectWord, ScrollTo,
                 HideLines, PublishConfig, FormatSource>
        what;
};

struct KeysSection {
    int line = 0;
    std::vector<Action> actions;
};

// Which plays of a file a check belongs to: as the file is written, with the IDE's defaults
// forced on it, or both.
enum class Play { Both, AsWritten, IdeDefaults };

struct Check {
    enum class Kind { Expect, Marks, IdeMarks };
    Kind kind = Kind::Expect;
    Play play = Play::Both;
    int line = 0;
    std::string text;
    std::optional<Selection> selection; // expect: checked only when given
    std::vector<MarkedRun> runs;        // marks: merged where they touch
};

struct Scenario {
    host::SessionSettings settings;
    // The file names one of the IDE's editor preferences (indentation mode, case correction, its
    // highlight, word characters): it is written for that IDE, not for the IDE's defaults.
    bool ideDeclared = false;
    bool hasIdeDefaultsChecks = false; // checks of its own for the play with the IDE's defaults
    std::string text;
    Selection selection;
    std::vector<std::variant<KeysSection, Check>> sections;
};

// The settings of a file that gives none, as scenario files have always been written: tab width
// 4 and the host indentation in columns, not the IDE's own defaults (those are the second play).
host::SessionSettings ScenarioDefaults();

// Throws ScenarioError for a malformed file. A setting the file does not give keeps its value
// in defaults.
Scenario ParseScenario(std::string_view content,
                       const host::SessionSettings& defaults = ScenarioDefaults());

// The play with the IDE's defaults: false when the file is written for other IDE preferences
// and has no checks for the defaults (it is not played so). Otherwise the settings take the
// IDE's defaults, and the checks meant for them replace those they stand for.
bool PrepareIdeDefaultsPlay(Scenario& scenario);

// The text argument of type and paste with \n, \t, \s and \\ resolved.
std::string ResolveEscapes(std::string_view argument);

} // namespace kavrel::replay
