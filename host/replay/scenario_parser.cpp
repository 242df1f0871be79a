/*
 * Turns the text of a scenario file into a Scenario, or throws ScenarioError with the file line at
 * fault. ParseScenario runs a Parser, which gathers the lines under a header and hands them to
 * Finish once the next header or the end of the input closes the section. Settings come first
 * because later texts and positions are converted with the end-of-line mode they set. Lines and
 * words are views into the caller's text; what enters the Scenario is copied.
 * PrepareIdeDefaultsPlay then rewrites a parsed Scenario for the second play.
 */
#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "editor/scintilla.h"
#include "replay/scenario.h"

namespace kavrel::replay {

namespace {

// The text is a view into the content given to Parse and must not outlive it; the number is
// 1-based, for error messages.
struct SourceLine {
    int number;
    std::string_view text;
};

// A line feed ends a line rather than separating two: "a\nb\n" gives two lines, "a\n\n" gives "a"
// and an empty one. A last line without a line feed is still taken, and a carriage return stays in
// the text.
std::vector<SourceLine> SplitLines(std::string_view content) {
    std::vector<SourceLine> lines;
    int number = 1;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        lines.push_back({number++, content.substr(0, end)});
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

// A carriage return counts as blank, so headers and settings read the same from a file with CRLF
// line ends.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Trimming in each round drops the blanks around a word, so " a  b " gives a and b and no empty
// words. Blank text gives an empty list, which callers must rule out before reading words[0].
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (true) {
        text = Trim(text);
        if (text.empty()) return words;
        const std::size_t end = text.find_first_of(" \t");
        words.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return words;
        text.remove_prefix(end);
    }
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Takes the whole text or refuses it: from_chars must stop at the end, so "12x", " 12" and "+12"
// fail, as do empty text and values outside 64 bits. A minus sign is accepted unless the minimum
// rules the value out.
std::int64_t Integer(std::string_view text, int line, std::int64_t minimum = INT64_MIN) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw ScenarioError(line, "bad number " + Quoted(text));
    if (value < minimum)
        throw ScenarioError(line, Quoted(text) + " is below " + std::to_string(minimum));
    return value;
}

// from_chars knows no 0x prefix, so the digits start after two characters and the prefix is tested
// afterwards; the min keeps substr from throwing on shorter text. 0xFF8000 gives 16744448: blue
// 255, green 128, red 0.
std::int64_t Colour(std::string_view text, int line) {
    const std::string_view digits = text.substr(std::min<std::size_t>(2, text.size()));
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
    if (!text.starts_with("0x") || digits.empty() || digits.size() > 6 || error != std::errc() ||
        stop != end)
        throw ScenarioError(line, "bad colour " + Quoted(text) + " (write 0xBBGGRR)");
    return value;
}

// The highlight switch: "off" leaves the selection to the IDE.
bool HighlightOff(std::string_view text, int line) {
    if (text == "on") return false;
    if (text == "off") return true;
    throw ScenarioError(line, "highlight is on or off, not " + Quoted(text));
}

bool YesNo(std::string_view text, int line) {
    if (text == "yes") return true;
    if (text == "no") return false;
    throw ScenarioError(line, "expected yes or no, not " + Quoted(text));
}

Place ParsePlace(std::string_view text, int line) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        throw ScenarioError(line, "expected LINE:COLUMN, not " + Quoted(text));
    return {Integer(text.substr(0, colon), line, 0), Integer(text.substr(colon + 1), line, 0)};
}

// words holds the action's name at index 0 and must not be empty: the unsigned subtraction would
// wrap, and the message reads words[0].
void ExpectArgumentCount(const std::vector<std::string_view>& words, std::size_t least,
                         std::size_t most, int line) {
    if (words.size() - 1 < least || words.size() - 1 > most)
        throw ScenarioError(
            line, Quoted(words[0]) + " takes " +
                      (least == most ? std::to_string(least)
                                     : std::to_string(least) + " to " + std::to_string(most)) +
                      " argument(s)");
}

host::NotificationLayout NotificationLayout(std::string_view value, int line) {
    if (value == "64") return host::NotificationLayout::Pointer64;
    if (value == "32") return host::NotificationLayout::Position32;
    throw ScenarioError(line, "notifications is 64 or 32, not " + Quoted(value));
}

// Lines apply in file order. indent-mode and host-indent set the same field, and the later one
// wins, since repeated keys are detected by name. Likewise ide-preferences works on what the lines
// above it left, and lines below it can change its result.
void ApplySetting(host::SessionSettings& settings, std::string_view key, std::string_view value,
                  int line) {
    if (key == "tab-width") {
        settings.tabWidth = static_cast<int>(Integer(value, line, 1));
    } else if (key == "use-tabs") {
        settings.useTabs = YesNo(value, line);
    } else if (key == "eol") {
        if (value == "lf")
            settings.eolMode = sci::SC_EOL_LF;
        else if (value == "crlf")
            settings.eolMode = sci::SC_EOL_CRLF;
        else if (value == "cr")
            settings.eolMode = sci::SC_EOL_CR;
        else
            throw ScenarioError(line, "eol is lf, crlf or cr, not " + Quoted(value));
    } else if (key == "ide-preferences") {
        if (value != "defaults")
            throw ScenarioError(line, "ide-preferences takes defaults, not " + Quoted(value));
        settings.IdeDefaults();
    } else if (key == "indent-mode") {
        if (value == "sensitive")
            settings.indentMode = host::IndentMode::Sensitive;
        else if (value == "block")
            settings.indentMode = host::IndentMode::Block;
        else if (value == "columns")
            settings.indentMode = host::IndentMode::Columns;
        else if (value == "none")
            settings.indentMode = host::IndentMode::None;
        else
            throw ScenarioError(line, "indent-mode is sensitive, block, columns or none, not " +
                                          Quoted(value));
    } else if (key == "host-indent") {
        // The scenario files' own spelling: the host indentation in columns, or none.
        settings.indentMode =
            YesNo(value, line) ? host::IndentMode::Columns : host::IndentMode::None;
    } else if (key == "case-correction") {
        settings.caseCorrection = YesNo(value, line);
    } else if (key == "ide-highlight") {
        settings.repeatHighlight = YesNo(value, line);
    } else if (key == "word-chars") {
        if (value != "ide" && value != "scintilla")
            throw ScenarioError(line, "word-chars is ide or scintilla, not " + Quoted(value));
        settings.ideWordChars = value == "ide";
    } else if (key == "separator-width") {
        settings.separatorWidth = Integer(value, line);
    } else if (key == "colour") {
        settings.colour = Colour(value, line);
    } else if (key == "highlight") {
        // auto leaves highlightOff at the value it had; on and off clear highlightAuto and set
        // highlightOff, which is true for off.
        settings.highlightAuto = value == "auto";
        if (!settings.highlightAuto) settings.highlightOff = HighlightOff(value, line);
    } else if (key == "view-lines") {
        settings.viewLines = Integer(value, line, 1);
    } else if (key == "first-visible") {
        settings.firstVisible = Integer(value, line, 0);
    } else if (key == "served") {
        settings.served = YesNo(value, line);
    } else if (key == "notifications") {
        settings.notifications = NotificationLayout(value, line);
    } else {
        throw ScenarioError(line, "unknown setting " + Quoted(key));
    }
}

// Expects a line that is not blank, with its leading blanks removed by Finish. type and paste use
// argument, the raw text after the first space, while the other actions use words. So "type  x"
// types a space and then x, and trailing spaces count too.
Action ParseAction(std::string_view text, int line) {
    const std::size_t nameEnd = text.find(' ');
    const std::string_view name = text.substr(0, nameEnd);
    const std::string_view argument =
        nameEnd == std::string_view::npos ? std::string_view() : text.substr(nameEnd + 1);
    const std::vector<std::string_view> words = Words(text);
    Action action{line, {}};

    static const std::map<std::string_view, Key, std::less<>> keys = {
        {"enter", Key::Enter},
        {"tab", Key::Tab},
        {"backspace", Key::Backspace},
        {"delete", Key::Delete},
        {"left", Key::Left},
        {"right", Key::Right},
        {"up", Key::Up},
        {"down", Key::Down},
        {"home", Key::Home},
        {"end", Key::End},
        {"undo", Key::Undo},
        {"redo", Key::Redo},
        {"show-all", Key::ShowAll},
    };
    if (auto key = keys.find(name); key != keys.end()) {
        ExpectArgumentCount(words, 0, 0, line);
        action.what = PressKey{key->second};
    } else if (name == "type") {
        if (argument.empty()) throw ScenarioError(line, "'type' needs the text to type");
        action.what = TypeText{ResolveEscapes(argument)};
    } else if (name == "paste") {
        // Unlike type, paste accepts empty text.
        action.what = PasteText{ResolveEscapes(argument)};
    } else if (name == "caret") {
        ExpectArgumentCount(words, 1, 1, line);
        action.what = MoveCaret{ParsePlace(words[1], line)};
    } else if (name == "select") {
        ExpectArgumentCount(words, 2, 2, line);
        action.what = SelectRange{ParsePlace(words[1], line), ParsePlace(words[2], line)};
    } else if (name == "select-word") {
        ExpectArgumentCount(words, 1, 2, line);
        const int occurrence = words.size() == 3 ? static_cast<int>(Integer(words[2], line, 1)) : 1;
        action.what = SelectWord{std::string(words[1]), occurrence};
    } else if (name == "scroll") {
        ExpectArgumentCount(words, 1, 1, line);
        action.what = ScrollTo{Integer(words[1], line, 0)};
    } else if (name == "hide") {
        ExpectArgumentCount(words, 2, 2, line);
        const std::int64_t first = Integer(words[1], line, 0);
        const std::int64_t last = Integer(words[2], line, 0);
        if (last < first) throw ScenarioError(line, "hide: the last line comes before the first");
        action.what = HideLines{first, last};
    } else if (name == "format") {
        ExpectArgumentCount(words, 0, 0, line);
        action.what = FormatSource{};
    } else if (name == "config") {
        ExpectArgumentCount(words, 1, 3, line);
        PublishConfig config;
        for (std::size_t i = 1; i < words.size(); ++i) {
            // Without an equals sign the whole word is the key and the value is empty, which then
            // fails as a number, colour or switch.
            const std::size_t equals = words[i].find('=');
            const std::string_view key = words[i].substr(0, equals);
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : words[i].substr(equals + 1);
            // A key that already has a value fails its test and falls through to the error, so a
            // repeated key is refused. Keys not given stay empty, which keeps them apart from a
            // zero or an off.
            if (key == "separator-width" && !config.separatorWidth)
                config.separatorWidth = Integer(value, line);
            else if (key == "colour" && !config.colour)
                config.colour = Colour(value, line);
            else if (key == "highlight" && !config.highlightOff)
                config.highlightOff = HighlightOff(value, line);
            else
                throw ScenarioError(line, "config takes separator-width=N, colour=0xBBGGRR and "
                                          "highlight=on|off, not " +
                                              Quoted(words[i]));
        }
        action.what = config;
    } else {
        throw ScenarioError(line, "unknown action " + Quoted(name));
    }
    return action;
}

// The section's lines as one text: the line break before the next section ends it.
std::string SectionText(const std::vector<SourceLine>& lines) {
    // Line breaks go between lines, not after the last: foo alone gives "foo", foo and an empty
    // line give "foo\n". A document ending in a line break therefore needs an empty line before
    // the next header.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text.push_back('\n');
        text.append(lines[i].text);
    }
    return text;
}

// The file line on which a mark at offset of the section text stands.
int LineOfOffset(const std::vector<SourceLine>& lines, int header, std::size_t offset) {
    std::size_t start = 0;
    for (const SourceLine& line : lines) {
        if (offset <= start + line.text.size()) return line.number;
        start += line.text.size() + 1;
    }
    return lines.empty() ? header : lines.back().number;
}

// Settings and Doc fill the Scenario's own fields; the other kinds become entries in its sections.
enum class SectionKind { Settings, Doc, Keys, Expect, Marks, IdeMarks };

struct SectionHeading {
    SectionKind kind;
    bool forIdeDefaults = false; // "--- expect ide-defaults": a check for that play only
};

bool IsCheck(SectionKind kind) {
    return kind == SectionKind::Expect || kind == SectionKind::Marks ||
           kind == SectionKind::IdeMarks;
}

// Only "--- NAME" starts a section: a line of dashes alone, or dashes run into other text, is a
// line like any other (literal in a document, an error where the section expects something else).
std::optional<SectionHeading> SectionHeader(std::string_view line, int number) {
    // An indented header is ordinary text. A document line that does begin this way is read as a
    // header, and an unknown name after it is an error.
    if (!line.starts_with("--- ")) return std::nullopt;
    const std::vector<std::string_view> words = Words(line.substr(4));
    if (words.empty()) throw ScenarioError(number, "a section header is '--- NAME'");
    static const std::map<std::string_view, SectionKind, std::less<>> kinds = {
        {"settings", SectionKind::Settings}, {"doc", SectionKind::Doc},
        {"keys", SectionKind::Keys},         {"expect", SectionKind::Expect},
        {"marks", SectionKind::Marks},       {"ide-marks", SectionKind::IdeMarks}};
    const auto kind = kinds.find(words[0]);
    if (kind == kinds.end()) throw ScenarioError(number, "unknown section " + Quoted(words[0]));
    SectionHeading heading{kind->second};
    if (words.size() == 2 && words[1] == "ide-defaults" && IsCheck(heading.kind)) {
        heading.forIdeDefaults = true;
    } else if (words.size() != 1) {
        throw ScenarioError(number, "only expect, marks and ide-marks take 'ide-defaults' after "
                                    "their name");
    }
    return heading;
}

// Begin checks a section's place when its header is met; Finish reads the body once it is
// complete. An instance serves one Parse call, as its state is not reset and the result is moved
// out.
class Parser {
public:
    explicit Parser(const host::SessionSettings& defaults) { scenario_.settings = defaults; }

    Scenario Parse(std::string_view content) {
        std::optional<SectionHeading> kind;
        int header = 0;
        std::vector<SourceLine> body;
        for (const SourceLine& line : SplitLines(content)) {
            if (std::optional<SectionHeading> next = SectionHeader(line.text, line.number)) {
                // The open section is finished before the new one is checked, so errors surface in
                // file order and the settings are in place before the doc text is decoded.
                if (kind) Finish(*kind, header, body);
                Begin(next->kind, line.number);
                kind = next;
                header = line.number;
                body.clear();
            } else if (kind) {
                // Lines above the first header belong to no section and are dropped.
                body.push_back(line);
            }
        }
        if (kind) Finish(*kind, header, body);
        // Line numbers start at 1, so 0 means that no doc header was met; empty content ends here
        // too.
        if (docLine_ == 0) throw ScenarioError(1, "no doc section");
        return std::move(scenario_);
    }

private:
    // Enforces the order settings (optional), doc, then keys and checks. Any header sets seenAny_,
    // so settings is refused both when repeated and when it follows another section.
    void Begin(SectionKind kind, int line) {
        if (kind == SectionKind::Settings && seenAny_)
            throw ScenarioError(line, "settings must come first, once");
        if (kind == SectionKind::Doc && docLine_ != 0)
            throw ScenarioError(line, "a second doc section (the first is at line " +
                                          std::to_string(docLine_) + ")");
        if (kind != SectionKind::Settings && kind != SectionKind::Doc && docLine_ == 0)
            throw ScenarioError(line, "keys, expect and marks come after the doc section");
        if (kind == SectionKind::Doc) docLine_ = line;
        seenAny_ = true;
    }

    void Finish(const SectionHeading& heading, int header, const std::vector<SourceLine>& body) {
        const SectionKind kind = heading.kind;
        switch (kind) {
            case SectionKind::Settings:
                for (const SourceLine& line : body) {
                    const std::vector<std::string_view> words = Words(line.text);
                    // A # makes a comment when it opens the line; after a value it counts as an
                    // extra word and is refused below.
                    if (words.empty() || words[0].starts_with('#')) continue;
                    if (words.size() != 2)
                        throw ScenarioError(line.number, "a setting is 'key value'");
                    if (!settingsSeen_.insert(std::string(words[0])).second)
                        throw ScenarioError(line.number,
                                            "setting " + Quoted(words[0]) + " given twice");
                    ApplySetting(scenario_.settings, words[0], words[1], line.number);
                    static const std::set<std::string_view, std::less<>> ideKeys = {
                        "ide-preferences", "indent-mode",   "host-indent",
                        "case-correction", "ide-highlight", "word-chars"};
                    // Naming such a key is enough, even with the IDE's default value;
                    // PrepareIdeDefaultsPlay compares the values later.
                    if (ideKeys.count(words[0]) != 0) scenario_.ideDeclared = true;
                }
                break;
            case SectionKind::Doc: {
                // The dereference of doc.selection below depends on Decode throwing when a
                // required caret is missing.
                const MarkedText doc = Decode(body, header, /*runs=*/false, /*caretRequired=*/true);
                scenario_.text = doc.text;
                scenario_.selection = *doc.selection;
                break;
            }
            case SectionKind::Keys: {
                KeysSection keys{header, {}};
                for (const SourceLine& line : body) {
                    // For a line without text find_first_not_of gives npos, which the min turns
                    // into the line's length, so substr gives an empty view instead of throwing.
                    // Trailing blanks stay, as they may belong to a type or paste text.
                    const std::string_view text = line.text.substr(
                        std::min(line.text.size(), line.text.find_first_not_of(" \t")));
                    if (Trim(text).empty() || text.starts_with('#')) continue;
                    keys.actions.push_back(ParseAction(text, line.number));
                }
                // A section without actions is added too, and it then keeps the checks on either
                // side of it from being paired below.
                scenario_.sections.emplace_back(std::move(keys));
                break;
            }
            case SectionKind::Expect:
            case SectionKind::Marks:
            case SectionKind::IdeMarks: {
                const bool marks = kind != SectionKind::Expect;
                const MarkedText decoded = Decode(body, header, marks, false);
                Check check;
                check.kind = kind == SectionKind::Expect  ? Check::Kind::Expect
                             : kind == SectionKind::Marks ? Check::Kind::Marks
                                                          : Check::Kind::IdeMarks;
                check.line = header;
                check.text = decoded.text;
                check.selection = decoded.selection;
                check.runs = MergeTouchingRuns(decoded.runs);
                // For expect followed by expect ide-defaults, the first becomes AsWritten and the
                // second IdeDefaults, so each play has one. With a marks check between them the
                // kinds differ, and the plain expect stays Both.
                if (heading.forIdeDefaults) {
                    check.play = Play::IdeDefaults;
                    scenario_.hasIdeDefaultsChecks = true;
                    // It stands for the check of its kind right before it, in that play.
                    if (!scenario_.sections.empty())
                        if (auto* before = std::get_if<Check>(&scenario_.sections.back());
                            before != nullptr && before->kind == check.kind &&
                            before->play == Play::Both)
                            before->play = Play::AsWritten;
                }
                // Appended after the lookup above, which needs back() to be the earlier check;
                // growing the vector can also invalidate the pointer to it.
                scenario_.sections.emplace_back(std::move(check));
                break;
            }
        }
    }

    // Decodes the marks of a section and converts it to the document's line ends.
    MarkedText Decode(const std::vector<SourceLine>& body, int header, bool runs,
                      bool caretRequired) const {
        const std::string plain = SectionText(body);
        MarkedText decoded;
        try {
            decoded = runs ? DecodeRunMarks(plain) : DecodeCaretMarks(plain, caretRequired);
        } catch (const MarkError& error) {
            // A missing mark has no offset in the text, so it is reported at the section's header.
            const int line = error.offset == std::string_view::npos
                                 ? header
                                 : LineOfOffset(body, header, error.offset);
            throw ScenarioError(line, error.what());
        }
        const int eol = scenario_.settings.eolMode;
        // Reads decoded.text by reference and needs its plain line breaks, so positions are
        // converted before the text is. With CRLF, a caret at 2 in "a\nb" moves to 3, as the break
        // before it takes two bytes.
        const auto convert = [&](std::int64_t position) {
            return ToLineEndsPosition(decoded.text, position, eol);
        };
        if (decoded.selection)
            decoded.selection =
                Selection{convert(decoded.selection->anchor), convert(decoded.selection->caret)};
        for (MarkedRun& run : decoded.runs) run = MarkedRun{convert(run.start), convert(run.end)};
        decoded.text = ToLineEnds(decoded.text, eol);
        return decoded;
    }

    Scenario scenario_;
    int docLine_ = 0;
    bool seenAny_ = false;
    std::set<std::string> settingsSeen_;
};

} // namespace

// One pass from the left, so a resolved character is not looked at again: two backslashes and an n
// give a backslash and an n, not a line break. An unknown escape such as \x stays as written, and
// so does a backslash at the very end.
std::string ResolveEscapes(std::string_view argument) {
    std::string out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] == '\\' && i + 1 < argument.size()) {
            const char next = argument[i + 1];
            const char resolved = next == 'n'    ? '\n'
                                  : next == 't'  ? '\t'
                                  : next == 's'  ? ' '
                                  : next == '\\' ? '\\'
                                                 : '\0';
            if (resolved != '\0') {
                out.push_back(resolved);
                ++i;
                continue;
            }
        }
        out.push_back(argument[i]);
    }
    return out;
}

host::SessionSettings ScenarioDefaults() {
    host::SessionSettings settings;
    settings.tabWidth = 4;
    settings.indentMode = host::IndentMode::Columns;
    return settings;
}

Scenario ParseScenario(std::string_view content, const host::SessionSettings& defaults) {
    // A new Parser for each call, so the section state and seen settings of one file do not reach
    // the next.
    return Parser(defaults).Parse(content);
}

bool PrepareIdeDefaultsPlay(Scenario& scenario) {
    // Worked out on a copy, so a scenario refused below is left as it was.
    host::SessionSettings ide = scenario.settings;
    ide.IdeDefaults();
    const host::SessionSettings& own = scenario.settings;
    const bool written =
        own.indentMode == ide.indentMode && own.caseCorrection == ide.caseCorrection &&
        own.repeatHighlight == ide.repeatHighlight && own.ideWordChars == ide.ideWordChars;
    // Three cases go on: a file that names no IDE preference, even where its starting settings
    // differ from the IDE's; one whose four values already match; and one that has ide-defaults
    // checks.
    if (scenario.ideDeclared && !written && !scenario.hasIdeDefaultsChecks) return false;
    scenario.settings = ide;
    // Keys sections give a null pointer here and are kept, so this play performs the same actions.
    std::erase_if(scenario.sections, [](const auto& section) {
        const auto* check = std::get_if<Check>(&section);
        return check != nullptr && check->play == Play::AsWritten;
    });
    // What remains is marked Both or IdeDefaults and all belongs to this play, so the distinction
    // is removed.
    for (auto& section : scenario.sections)
        if (auto* check = std::get_if<Check>(&section)) check->play = Play::Both;
    return true;
}

} // namespace kavrel::replay
