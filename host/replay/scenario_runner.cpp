#include "replay/scenario_runner.h"

#include <algorithm>
#include <sstream>

#include "editor/scintilla.h"
#include "hook/tool_contract.h"
#include "session/library_link.h"

namespace kavrel::replay {

namespace {

// Bytes from 0x80 up count as part of a word, so in UTF-8 text "caf" is not a whole word within
// "café".
bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}

// Takes the length from the first byte alone. A stray continuation byte gives 1, so a caller
// stepping through text still moves forward.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

class Player {
public:
    explicit Player(const Scenario& scenario)
        : session_(scenario.settings, scenario.text), control_(session_.Control()) {
        // Placed after the tool serves the editor, so it notifies like any caret move.
        session_.Start(scenario.selection.anchor, scenario.selection.caret);
    }

    // Keeps the action's line for the errors thrown by Position and SelectWord. A new alternative
    // in Action::what does not compile until it has a Do overload.
    void Play(const Action& action) {
        line_ = action.line;
        std::visit([this](const auto& what) { Do(what); }, action.what);
    }

    std::string Text() const { return control_.Text(); }
    bool CanUndo() const { return control_.Send(sci::SCI_CANUNDO, 0, 0) != 0; }
    void Undo() { control_.Undo(); }
    Selection CurrentSelection() const { return {control_.Anchor(), control_.Caret()}; }

    std::vector<MarkedRun> IndicatorRuns(int indicator = contract::OccurrenceIndicator) const {
        std::vector<MarkedRun> runs;
        for (const host::IndicatorRun& run : control_.IndicatorRuns(indicator))
            if (run.value != 0) runs.push_back({run.start, run.end});
        return MergeTouchingRuns(std::move(runs));
    }

private:
    std::int64_t Position(const Place& place) const {
        const auto lines = control_.Send(sci::SCI_GETLINECOUNT, 0, 0);
        if (place.line >= lines)
            throw ScenarioError(line_, "line " + std::to_string(place.line) +
                                           " does not exist (the document has " +
                                           std::to_string(lines) + ")");
        const auto start =
            control_.Send(sci::SCI_POSITIONFROMLINE, static_cast<WPARAM>(place.line), 0);
        const auto end =
            control_.Send(sci::SCI_GETLINEENDPOSITION, static_cast<WPARAM>(place.line), 0);
        if (place.column > end - start)
            throw ScenarioError(line_, "line " + std::to_string(place.line) + " has only " +
                                           std::to_string(end - start) + " bytes");
        return start + place.column;
    }

    void Do(const TypeText& type) {
        const std::string& text = type.text;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t length =
                std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
            if (text[i] == '\n')
                control_.PressEnter();
            else
                control_.TypeCharacter(std::string_view(text).substr(i, length));
            i += length;
        }
    }
    void Do(const PasteText& paste) { session_.Paste(paste.text); }
    void Do(const PressKey& press) {
        switch (press.key) {
            case Key::Enter: control_.PressEnter(); break;
            case Key::Tab: control_.PressTab(); break;
            case Key::Backspace: control_.Backspace(); break;
            case Key::Delete: control_.Delete(); break;
            case Key::Left: control_.MoveLeft(); break;
            case Key::Right: control_.MoveRight(); break;
            case Key::Up: control_.MoveUp(); break;
            case Key::Down: control_.MoveDown(); break;
            case Key::Home: control_.MoveHome(); break;
            case Key::End: control_.MoveEnd(); break;
            case Key::Undo: control_.Undo(); break;
            case Key::Redo: control_.Redo(); break;
            case Key::ShowAll: control_.ShowAllLines(); break;
        }
    }
    void Do(const MoveCaret& move) {
        const std::int64_t position = Position(move.place);
        control_.PlaceCaret(position);
    }
    void Do(const SelectRange& select) {
        control_.Select(Position(select.anchor), Position(select.caret));
    }
    void Do(const SelectWord& select) {
        const std::string text = control_.Text();
        int seen = 0;
        for (std::size_t at = text.find(select.word); at != std::string::npos;
             at = text.find(select.word, at + 1)) {
            const std::size_t end = at + select.word.size();
            const bool startsWord =
                at == 0 || !IsWordByte(static_cast<unsigned char>(text[at - 1]));
            const bool endsWord =
                end == text.size() || !IsWordByte(static_cast<unsigned char>(text[end]));
            if (startsWord && endsWord && ++seen == select.occurrence) {
                control_.Select(static_cast<std::int64_t>(at), static_cast<std::int64_t>(end));
                return;
            }
        }
        throw ScenarioError(line_, "the document has " + std::to_string(seen) + " whole-word '" +
                                       select.word + "', not " + std::to_string(select.occurrence));
    }
    void Do(const ScrollTo& scroll) { control_.ScrollTo(scroll.line); }
    void Do(const HideLines& hide) { control_.HideLines(hide.first, hide.last); }
    void Do(const PublishConfig& config) {
        session_.PublishConfig(config.separatorWidth, config.colour, config.highlightOff);
    }
    // Unanswered (an editor not served), it changes nothing, which the checks after it see.
    void Do(const FormatSource&) { session_.RequestFormat(); }

    host::Session session_;
    // Must stay declared after session_: members are initialised in declaration order and this one
    // comes from it.
    host::EditorControl& control_;
    int line_ = 0;
};

std::string Listing(const std::string& what, int line, const std::string& expected,
                    const std::string& actual) {
    // The differing line is looked up with plain breaks on both sides, while the listings get the
    // texts with their real line ends.
    std::ostringstream out;
    out << "  " << what << " at line " << line << " differs at document line "
        << FirstDifferingLine(ToPlainLineEnds(expected), ToPlainLineEnds(actual)) << "\n"
        << "  expected:\n"
        << VisibleListing(expected, "    ") << "  actual:\n"
        << VisibleListing(actual, "    ");
    return out.str();
}

// The report of a check that fails, or nothing when it passes.
std::optional<std::string> Verify(const Check& check, const Player& player) {
    const std::string text = player.Text();
    if (check.kind == Check::Kind::Expect) {
        const std::optional<Selection> actual =
            check.selection ? std::optional<Selection>(player.CurrentSelection()) : std::nullopt;
        if (text == check.text && actual == check.selection) return std::nullopt;
        // Two documents equal apart from the selection still show where each has it.
        return Listing("expect", check.line, EncodeCaretMarks(check.text, check.selection),
                       EncodeCaretMarks(text, actual));
    }
    const bool ide = check.kind == Check::Kind::IdeMarks;
    const std::vector<MarkedRun> runs =
        player.IndicatorRuns(ide ? host::IdeRepeatIndicator : contract::OccurrenceIndicator);
    if (text == check.text && runs == check.runs) return std::nullopt;
    return Listing(ide ? "ide-marks" : "marks", check.line, EncodeRunMarks(check.text, check.runs),
                   EncodeRunMarks(text, runs));
}

} // namespace

RunOutcome RunScenario(const Scenario& scenario) {
    Player player(scenario);
    for (const auto& section : scenario.sections) {
        if (const auto* keys = std::get_if<KeysSection>(&section)) {
            for (const Action& action : keys->actions) player.Play(action);
            continue;
        }
        // Checks for the play with the IDE's defaults wait for that play.
        const Check& check = std::get<Check>(section);
        if (check.play == Play::IdeDefaults) continue;
        if (auto failure = Verify(check, player)) return {false, *failure};
    }
    return {};
}

namespace {

// What a play leaves after each keys section and after each step of undoing it all: the text,
// the selection and both kinds of marks, as one listing per moment.
std::vector<std::string> Trace(const Scenario& scenario) {
    std::vector<std::string> moments;
    Player player(scenario);
    const auto note = [&](const std::string& when) {
        const std::string text = player.Text();
        std::ostringstream moment;
        moment << when << "\n"
               << VisibleListing(EncodeCaretMarks(text, player.CurrentSelection()), "    ")
               << "  marks:\n"
               << VisibleListing(EncodeRunMarks(text, player.IndicatorRuns()), "    ")
               << "  ide-marks:\n"
               << VisibleListing(
                      EncodeRunMarks(text, player.IndicatorRuns(host::IdeRepeatIndicator)), "    ");
        moments.push_back(moment.str());
    };
    for (const auto& section : scenario.sections) {
        const auto* keys = std::get_if<KeysSection>(&section);
        if (keys == nullptr) continue;
        for (const Action& action : keys->actions) player.Play(action);
        note("after the keys at line " + std::to_string(keys->line));
    }
    // Every reformat is one undo step of its own, both ways alike; bounded against a control that
    // would undo for ever.
    for (int step = 1; step <= 100000 && player.CanUndo(); ++step) {
        player.Undo();
        note("after undo step " + std::to_string(step));
    }
    return moments;
}

} // namespace

RunOutcome CompareShortcuts(const Scenario& scenario) {
    if (!host::SetLineShortcuts(true)) return {false, "  the library's shortcuts cannot be set\n"};
    const std::vector<std::string> with = Trace(scenario);
    host::SetLineShortcuts(false);
    std::vector<std::string> without;
    try {
        without = Trace(scenario);
    } catch (...) {
        host::SetLineShortcuts(true);
        throw;
    }
    host::SetLineShortcuts(true);
    for (std::size_t i = 0; i < std::max(with.size(), without.size()); ++i) {
        const std::string a = i < with.size() ? with[i] : "(nothing)\n";
        const std::string b = i < without.size() ? without[i] : "(nothing)\n";
        if (a != b) return {false, "  with the line shortcuts:\n" + a + "  without them:\n" + b};
    }
    return {};
}

void PrintScenario(const Scenario& scenario, std::ostream& out) {
    Player player(scenario);
    for (const auto& section : scenario.sections) {
        const auto* keys = std::get_if<KeysSection>(&section);
        if (keys == nullptr) continue;
        for (const Action& action : keys->actions) player.Play(action);
        const std::string text = player.Text();
        out << "# after the keys at line " << keys->line << "\n--- expect\n"
            << ToPlainLineEnds(EncodeCaretMarks(text, player.CurrentSelection())) << "\n";
        if (const std::vector<MarkedRun> runs = player.IndicatorRuns(); !runs.empty())
            out << "--- marks\n" << ToPlainLineEnds(EncodeRunMarks(text, runs)) << "\n";
        if (const std::vector<MarkedRun> runs = player.IndicatorRuns(host::IdeRepeatIndicator);
            !runs.empty())
            out << "--- ide-marks\n" << ToPlainLineEnds(EncodeRunMarks(text, runs)) << "\n";
    }
}

} // namespace kavrel::replay
