// The library loaded and unloaded many times over, as the tool does when the user restarts it:
// every round serves an editor, types, builds a box and pastes, with the configuration
// published, missing or cut short. Nothing may be left behind: no handle, view, window or hook,
// and no memory.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

#include "editor/scintilla.h"
#include "robustness_fixture.h"
#include "session/session.h"

#if defined(__SANITIZE_ADDRESS__)
#define KAVREL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREL_TEST_ASAN 1
#endif
#endif

#if defined(KAVREL_TEST_ASAN)
#include <sanitizer/lsan_interface.h>
// The sanitizer runtime's count of live allocations; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavrel::test {
namespace {

using host::EditorControl;
using host::Session;
using host::SessionSettings;

enum class Published { Whole, Missing, TooSmall };

// The bytes the program has allocated and not freed, where the allocator can tell.
std::optional<std::size_t> HeapInUse() {
#if defined(KAVREL_TEST_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return std::nullopt;
#endif
}

void Type(EditorControl& editor, const std::string& keys) {
    for (const char key : keys) {
        if (key == '\n')
            editor.PressEnter();
        else
            editor.TypeCharacter(std::string(1, key));
    }
}

// One load of the library: the tool serves an editor, the user works in it, the tool goes.
void ServeOneEditor(Published published, int round) {
    SessionSettings settings;
    if (published == Published::Whole) {
        settings.separatorWidth = 12;
        settings.colour = 0x00FF00;
    }
    std::optional<ToolMapping> cut; // outlives the session, as the tool's mapping would not
    Session session(settings, "If a\n");
    if (published == Published::TooSmall) {
        cut.emplace(8); // the stamp and nothing else
        cut->Write(MakeRecord(round + 1, 0, 0));
    }
    if (published != Published::Whole) SetStamp(session.ParentWindow(), round + 1);

    EditorControl& editor = session.Control();
    StartLog();
    editor.PlaceCaret(editor.Length());
    Type(editor, "x ,y\n; --\n");
    editor.PlaceCaret(editor.Length()); // after the box's closing line
    editor.PressEnter();
    session.Paste("b ,c\nd ,e\nf\n");
    editor.Select(0, 2);
    substitute::SetLogging(false);

    // The library did its work in this round: the compiled patterns, texts and buffers whose
    // release the leak checks are about do exist.
    const std::string text = editor.Text();
    EXPECT_NE(text.find("x, y"), std::string::npos) << text;
    EXPECT_NE(text.find("b, c"), std::string::npos) << text;
    EXPECT_NE(text.find("; --", text.find("; --") + 1), std::string::npos) << "a closed box\n"
                                                                           << text;
    EXPECT_EQ(CountCalls(substitute::Call::OpenFileMapping), 1u);
    // Within the round only the tool's own handle and view may stay open.
    const std::size_t toolsOwn = published == Published::Missing ? 0 : 1;
    EXPECT_EQ(substitute::OpenHandleCount(), toolsOwn);
    EXPECT_EQ(substitute::MappedViewCount(), toolsOwn);
    substitute::ClearLog();
}

TEST_F(RobustnessTest, RepeatedLoadAndUnloadLeavesNothingBehind) {
    constexpr int Rounds = 200;
    // Rounds of every kind before the heap is measured, so that whatever lasts (the substitute's
    // classes, the allocator's own caches) has settled and only a loss per round can remain.
    constexpr int WarmUpRounds = 20;
    // Any leak of a round's compiled patterns or texts adds up to far more than this.
    constexpr std::size_t Slack = 4096;
    std::optional<std::size_t> heapAfterWarmUp;
    for (int round = 0; round < Rounds; ++round) {
        const auto published = static_cast<Published>(round % 3);
        SCOPED_TRACE("round " + std::to_string(round) + ", configuration " +
                     std::to_string(round % 3));
        ServeOneEditor(published, round);
        ASSERT_EQ(substitute::OpenHandleCount(), 0u);
        ASSERT_EQ(substitute::MappedViewCount(), 0u);
        ASSERT_EQ(substitute::WindowCount(), 0u);
        ASSERT_EQ(substitute::HookCount(), 0u);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        }
        if (round + 1 == WarmUpRounds) heapAfterWarmUp = HeapInUse();
    }
    const std::optional<std::size_t> heapNow = HeapInUse();
    if (heapNow && heapAfterWarmUp) {
        EXPECT_LE(*heapNow, *heapAfterWarmUp + Slack)
            << "grew by " << (*heapNow - *heapAfterWarmUp) << " bytes over "
            << (Rounds - WarmUpRounds) << " rounds";
    }
#if defined(KAVREL_TEST_ASAN)
    // Here rather than at exit, so that a leak is this test's failure with its report.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

} // namespace
} // namespace kavrel::test
