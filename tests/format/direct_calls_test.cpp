// The real control called directly and by messages: every call the library makes goes one way or
// the other, the same calls either way, and the document, caret and marks come out the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "session/session.h"

namespace kavrel {
namespace {

// The indicator the library marks occurrences with, spelt out here as the tool spells it.
constexpr int OccurrenceIndicator = 8;

// Messages to the editor window that the thread's hooks see.
HWND watched = nullptr;
std::uint64_t seen = 0;
LRESULT CALLBACK CountMessages(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && reinterpret_cast<const CWPRETSTRUCT*>(lParam)->hwnd == watched) ++seen;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct Outcome {
    std::string text;
    std::int64_t caret = 0;
    std::vector<host::IndicatorRun> marks;
    std::uint64_t messages = 0;    // to the editor, the host's own among them
    std::uint64_t directCalls = 0; // through the control's function
};

using Action = void (*)(host::Session&);

Outcome Played(bool direct, Action action) {
    host::SessionSettings settings;
    settings.directFunction = direct;
    host::Session session(settings, "Procedure p(a ,b)\nx=1\nEndProcedure\nx = 1\n");
    session.Start(0, 0);
    // Bound by now: the start's own notifications asked for the function.
    const std::uint64_t directBefore = session.Control().DirectCalls();
    watched = session.EditorWindow();
    seen = 0;
    HHOOK counter =
        SetWindowsHookExA(WH_CALLWNDPROCRET, CountMessages, nullptr, GetCurrentThreadId());
    action(session);
    UnhookWindowsHookEx(counter);
    watched = nullptr;
    host::EditorControl& control = session.Control();
    return {control.Text(), control.Caret(), control.IndicatorRuns(OccurrenceIndicator), seen,
            control.DirectCalls() - directBefore};
}

TEST(DirectCallsTest, TheSameCallsEitherWayAndTheSameResult) {
    struct Case {
        const char* name;
        Action action;
    } const cases[] = {
        {"a paste of blocks",
         [](host::Session& s) {
             s.Control().MoveDown();
             s.Paste("If a ,b\nFor i=1 To 3 ; count\nDebug \"x ,y\"+ Str(i)\nNext\nEndIf\n");
         }},
        {"typing and Enter",
         [](host::Session& s) {
             s.Control().MoveDown();
             s.Control().MoveEnd();
             for (const char* typed : {" ", "+", "f", "(", "a", ",", "b", ")"})
                 s.Control().TypeCharacter(typed);
             s.Control().PressEnter();
         }},
        {"a selection highlighted", [](host::Session& s) { s.Control().Select(18, 19); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome direct = Played(true, c.action);
        const Outcome messages = Played(false, c.action);
        EXPECT_EQ(direct.text, messages.text);
        EXPECT_EQ(direct.caret, messages.caret);
        ASSERT_EQ(direct.marks.size(), messages.marks.size());
        for (std::size_t i = 0; i < direct.marks.size(); ++i) {
            EXPECT_EQ(direct.marks[i].start, messages.marks[i].start);
            EXPECT_EQ(direct.marks[i].end, messages.marks[i].end);
        }
        EXPECT_EQ(messages.directCalls, 0u);
        ASSERT_GT(direct.directCalls, 0u);
        EXPECT_EQ(messages.messages - direct.messages, direct.directCalls)
            << "every call of the library's went direct, and no more calls than messages";
    }
}

} // namespace
} // namespace kavrel
