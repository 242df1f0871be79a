// How the library reaches a bound editor: through the function and pointer the editor gives for
// direct calls, taken only when they are a control's own, and by messages otherwise.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "editor/editor_layer.h"
#include "hook_fixture.h"

namespace kavrel::test {
namespace {

int directCalls = 0;

// A control's direct function: the fake editor's own handling, without the window.
LRESULT FakeDirect(LPARAM pointer, UINT message, WPARAM wParam, LPARAM lParam) {
    ++directCalls;
    return reinterpret_cast<FakeEditor*>(pointer)->Handle(message, wParam, lParam);
}

// Code, but not the control's: it answers nothing.
LRESULT AnswersNothing(LPARAM, UINT, WPARAM, LPARAM) {
    ++directCalls;
    return 0;
}

int someData = 0;

class DirectAccessTest : public HookTest {
protected:
    void SetUp() override {
        HookTest::SetUp();
        directCalls = 0;
        editor.selectionEnd = 1; // a selection change, so that the highlight asks the editor
    }
    void GiveDirect(FakeEditor& fake, LRESULT function, LRESULT pointer) {
        fake.directFunction = function;
        fake.directPointer = pointer;
    }
    static LRESULT Address(const void* p) { return reinterpret_cast<LRESULT>(p); }
    static LRESULT Function(sci::DirectFunction f) { return reinterpret_cast<LRESULT>(f); }
};

TEST_F(DirectAccessTest, AFunctionIsCalledOnlyWhenItIsTheControlsOwnCode) {
    const auto heap = std::make_unique<char>();
    struct Case {
        const char* name;
        LRESULT function;
        bool pointerGiven; // the fake editor itself, or 0
        bool direct;
    } const cases[] = {
        {"the control's function and pointer", Function(FakeDirect), true, true},
        {"no function", 0, true, false},
        {"no pointer", Function(FakeDirect), false, false},
        {"a small number", 1, true, false},
        {"the lowest number", LRESULT{INT64_MIN}, true, false},
        {"the program's data", Address(&someData), true, false},
        {"the heap", Address(heap.get()), true, false},
        {"code that does not answer the pointer back", Function(AnswersNothing), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnProcessDetach();
        OnProcessAttach();
        GiveDirect(editor, c.function, c.pointerGiven ? Address(&editor) : 0);
        directCalls = 0;
        StartLog();
        Notify(editorWindow, parent, sci::SCN_UPDATEUI);
        const std::vector<UINT> sent = MessagesTo(editorWindow);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], sci::SCI_GETDIRECTFUNCTION);
        EXPECT_EQ(sent[1], sci::SCI_GETDIRECTPOINTER);
        if (c.direct) {
            EXPECT_EQ(sent.size(), 2u) << "the highlight went by direct calls";
            EXPECT_GT(directCalls, 1);
        } else {
            EXPECT_GT(sent.size(), 2u) << "the highlight went by messages";
            EXPECT_LE(directCalls, 1) << "called once at most, to check it";
        }
        EXPECT_EQ(editorLayer.Direct.Function != nullptr, c.direct);
    }
}

TEST_F(DirectAccessTest, AskedOncePerBoundWindowAndForgottenWhenTheWindowGoes) {
    GiveDirect(editor, Function(FakeDirect), Address(&editor));
    FakeEditor other;
    HWND otherWindow = AddEditor(other, parent);
    Serve(otherWindow, parent);
    const auto asks = [](HWND window) {
        const std::vector<UINT> sent = MessagesTo(window);
        return Count(sent, sci::SCI_GETDIRECTFUNCTION) + Count(sent, sci::SCI_GETDIRECTPOINTER);
    };

    StartLog();
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    EXPECT_EQ(asks(editorWindow), 2u) << "asked once";

    // Another editor binds: it is asked, gives nothing, and gets messages.
    StartLog();
    Notify(otherWindow, parent, sci::SCN_UPDATEUI);
    EXPECT_EQ(asks(otherWindow), 2u);
    EXPECT_EQ(editorLayer.Direct.Window, otherWindow);
    EXPECT_EQ(editorLayer.Direct.Function, nullptr);
    // Back to the first: asked again, called directly again.
    StartLog();
    directCalls = 0;
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    EXPECT_EQ(asks(editorWindow), 2u);
    EXPECT_GT(directCalls, 0);

    // The window goes, and its control with it: nothing of it may be called again.
    DestroyWindow(otherWindow);
    EXPECT_EQ(editorLayer.Direct.Window, editorWindow) << "another window's end changes nothing";
    DestroyWindow(editorWindow);
    EXPECT_EQ(editorLayer.Direct.Window, nullptr);
    EXPECT_EQ(editorLayer.Direct.Function, nullptr);
    directCalls = 0;
    EXPECT_EQ(SendEditor(sci::SCI_GETTEXTLENGTH, 0, 0), 0) << "a message to a window that is gone";
    EXPECT_EQ(directCalls, 0);
}

} // namespace
} // namespace kavrel::test
