// The engine's line shortcuts against its full path: a short document and a run of reformatting
// actions (typing, Enter, a paste, the tool's format command, caret moves and selections) played
// twice in the same editor, with the shortcuts and without them, from the same start. After every
// action the text, caret and selection must be the same both ways, and so must each step of
// undoing it all afterwards. The editor is made once and reused; the library starts afresh for
// each play, so that nothing one play left decides the other.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "editor/scintilla.h"
#include "format/format_state.h"
#include "hook/hook.h"
#include "session/session.h"

using kavrel::host::Session;

namespace {

struct Type {
    std::string text; // typed a character at a time; "\n" is Enter
};
struct PasteText {
    std::string text;
};
struct FormatCommand {};
struct Place {
    std::int64_t anchor;
    std::int64_t caret;
};
using Action = std::variant<Type, PasteText, FormatCommand, Place>;

struct Play {
    int tabWidth = 2;
    bool useTabs = false;
    int eolMode = sci::SC_EOL_LF;
    std::string document;
    std::vector<Action> actions;
};

// Code pieces the rules and the block keywords act on, so that short inputs make real lines.
const char* const pieces[] = {" ",
                              "  ",
                              "\t",
                              ",",
                              ", ",
                              ":",
                              " : ",
                              "::",
                              ".",
                              " . ",
                              "(",
                              ")",
                              " (",
                              "( ",
                              "=",
                              " = ",
                              "+",
                              "|",
                              "\"",
                              "'",
                              "~\"",
                              "\\",
                              ";",
                              "; c",
                              "a",
                              "x1",
                              "p\\",
                              "#K",
                              "*q",
                              "And",
                              " And",
                              "Or ",
                              "XOr",
                              "As",
                              "If ",
                              "If",
                              "Not",
                              "EndIf",
                              "Else",
                              "For i",
                              "Next",
                              "While ",
                              "Wend",
                              "Procedure ",
                              "EndProcedure",
                              "Select a",
                              "Case 1",
                              "EndSelect",
                              "Done:",
                              "!mov",
                              "\xC3\xA9",
                              "\xE2\x82\xAC",
                              "\r\n",
                              "\n",
                              "\r",
                              "\n  ",
                              "\n\t",
                              ";{",
                              ";}",
                              "; kavrel-format: off",
                              "; kavrel-format: on"};

std::string SomeCode(FuzzedDataProvider& data, std::size_t most) {
    std::string text;
    const std::size_t count = data.ConsumeIntegralInRange<std::size_t>(0, most);
    for (std::size_t i = 0; i < count && data.remaining_bytes() > 0; ++i) {
        if (data.ConsumeIntegralInRange<int>(0, 7) == 0)
            text += static_cast<char>(data.ConsumeIntegral<std::uint8_t>());
        else
            text += pieces[data.ConsumeIntegralInRange<std::size_t>(0, std::size(pieces) - 1)];
    }
    return text;
}

Play ReadPlay(FuzzedDataProvider& data) {
    Play play;
    play.tabWidth = data.ConsumeIntegralInRange<int>(1, 8);
    play.useTabs = data.ConsumeBool();
    play.eolMode = data.ConsumeIntegralInRange<int>(sci::SC_EOL_CRLF, sci::SC_EOL_LF);
    play.document = SomeCode(data, 40);
    for (int i = 0; i < 8 && data.remaining_bytes() > 0; ++i) {
        switch (data.ConsumeIntegralInRange<int>(0, 6)) {
            case 0:
            case 1: play.actions.push_back(Type{SomeCode(data, 3)}); break;
            case 2: play.actions.push_back(Type{"\n"}); break;
            case 3: play.actions.push_back(PasteText{SomeCode(data, 20)}); break;
            case 4: play.actions.push_back(FormatCommand{}); break;
            default: {
                const auto anchor = data.ConsumeIntegralInRange<std::int64_t>(0, 400);
                const auto caret =
                    data.ConsumeBool() ? anchor : data.ConsumeIntegralInRange<std::int64_t>(0, 400);
                play.actions.push_back(Place{anchor, caret});
            }
        }
    }
    return play;
}

Session& Editor() {
    static Session* session = [] {
        kavrel::host::SessionSettings settings;
        settings.viewLines = 4;
        auto* s = new Session(settings, "");
        s->Start(0, 0);
        return s;
    }();
    return *session;
}

// One moment of a play: the text with its selection.
std::string Moment(Session& session) {
    auto& control = session.Control();
    return control.Text() + "\n[" + std::to_string(control.Anchor()) + "," +
           std::to_string(control.Caret()) + "]";
}

void TypeText(Session& session, const std::string& text) {
    auto& control = session.Control();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        length = std::min(length, text.size() - i);
        if (text[i] == '\n')
            control.PressEnter();
        else
            control.TypeCharacter(std::string_view(text).substr(i, length));
        i += length;
    }
}

std::vector<std::string> Played(const Play& play, bool shortcuts) {
    kavrel::formatSwitches.LineShortcuts = shortcuts;
    kavrel::OnProcessAttach(); // the library as freshly loaded
    Session& session = Editor();
    auto& control = session.Control();
    control.Send(sci::SCI_SETTABWIDTH, static_cast<WPARAM>(play.tabWidth));
    control.Send(sci::SCI_SETUSETABS, play.useTabs ? 1 : 0);
    control.Send(sci::SCI_SETEOLMODE, static_cast<WPARAM>(play.eolMode));
    control.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(play.document.c_str()));
    control.Send(sci::SCI_EMPTYUNDOBUFFER);
    control.PlaceCaret(0);
    control.Send(sci::SCI_SETFIRSTVISIBLELINE, 0);
    std::vector<std::string> moments;
    for (const Action& action : play.actions) {
        if (const auto* type = std::get_if<Type>(&action)) {
            TypeText(session, type->text);
        } else if (const auto* paste = std::get_if<PasteText>(&action)) {
            session.Paste(paste->text);
        } else if (std::holds_alternative<FormatCommand>(action)) {
            session.RequestFormat();
        } else {
            const auto& place = std::get<Place>(action);
            const std::int64_t length = control.Length();
            control.Select(std::min(place.anchor, length), std::min(place.caret, length));
        }
        moments.push_back(Moment(session));
    }
    // Undone by the message alone, without the repaint a key would wait for: the library sees
    // the changes all the same, and the text is what counts here.
    for (int step = 0; step < 32 && control.Send(sci::SCI_CANUNDO) != 0; ++step) {
        control.Send(sci::SCI_UNDO);
        moments.push_back(Moment(session));
    }
    kavrel::formatSwitches.LineShortcuts = true;
    return moments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const Play play = ReadPlay(data);
    const std::vector<std::string> with = Played(play, true);
    const std::vector<std::string> without = Played(play, false);
    for (std::size_t i = 0; i < std::max(with.size(), without.size()); ++i) {
        const std::string a = i < with.size() ? with[i] : "(none)";
        const std::string b = i < without.size() ? without[i] : "(none)";
        if (a == b) continue;
        std::fprintf(stderr,
                     "moment %zu differs\n--- with the line shortcuts\n%s\n--- without them\n%s\n",
                     i, a.c_str(), b.c_str());
        std::abort();
    }
    return 0;
}
