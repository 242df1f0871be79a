// A small stand-in for the served editor and its windows, for tests that check the messages the
// library sends. The fake editor answers only what the library asks of it, over a plain byte
// document; the substitute's call log shows every message, property lookup and mapping call.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/editor_layer.h"
#include "editor/scintilla.h"
#include "hook/hook.h"
#include "platform/win32.h"

namespace kavrel::test {

struct FakeEditor {
    std::string doc; // the document's UTF-8 bytes; lines end in '\n'
    std::int64_t selectionStart = 0;
    std::int64_t selectionEnd = 0;
    std::string tag;        // what SCI_GETTAG copies out
    LRESULT tagLength = -1; // what it reports; -1: the tag's own length
    std::int64_t targetStart = 0;
    std::int64_t targetEnd = 0;
    struct Fill {
        std::int64_t start, length;
        bool operator==(const Fill&) const = default;
    };
    std::vector<Fill> fills;
    std::vector<Fill> clears;
    // What each indicator shows, as the control keeps it: a fill marks its range in the current
    // indicator, a clear removes the marks that begin in its range.
    std::int64_t currentIndicator = 0;
    std::map<std::int64_t, std::vector<Fill>> marked;
    // When set, the message echoMessage makes the editor announce an insertion at echoPosition
    // to notifyParent while it handles the message, as the control announces its edits.
    HWND notifyParent = nullptr;
    UINT echoMessage = 0;
    std::int64_t echoPosition = 0;
    HWND echoFrom = nullptr; // the window the announcement names; the editor itself when null
    HWND self = nullptr;
    // What SCI_GETDIRECTFUNCTION and SCI_GETDIRECTPOINTER answer: none, unless a test gives one.
    LRESULT directFunction = 0;
    LRESULT directPointer = 0;

    // The record lives on the stack. That is enough because SendMessageA returns only after the
    // parent's procedure is done with it.
    void AnnounceInsertion() const {
        sci::Notification64 n{};
        n.nmhdr.hwndFrom = echoFrom != nullptr ? echoFrom : self;
        n.nmhdr.code = sci::SCN_MODIFIED;
        n.position = static_cast<std::intptr_t>(echoPosition);
        n.modificationType = sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER;
        n.length = 1;
        SendMessageA(notifyParent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    }

    std::int64_t LineStart(std::int64_t line) const {
        if (line < 0) return -1;
        std::int64_t start = 0;
        for (std::int64_t n = 0; n < line; ++n) {
            const auto end = doc.find('\n', static_cast<std::size_t>(start));
            if (end == std::string::npos) return n + 1 == line ? Length() : -1;
            start = static_cast<std::int64_t>(end) + 1;
        }
        return start;
    }
    std::int64_t LineEnd(std::int64_t line) const {
        const std::int64_t start = LineStart(line);
        if (start < 0) return -1;
        const auto end = doc.find('\n', static_cast<std::size_t>(start));
        return end == std::string::npos ? Length() : static_cast<std::int64_t>(end);
    }
    std::int64_t Length() const { return static_cast<std::int64_t>(doc.size()); }

    static bool IsWordByte(unsigned char c) {
        // Bytes from 0x80 up count as word bytes, so a multi-byte UTF-8 character never forms a
        // word boundary. Setting bit 0x20 maps capitals onto small letters, so one range check
        // covers both.
        return c == '_' || c >= 0x80 || (c >= '0' && c <= '9') ||
               ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    }
    // Folds ASCII only; accented letters in UTF-8 must match byte for byte even when case is
    // ignored.
    static unsigned char Folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; }

    // Literal search, where a regular expression's "." matches any byte: all these tests need.
    LRESULT Find(int flags, sci::TextToFind& search) const {
        const std::string sought = search.lpstrText;
        // The last start at which the sought text still fits before both cpMax and the document's
        // end: length 10, cpMax 8 and three sought bytes give 5. It is negative when the text is
        // longer than the document, and the loop then never runs.
        const std::int64_t last = std::min<std::int64_t>(search.chrg.cpMax, Length()) -
                                  static_cast<std::int64_t>(sought.size());
        // Searches forwards only, and an empty sought text finds nothing.
        for (std::int64_t at = search.chrg.cpMin; !sought.empty() && at <= last; ++at) {
            bool same = true;
            for (std::size_t i = 0; same && i < sought.size(); ++i) {
                const auto a = static_cast<unsigned char>(doc[at + i]);
                const auto b = static_cast<unsigned char>(sought[i]);
                same = (flags & sci::SCFIND_MATCHCASE) ? a == b : Folded(a) == Folded(b);
                // Comes after the comparison to overrule it. The sought text's length still equals
                // the match's length, so the end computed below holds for patterns too.
                if ((flags & sci::SCFIND_REGEXP) && b == '.') same = true;
            }
            const std::int64_t end = at + static_cast<std::int64_t>(sought.size());
            // The neighbours are looked up in the document, not in the searched range, so a word
            // byte just before cpMin also rules a match out. Either end of the document counts as
            // a boundary.
            if (same && (flags & sci::SCFIND_WHOLEWORD)) {
                same = (at == 0 || !IsWordByte(doc[at - 1])) &&
                       (end == Length() || !IsWordByte(doc[end]));
            }
            if (same) {
                // Written on a hit only; after a return of -1 the caller's chrgText is as it was.
                search.chrgText = {static_cast<std::int32_t>(at), static_cast<std::int32_t>(end)};
                return at;
            }
        }
        return -1;
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        const auto w = static_cast<std::int64_t>(wParam);
        if (notifyParent != nullptr && message == echoMessage) AnnounceInsertion();
        switch (message) {
            case sci::SCI_POSITIONFROMLINE: return LineStart(w);
            case sci::SCI_GETLINEENDPOSITION: return LineEnd(w);
            case sci::SCI_GETLINEINDENTPOSITION: {
                std::int64_t at = LineStart(w);
                if (at < 0) return Length();
                while (at < Length() && (doc[at] == ' ' || doc[at] == '\t')) ++at;
                return at;
            }
            case sci::SCI_GETDIRECTFUNCTION: return directFunction;
            case sci::SCI_GETDIRECTPOINTER: return directPointer;
            case sci::SCI_GETTEXTLENGTH: return Length();
            case sci::SCI_GETSELECTIONSTART: return selectionStart;
            case sci::SCI_GETSELECTIONEND: return selectionEnd;
            case sci::SCI_GETTEXTRANGE: {
                auto* range = reinterpret_cast<sci::TextRange*>(lParam);
                const std::int64_t from = range->chrg.cpMin;
                const std::int64_t to = std::min<std::int64_t>(range->chrg.cpMax, Length());
                std::int64_t n = 0;
                for (; from + n < to; ++n) range->lpstrText[n] = doc[from + n];
                range->lpstrText[n] = '\0';
                return n;
            }
            case sci::SCI_FINDTEXT:
                return Find(static_cast<int>(wParam), *reinterpret_cast<sci::TextToFind*>(lParam));
            case sci::SCI_GETTAG:
                std::memcpy(reinterpret_cast<char*>(lParam), tag.data(), tag.size());
                return tagLength < 0 ? static_cast<LRESULT>(tag.size()) : tagLength;
            case sci::SCI_SETTARGETSTART: targetStart = w; return 0;
            case sci::SCI_SETTARGETEND: targetEnd = w; return 0;
            case sci::SCI_GETTARGETSTART: return targetStart;
            case sci::SCI_GETTARGETEND: return targetEnd;
            case sci::SCI_REPLACETARGET: {
                const std::string text = reinterpret_cast<const char*>(lParam);
                doc.replace(targetStart, targetEnd - targetStart, text);
                targetEnd = targetStart + static_cast<std::int64_t>(text.size());
                return static_cast<LRESULT>(text.size());
            }
            case sci::SCI_SETINDICATORCURRENT: currentIndicator = w; return 0;
            case sci::SCI_INDICATORFILLRANGE:
                fills.push_back({w, lParam});
                marked[currentIndicator].push_back({w, lParam});
                return 0;
            case sci::SCI_INDICATORCLEARRANGE: {
                clears.push_back({w, lParam});
                std::vector<Fill>& marks = marked[currentIndicator];
                std::erase_if(marks,
                              [&](const Fill& m) { return m.start >= w && m.start < w + lParam; });
                return 0;
            }
            default: return 0;
        }
    }
};

// Leads a window procedure, which gets only the handle, to the fake behind it. The map does not
// own the fakes, so each must live as long as messages can reach its window.
inline std::map<HWND, FakeEditor*> fakeEditors;

inline LRESULT CALLBACK FakeEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = fakeEditors.find(window);
    // A window without an entry, such as one still being created by AddEditor, gets 0 for each
    // message.
    if (found == fakeEditors.end()) return 0;
    found->second->self = window;
    return found->second->Handle(message, wParam, lParam);
}

inline LRESULT CALLBACK PlainProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

inline ATOM RegisterWindowClass(const char* name, WNDPROC procedure) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass);
}

// The library loaded, an editor under a parent window, and the companion tool's window.
class LibraryTest : public ::testing::Test {
protected:
    // The classes have to exist before windows of them are made, and the library is attached
    // before the first window appears. A failed ASSERT here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        substitute::ResetAll();
        fakeEditors.clear();
        ASSERT_NE(RegisterWindowClass("FakeEditor", FakeEditorProc), 0);
        ASSERT_NE(RegisterWindowClass("Plain", PlainProc), 0);
        OnProcessAttach();
        parent = Create("Plain");
        tool = Create("Plain");
        editorWindow = AddEditor(editor, parent);
    }
    void TearDown() override {
        // Detaching comes first, while the map still leads to the fakes, so messages sent on the
        // way out are still answered.
        OnProcessDetach();
        fakeEditors.clear();
        substitute::ResetAll();
    }

    static HWND Create(const char* className, HWND parentWindow = nullptr) {
        return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, parentWindow, nullptr, nullptr,
                               nullptr);
    }
    static HWND AddEditor(FakeEditor& fake, HWND parentWindow) {
        HWND window = Create("FakeEditor", parentWindow);
        // The handle is the key, so the entry can be made only once the window exists. Tests call
        // this again for further editors.
        fakeEditors[window] = &fake;
        return window;
    }
    // Editor-layer tests talk to the editor without going through the hook.
    void Bind() { hook.Binding.EditorWindow = editorWindow; }

    // Clears before logging goes on, so a test can call it again midway to look at the next step
    // alone.
    static void StartLog() {
        substitute::ClearLog();
        substitute::SetLogging(true);
    }
    // Returns copies, which stay as they are when later calls extend or clear the log.
    static std::vector<substitute::LoggedCall> Calls(substitute::Call kind) {
        std::vector<substitute::LoggedCall> calls;
        for (const auto& call : substitute::Log())
            if (call.call == kind) calls.push_back(call);
        return calls;
    }
    // The messages sent to a window, in order.
    static std::vector<UINT> MessagesTo(HWND window) {
        std::vector<UINT> messages;
        for (const auto& call : Calls(substitute::Call::SendMessage))
            if (call.window == window) messages.push_back(call.message);
        return messages;
    }

    // Each test runs on its own fixture object, so these fields start from their defaults every
    // time.
    FakeEditor editor;
    HWND parent = nullptr;
    HWND tool = nullptr;
    HWND editorWindow = nullptr;
};

} // namespace kavrel::test
