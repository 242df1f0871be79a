// The host's editor: the real Scintilla control in a child window of the IDE's parent window,
// driven the way a user drives it. On Linux the control is built headless behind a window of the
// Win32 substitute; on Windows it is the control's own "Scintilla" window class. Everything above
// this class (the IDE and tool stand-ins, the runners, the formatter) is the same on both.
//
// The control notifies the parent window with WM_NOTIFY as Scintilla does, so the library sees
// its notifications through the hook exactly as in the IDE. SCN_UPDATEUI and SCN_STYLENEEDED come
// only from Pump(), as on Windows they come only when the message loop runs dry; every user action
// below ends with a Pump(), as the IDE returns to its message loop after each key.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace kavrel::host {

// Keys a host may take for itself before the control sees them, as the IDE's keyboard shortcuts
// do: the key never reaches the control's key map, and no character follows it.
enum class ShortcutKey { Enter, Tab };

struct IndicatorRun {
    std::int64_t start;
    std::int64_t end;
    int value;
};

class EditorControl {
public:
    // A control of width × height pixels (the height decides SCI_LINESONSCREEN) as a child of
    // parent with the given control id. Window() is null when it could not be created.
    EditorControl(HWND parent, UINT_PTR id, int width = 800, int height = 600);
    ~EditorControl(); // destroys the window
    EditorControl(const EditorControl&) = delete;
    EditorControl& operator=(const EditorControl&) = delete;

    HWND Window() const;
    // Whether the control answers SCI_GETDIRECTFUNCTION and SCI_GETDIRECTPOINTER, as Scintilla
    // does (the default), or gives 0 to both, so that a caller must send messages. Set before
    // the control is served.
    void OfferDirectFunction(bool offered);
    // Calls made through the direct function so far, where the host counts them (the Linux
    // control; on Windows the function is Scintilla's own, and this stays 0).
    std::uint64_t DirectCalls() const;
    // The same over every control of this process, those gone included.
    static std::uint64_t DirectCallsInProcess();
    // A message to the control's window, as any sender in the IDE's thread sends it.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // What the host's message loop does when it runs dry: posted idle work, paint, idle styling.
    void Pump();
    // Resizes the view to show that many text lines (SCI_LINESONSCREEN), as the size of the IDE's
    // window decides it; the line height is the control's own.
    void SetViewLines(std::int64_t lines);

    // From now on the key runs `action` (empty: the control's key map again).
    void SetShortcut(ShortcutKey key, std::function<void()> action);

    // User actions, each through the control's own path: typed characters through its character
    // input (SCN_CHARADDED), keys through its key map or the host's shortcut, the paste as the
    // IDE's paste command (SCI_PASTE sent to the window) after the clipboard took the text.
    // A typed character comes as a character key press (VK_PACKET, as typed text that is no key
    // of the keyboard's own): it reaches the control's character input even for a tab, whose key
    // the key map would take.
    void TypeCharacter(std::string_view utf8Character); // one character, as a key press
    void PressEnter();
    void PressTab();
    void Backspace();
    void Delete();
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    void MoveHome();
    void MoveEnd();
    // As the mouse leaves them, Up and Down afterwards keep the caret's column (SCI_CHOOSECARETX).
    void PlaceCaret(std::int64_t pos);                    // a click: caret there, nothing selected
    void Select(std::int64_t anchor, std::int64_t caret); // a drag from anchor to caret
    // Line ends converted to the document's mode; afterwards the clipboard holds what it held
    // before, and no copy of the text is kept.
    void Paste(std::string_view text);
    void Undo();
    void Redo();
    void ScrollTo(std::int64_t documentLine);
    void HideLines(std::int64_t first, std::int64_t last);
    void ShowAllLines();

    // Reads for hosts and tests, through the control's messages.
    std::string Text() const;
    std::int64_t Length() const;
    std::int64_t Caret() const;
    std::int64_t Anchor() const;
    std::vector<IndicatorRun> IndicatorRuns(int indicator) const;
    std::int64_t LineCount() const;
    std::int64_t FirstVisibleLine() const; // a display line, as SCI_GETFIRSTVISIBLELINE
    std::int64_t ViewLines() const;        // SCI_LINESONSCREEN
    int StyleAt(std::int64_t pos) const;

    struct Impl; // per platform

private:
    // True when a shortcut took the key (then the view has been pumped).
    bool RunShortcut(ShortcutKey key);

    std::unique_ptr<Impl> impl_;
    std::function<void()> enterShortcut_;
    std::function<void()> tabShortcut_;
};

} // namespace kavrel::host
