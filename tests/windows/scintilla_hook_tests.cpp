// kavrel.dll hooked into a thread that hosts the real Scintilla 5.3 control, which notifies its
// parent with its own records (pointer-sized positions, as the current IDE's control does).
// The editor is driven as a user drives it: typed characters, keys, a paste through the clipboard.
#include <cstdint>
#include <cstring>
#include <string>

#include "control/editor_control.h"
#include "editor/scintilla.h"
#include "real_windows.h"
#include "test_harness.h"

using namespace kavrel::wintest;
using kavrel::host::EditorControl;

namespace {

constexpr UINT_PTR ControlId = 1;
constexpr int HighlightIndicator = 8;
constexpr WPARAM Utf8CodePage = sci::SC_CP_UTF8; // the IDE's mode

void CheckText(const char* file, int line, const std::string& actual, const std::string& expected) {
    if (actual == expected) return;
    ReportFailure(file, line, "the text is \"" + actual + "\", expected \"" + expected + "\"");
}
#define CHECK_TEXT(actual, expected) CheckText(__FILE__, __LINE__, actual, expected)

// One editor under a shown parent (only a shown window is painted), loaded with text before the
// library can see it, then served as the companion tool serves it.
class ServedEditor {
public:
    // direct: the control gives its direct function, as Scintilla does; otherwise it gives none.
    explicit ServedEditor(const std::string& text, bool served = true, bool direct = true)
        : control_(parent_.Window(), ControlId) {
        control_.OfferDirectFunction(direct);
        ShowWindow(parent_.Window(), SW_SHOWNOACTIVATE);
        control_.Send(sci::SCI_SETCODEPAGE, Utf8CodePage);
        control_.Send(sci::SCI_SETEOLMODE, sci::SC_EOL_LF);
        control_.Send(sci::SCI_SETUSETABS, 0);
        control_.Send(sci::SCI_SETTABWIDTH, 4);
        control_.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        control_.Send(sci::SCI_EMPTYUNDOBUFFER);
        control_.Pump();
        if (served) SetPropA(control_.Window(), ServedProperty, reinterpret_cast<HANDLE>(1));
    }

    EditorControl& Control() { return control_; }

private:
    ParentWindow parent_;
    EditorControl control_;
};

void CopyText(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes); memory != nullptr) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
}

// The clipboard's Unicode text, or "(none)".
std::wstring CopiedText(HWND owner) {
    std::wstring text = L"(none)";
    if (!OpenClipboard(owner)) return L"(not opened)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Holds the clipboard open on a thread of its own, as another program may, from the moment the
// constructor returns until `ms` milliseconds have passed or Release is called.
class ClipboardHolder {
public:
    explicit ClipboardHolder(DWORD ms) : ms_(ms) {
        opened_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &ClipboardHolder::Hold, this, 0, nullptr);
        WaitForSingleObject(opened_, 5000);
    }
    ~ClipboardHolder() {
        Release();
        CloseHandle(opened_);
        CloseHandle(release_);
    }
    void Release() {
        if (thread_ == nullptr) return;
        SetEvent(release_);
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    bool held = false;

private:
    static DWORD WINAPI Hold(void* self) {
        auto* holder = static_cast<ClipboardHolder*>(self);
        holder->held = OpenClipboard(nullptr) != 0;
        SetEvent(holder->opened_);
        WaitForSingleObject(holder->release_, holder->ms_);
        if (holder->held) CloseClipboard();
        return 0;
    }
    DWORD ms_;
    HANDLE opened_ = nullptr;
    HANDLE release_ = nullptr;
    HANDLE thread_ = nullptr;
};

} // namespace

WINDOWS_TEST(TheControlIsTheRealScintilla) {
    ServedEditor editor("");
    EditorControl& control = editor.Control();
    CHECK(control.Window() != nullptr);
    char className[32] = {};
    GetClassNameA(control.Window(), className, sizeof className);
    CHECK_TEXT(className, "Scintilla");
    // A character above U+FFFF arrives as two WM_CHAR messages, a surrogate pair.
    control.TypeCharacter("a\xF0\x9D\x84\x9E\xC3\xA9");
    CHECK_TEXT(control.Text(), "a\xF0\x9D\x84\x9E\xC3\xA9");
    CHECK_EQ(control.Caret(), 7);
    control.Paste("x\ny");
    CHECK_TEXT(control.Text(), "a\xF0\x9D\x84\x9E\xC3\xA9x\ny");
    control.Undo();
    CHECK_TEXT(control.Text(), "a\xF0\x9D\x84\x9E\xC3\xA9");
    control.Redo();
    CHECK_TEXT(control.Text(), "a\xF0\x9D\x84\x9E\xC3\xA9x\ny");
    // The view is sized in the control's own line height.
    for (int lines : {1, 40, 2000, 7}) {
        control.SetViewLines(lines);
        CHECK_EQ(control.ViewLines(), lines);
    }
}

WINDOWS_TEST(EnterReformatsTheLinesAboveInTheRealControl) {
    HookedLibrary library;
    CHECK(library.Hooked());
    ServedEditor editor("  Procedure Foo()\nx ,y = 1   \nIf a");
    EditorControl& control = editor.Control();
    control.PlaceCaret(control.Length());
    control.PressEnter();
    CHECK_TEXT(control.Text(), "  Procedure Foo()\n      x, y = 1\n      If a\n          ");
    CHECK_EQ(control.Caret(), control.Length());
    // The reformat is one undo step; the next one takes the line break.
    control.Undo();
    CHECK_TEXT(control.Text(), "  Procedure Foo()\nx ,y = 1   \nIf a\n");
}

WINDOWS_TEST(TypingReformatsInTheRealControl) {
    HookedLibrary library;
    ServedEditor editor("");
    EditorControl& control = editor.Control();
    for (const char* character : {"x", " ", ",", "y", "=", "1", "\n"})
        control.TypeCharacter(character);
    // The comma is spaced as it is typed.
    CHECK_TEXT(control.Text().substr(0, 5), "x, y=");
}

WINDOWS_TEST(APasteThroughTheClipboardIsReformatted) {
    HookedLibrary library;
    ServedEditor editor("");
    EditorControl& control = editor.Control();
    control.Paste("If x ,y\nz ,w\nEndIf\n");
    CHECK_TEXT(control.Text(), "If x, y\n    z, w\nEndIf\n");
    CHECK_EQ(control.Caret(), control.Length());
}

namespace {

// What the thread's hooks see sent to one window.
HWND countedWindow = nullptr;
std::int64_t countedMessages = 0;
LRESULT CALLBACK CountSent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && reinterpret_cast<const CWPRETSTRUCT*>(lParam)->hwnd == countedWindow)
        ++countedMessages;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

// The library calls the real control through Scintilla's direct function: its reformat sends the
// control no messages, and comes to what it does by messages where the control gives none.
WINDOWS_TEST(TheLibraryCallsTheRealControlDirectly) {
    HookedLibrary library;
    std::string pasted;
    constexpr int Repeats = 20;
    for (int i = 0; i < Repeats; ++i) pasted += "If x ,y\nz ,w\nEndIf\n";
    std::string texts[2];
    std::int64_t messages[2] = {};
    for (const bool direct : {false, true}) {
        ServedEditor editor("", true, direct);
        EditorControl& control = editor.Control();
        control.TypeCharacter("a"); // binds the editor
        control.Backspace();
        countedWindow = control.Window();
        countedMessages = 0;
        HHOOK counter =
            SetWindowsHookExW(WH_CALLWNDPROCRET, CountSent, nullptr, GetCurrentThreadId());
        control.Paste(pasted);
        UnhookWindowsHookEx(counter);
        texts[direct] = control.Text();
        messages[direct] = countedMessages;
    }
    CHECK_TEXT(texts[true], texts[false]);
    CHECK(texts[true].find("If x, y\n    z, w\nEndIf\n") == 0);
    // By messages the reformat costs several a line; called directly, the hooks see only the
    // paste and the host's own messages.
    CHECK(messages[false] - messages[true] > 3 * 3 * Repeats);
    CHECK(messages[true] < messages[false] / 2);
}

WINDOWS_TEST(ASelectionIsHighlightedInTheRealControl) {
    HookedLibrary library;
    ServedEditor editor("abc = abc + abcd");
    EditorControl& control = editor.Control();
    control.Select(0, 3);
    const auto runs = control.IndicatorRuns(HighlightIndicator);
    CHECK_EQ(runs.size(), 2);
    if (runs.size() == 2) {
        CHECK_EQ(runs[0].start, 0);
        CHECK_EQ(runs[0].end, 3);
        CHECK_EQ(runs[1].start, 6);
        CHECK_EQ(runs[1].end, 9);
    }
    control.MoveRight();
    CHECK_EQ(control.IndicatorRuns(HighlightIndicator).size(), 0);
}

WINDOWS_TEST(AnEditorWithoutTheServingMarkIsLeftAlone) {
    HookedLibrary library;
    ServedEditor editor("x ,y = 1", false);
    EditorControl& control = editor.Control();
    control.PlaceCaret(control.Length());
    control.PressEnter();
    CHECK_TEXT(control.Text(), "x ,y = 1\n");
}

WINDOWS_TEST(APasteLeavesTheClipboardAsTheUserHadIt) {
    ServedEditor editor("");
    EditorControl& control = editor.Control();
    CopyText(control.Window(), L"copied \x00E9arlier");
    control.Paste("pasted");
    CHECK_TEXT(control.Text(), "pasted");
    CHECK(CopiedText(control.Window()) == L"copied \x00E9arlier");

    OpenClipboard(control.Window());
    EmptyClipboard();
    CloseClipboard();
    control.Paste("again");
    CHECK_TEXT(control.Text(), "pastedagain");
    CHECK(CopiedText(control.Window()) == L"(none)");
}

// Another program holding the clipboard for a moment is waited for; one that keeps it is left
// with it, and then nothing is pasted rather than the user's clipboard emptied.
WINDOWS_TEST(APasteWaitsForAClipboardHeldElsewhereOrLeavesItAlone) {
    ServedEditor editor("");
    EditorControl& control = editor.Control();
    CopyText(control.Window(), L"copied");
    {
        ClipboardHolder holder(100);
        CHECK(holder.held);
        control.Paste("pasted");
    }
    CHECK_TEXT(control.Text(), "pasted");
    CHECK(CopiedText(control.Window()) == L"copied");

    ClipboardHolder holder(10000);
    CHECK(holder.held);
    control.Paste("again");
    holder.Release();
    CHECK_TEXT(control.Text(), "pasted");
    CHECK(CopiedText(control.Window()) == L"copied");
}
