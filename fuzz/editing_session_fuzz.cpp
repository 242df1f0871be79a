// Editing sessions through the real hook entry: a document of any bytes (or one grown long from a
// short description) and a run of user actions. After every action: the work it took stays
// bounded (calls to the control, and processor time per byte of text), a reformat changed nothing
// but blanks (apart from the comment texts Enter may insert), and one undo brings back the text the
// reformat saw (or, after Enter over a selection, the text before the key).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cpu_time_bound.h"
#include "editor/scintilla.h"
#include "editor/text.h"
#include "grown_document.h"
#include "session/session.h"

using kavrel::host::Session;
using kavrel::host::SessionSettings;

namespace {

// What a watcher hook, called before the library's, saw during one action.
struct Watch {
    Session* session = nullptr;
    std::uint64_t messages = 0;
    std::optional<std::string> beforeReformat; // the text when the last trigger reached the hook
};
Watch watch;

LRESULT CALLBACK WatchHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && watch.session != nullptr) {
        ++watch.messages;
        const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        const HWND editor = watch.session->EditorWindow();
        static const UINT formatRequest = RegisterWindowMessageA("KAVREL_FormatSource");
        const bool paste = sent->hwnd == editor &&
                           (sent->message == sci::SCI_PASTE || sent->message == formatRequest);
        bool charAdded = false;
        if (sent->message == WM_NOTIFY && sent->hwnd == watch.session->ParentWindow()) {
            const auto* header = reinterpret_cast<const NMHDR*>(sent->lParam);
            charAdded = header->hwndFrom == editor && header->code == sci::SCN_CHARADDED;
        }
        if (paste || charAdded) watch.beforeReformat = watch.session->Control().Text();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

[[noreturn]] void Fail(const char* what, const std::string& before, const std::string& after) {
    std::fprintf(stderr, "%s\n--- before (%zu bytes)\n%s\n--- after (%zu bytes)\n%s\n", what,
                 before.size(), before.c_str(), after.size(), after.c_str());
    std::abort();
}

// Enter may build a comment box or continue a comment: those insert prefixes, separator runs and
// one line break, and may drop a moved-down run of separator characters. A prefix is copied from
// the line above as its pattern's \s found it, which takes a vertical tab or a form feed too.
bool IsCommentBoxByte(char c) {
    return c == ';' || c == '-' || c == '=' || c == '*' || c == '\n' || c == '\r' || c == '\v' ||
           c == '\f';
}

std::string WithoutBlanks(const std::string& text, bool commentBoxAllowed) {
    std::string kept;
    for (char c : text)
        if (!kavrel::IsSpaceOrTab(c) && !(commentBoxAllowed && IsCommentBoxByte(c))) kept += c;
    return kept;
}

std::string SomeCharacter(FuzzedDataProvider& data) {
    static const char* const common[] = {",", "(",  ")", ":", ";", "=", " ", "\t", "\"", "'",
                                         "~", "\\", ".", "+", "|", "a", "b", "x",  "1",  "-"};
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return common[data.ConsumeIntegralInRange<std::size_t>(0, std::size(common) - 1)];
        case 1: return std::string(1, static_cast<char>(data.ConsumeIntegralInRange<int>(32, 126)));
        case 2: return "\xC3\xA9"; // é
        default: return std::string(1, static_cast<char>(data.ConsumeIntegral<std::uint8_t>()));
    }
}

void TypeWord(Session& session, FuzzedDataProvider& data) {
    static const char* const words[] = {
        "If ",       "EndIf",  "Procedure ", "EndProcedure", "Select ", "Case ",
        "EndSelect", "While ", "Wend",       "For ",         "Next",    "And",
        "Or",        "Xor",    "Not ",       "As ",          "Module ", "; ---"};
    std::string word = words[data.ConsumeIntegralInRange<std::size_t>(0, std::size(words) - 1)];
    for (char c : word) session.Control().TypeCharacter(std::string(1, c));
}

// Half the time the text as it is in the input, half the time grown from a short description:
// long lines, runs of blanks, thousands of lines, any line ends.
std::string SomeText(FuzzedDataProvider& data, std::size_t plainLength, std::size_t grownLimit) {
    if (!data.ConsumeBool()) return data.ConsumeRandomLengthString(plainLength);
    const std::string description = data.ConsumeRandomLengthString(160);
    FuzzedDataProvider grow(reinterpret_cast<const std::uint8_t*>(description.data()),
                            description.size());
    return kavrel::fuzzing::GrowDocument(grow, grownLimit);
}

// An action may reformat all the text it touches; some 15 us per byte in this build.
constexpr kavrel::fuzzing::TimeBound kActionBound{0.1, 40e-6};

constexpr int kActions = 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    SessionSettings settings;
    settings.tabWidth = data.ConsumeIntegralInRange<int>(1, 9);
    settings.useTabs = data.ConsumeBool();
    settings.eolMode = data.ConsumeIntegralInRange<int>(sci::SC_EOL_CRLF, sci::SC_EOL_LF);
    // The IDE's three indentation modes: in Sensitive mode the IDE re-indents on Enter before the
    // library sees the line end, so the reformat starts from the IDE's text.
    constexpr kavrel::host::IndentMode modes[] = {kavrel::host::IndentMode::Block,
                                                  kavrel::host::IndentMode::None,
                                                  kavrel::host::IndentMode::Sensitive};
    settings.indentMode = modes[data.ConsumeIntegralInRange<int>(0, 2)];
    settings.viewLines = data.ConsumeIntegralInRange<int>(1, 12);
    if (data.ConsumeBool()) settings.separatorWidth = data.ConsumeIntegral<std::int64_t>() % 5000;
    const std::string document = SomeText(data, 2000, 1 << 15);

    Session session(settings, document);
    session.Start(0, 0);
    HHOOK watcher = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchHook, nullptr, GetCurrentThreadId());
    watch = Watch{};
    watch.session = &session;
    auto& model = session.Control();

    // A run of actions is short: most of what a session can get into is reached in a few dozen
    // actions from the document it starts with, and a shorter run lets the fuzzer try more
    // documents and orders (24 actions run about twice as many sessions as 64 did).
    for (int step = 0; step < kActions && data.remaining_bytes() > 0; ++step) {
        // Enter over a selection is one undo step of the control's together with whatever its
        // notifications did (the reformat too): its undo goes back to before the key.
        const bool selected = model.Anchor() != model.Caret();
        const std::string beforeAction = selected ? model.Text() : std::string();
        watch.messages = 0;
        const std::uint64_t directCallsBefore = model.DirectCalls();
        watch.beforeReformat.reset();
        const std::size_t lengthBefore = static_cast<std::size_t>(model.Length());
        const kavrel::fuzzing::TimedWork timed;
        const int action = data.ConsumeIntegralInRange<int>(0, 17);
        bool mayReformat = true;
        bool enter = false;
        switch (action) {
            case 0:
            case 1:
            case 2: {
                const std::string typed = SomeCharacter(data);
                // A line feed typed as a character is an Enter to the library.
                enter = typed == "\n" || typed == "\r";
                model.TypeCharacter(typed);
                break;
            }
            case 3:
                model.PressEnter();
                enter = true;
                break;
            case 4: session.Paste(SomeText(data, 300, 1 << 14)); break;
            case 5: TypeWord(session, data); break;
            case 17: session.RequestFormat(); break; // the tool's format command
            default: mayReformat = false; break;
        }
        switch (action) {
            case 6: model.Backspace(); break;
            case 7: model.Delete(); break;
            case 8: {
                switch (data.ConsumeIntegralInRange<int>(0, 5)) {
                    case 0: model.MoveLeft(); break;
                    case 1: model.MoveRight(); break;
                    case 2: model.MoveUp(); break;
                    case 3: model.MoveDown(); break;
                    case 4: model.MoveHome(); break;
                    default: model.MoveEnd(); break;
                }
                break;
            }
            case 9:
                model.PlaceCaret(data.ConsumeIntegralInRange<std::int64_t>(-2, model.Length() + 2));
                break;
            case 10: {
                const auto anchor = data.ConsumeIntegralInRange<std::int64_t>(0, model.Length());
                model.Select(anchor, data.ConsumeIntegralInRange<std::int64_t>(0, model.Length()));
                break;
            }
            case 11: model.Undo(); break;
            case 12: model.Redo(); break;
            case 13:
                model.ScrollTo(data.ConsumeIntegralInRange<std::int64_t>(0, model.LineCount()));
                break;
            case 14: {
                const auto first = data.ConsumeIntegralInRange<std::int64_t>(0, model.LineCount());
                model.HideLines(first, first + data.ConsumeIntegralInRange<std::int64_t>(0, 5));
                break;
            }
            case 15: model.ShowAllLines(); break;
            case 16:
                session.PublishConfig(data.ConsumeIntegral<std::int64_t>(),
                                      data.ConsumeIntegral<std::int64_t>(), data.ConsumeBool());
                break;
            default: break;
        }

        // Every call to the control an action costs, messages and direct calls, is a bounded
        // multiple of the text it can touch: the text before it as well as after (an undo may
        // take away all it puts back on redo).
        const std::size_t touched = lengthBefore + static_cast<std::size_t>(model.Length());
        const std::uint64_t bound = 256 * (static_cast<std::uint64_t>(touched) + 64);
        const std::uint64_t calls = watch.messages + (model.DirectCalls() - directCallsBefore);
        if (calls > bound) Fail("an action took unbounded work", "", model.Text());
        timed.Check(kActionBound, touched, "an action");

        if (!mayReformat || !watch.beforeReformat) continue;
        const std::string before = *watch.beforeReformat;
        const std::string after = model.Text();
        if (after == before) continue;
        if (WithoutBlanks(before, enter) != WithoutBlanks(after, enter))
            Fail("a reformat changed more than blanks", before, after);
        watch.session = nullptr; // undo and redo are the checks' own, not the user's
        model.Undo();
        const std::string& undone = enter && selected ? beforeAction : before;
        if (model.Text() != undone) Fail("one undo did not restore the text", undone, model.Text());
        model.Redo();
        if (model.Text() != after)
            Fail("redo did not bring the reformat back", after, model.Text());
        watch.session = &session;
    }

    UnhookWindowsHookEx(watcher);
    watch = Watch{};
    return 0;
}
