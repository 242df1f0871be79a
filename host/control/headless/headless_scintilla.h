// One Scintilla 5 control with no window system behind it: Scintilla's own core and ScintillaBase,
// completed by the headless platform layer. It is driven as a window procedure drives the control
// on Windows: messages, typed characters, key presses, and the work the message loop does when it
// runs dry. Scintilla's headers stay inside the implementation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kavrel::host::headless {

class HeadlessScintilla {
public:
    // record: Scintilla's notification record (its NotificationData, pointer-sized positions),
    // with the header's window and id left for the receiver to fill in, as a window's owner
    // knows them. The receiver may change the record; it is a copy.
    using NotificationSink = std::function<void(void* record)>;
    // WM_COMMAND codes (SCEN_CHANGE) for the parent.
    using CommandSink = std::function<void(int code)>;

    HeadlessScintilla(NotificationSink notify, CommandSink command);
    ~HeadlessScintilla();
    HeadlessScintilla(const HeadlessScintilla&) = delete;
    HeadlessScintilla& operator=(const HeadlessScintilla&) = delete;

    // A Scintilla message, as the control's window procedure receives it. A fault inside the
    // control is caught and reported through SCI_GETSTATUS, as on Windows.
    std::intptr_t Message(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam);

    // The client area in pixels (WM_SIZE).
    void SetClientSize(int width, int height);
    // A typed character (WM_CHAR): one UTF-8 character through the control's character input,
    // so that SCN_CHARADDED fires.
    void Character(std::string_view utf8);
    // A key press (WM_KEYDOWN) through the key map: a Scintilla key code (SCK_*, or a letter)
    // with SCMOD_* modifiers. True when the key map took the key.
    bool Key(int key, int modifiers);
    // The clipboard that SCI_COPY and SCI_CUT fill and SCI_PASTE reads: plain UTF-8 text.
    void SetClipboard(std::string text);
    const std::string& Clipboard() const;
    // Until EndLending, SCI_PASTE inserts `text` (the caller's bytes, not copied) in place of the
    // clipboard's, which is kept as it was; a copy or cut ends the lending.
    void LendClipboard(std::string_view text);
    void EndLending();

    // What the Windows message loop does for the control until it runs dry: the posted idle
    // work, then the paint of what was invalidated, then idle styling. SCN_UPDATEUI and
    // SCN_STYLENEEDED come from here.
    void Pump();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kavrel::host::headless
