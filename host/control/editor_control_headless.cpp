// The Linux editor control: the headless Scintilla behind a window of the Win32 substitute. The
// window's procedure hands every editor message to the control, and the control's notifications
// go to the parent as WM_NOTIFY through SendMessageA, so the hooks see them as on Windows.
//
// One difference of platform is bridged here: the search and range records that Windows senders
// build hold `long` positions, 32 bits on Windows but 64 on Linux, so SCI_FINDTEXT and
// SCI_GETTEXTRANGE arrive in the Windows layout and are answered through the control's
// SCI_FINDTEXTFULL and SCI_GETTEXTRANGEFULL.
#include <algorithm>
#include <cstddef>
#include <cstdint>

// Scintilla's headers need their types first.
#include "ScintillaTypes.h"

#include "ScintillaMessages.h"
#include "ScintillaStructures.h"

#include "control/editor_control.h"
#include "control/headless/headless_platform.h"
#include "control/headless/headless_scintilla.h"
#include "editor/scintilla.h"

namespace kavrel::host {

namespace {

constexpr char ControlClassName[] = "Scintilla";
constexpr UINT WmCommand = 0x0111;

// The control's record is what the library reads as the current generation's.
static_assert(
    offsetof(Scintilla::NotificationData, position) == offsetof(sci::Notification64, position) &&
    offsetof(Scintilla::NotificationData, ch) == offsetof(sci::Notification64, ch) &&
    offsetof(Scintilla::NotificationData, modificationType) ==
        offsetof(sci::Notification64, modificationType) &&
    offsetof(Scintilla::NotificationData, text) == offsetof(sci::Notification64, text) &&
    offsetof(Scintilla::NotificationData, length) == offsetof(sci::Notification64, length) &&
    offsetof(Scintilla::NotificationData, linesAdded) ==
        offsetof(sci::Notification64, linesAdded) &&
    offsetof(Scintilla::NotificationData, updated) == offsetof(sci::Notification64, updated) &&
    sizeof(Scintilla::NotificationData) == sizeof(sci::Notification64));
static_assert(offsetof(Scintilla::NotificationData, nmhdr.hwndFrom) == offsetof(NMHDR, hwndFrom) &&
              offsetof(Scintilla::NotificationData, nmhdr.idFrom) == offsetof(NMHDR, idFrom) &&
              offsetof(Scintilla::NotificationData, nmhdr.code) == offsetof(NMHDR, code));

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

std::uint64_t directCallsInProcess = 0;

} // namespace

struct EditorControl::Impl {
    Impl(HWND parentWindow, UINT_PTR controlId)
        : parent(parentWindow), id(controlId),
          control([this](void* record) { Notify(record); }, [this](int code) { Command(code); }) {}

    // As the Windows control notifies: its own window and id in the header, sent to the parent.
    void Notify(void* record) {
        if (window == nullptr) return;
        auto* header = static_cast<NMHDR*>(record);
        header->hwndFrom = window;
        header->idFrom = id;
        SendMessageA(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(record));
    }
    void Command(int code) {
        if (window == nullptr) return;
        const WPARAM wParam = (id & 0xFFFF) | (static_cast<WPARAM>(code & 0xFFFF) << 16);
        SendMessageA(parent, WmCommand, wParam, reinterpret_cast<LPARAM>(window));
    }

    // As the Windows control's: its message handling for the owning thread, without the window.
    static LRESULT DirectFunction(LPARAM pointer, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* impl = reinterpret_cast<Impl*>(pointer);
        ++impl->directCalls;
        ++directCallsInProcess;
        return impl->Receive(message, wParam, lParam);
    }

    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case sci::SCI_GETDIRECTFUNCTION:
                return directOffered ? reinterpret_cast<LRESULT>(&DirectFunction) : 0;
            case sci::SCI_GETDIRECTPOINTER:
                return directOffered ? reinterpret_cast<LRESULT>(this) : 0;
            case sci::SCI_FINDTEXT: return FindText(wParam, lParam);
            case sci::SCI_GETTEXTRANGE: return TextRange(lParam);
            default: return control.Message(message, wParam, lParam);
        }
    }

    LRESULT FindText(WPARAM flags, LPARAM lParam) {
        auto* find = reinterpret_cast<sci::TextToFind*>(lParam);
        if (find == nullptr)
            return control.Message(static_cast<unsigned>(Scintilla::Message::FindTextFull), flags,
                                   0);
        Scintilla::TextToFindFull full{};
        full.chrg.cpMin = find->chrg.cpMin;
        full.chrg.cpMax = find->chrg.cpMax;
        full.lpstrText = find->lpstrText;
        // The control writes chrgText only when it finds something; what it leaves must come back
        // as the sender wrote it.
        full.chrgText.cpMin = find->chrgText.cpMin;
        full.chrgText.cpMax = find->chrgText.cpMax;
        const LRESULT found =
            control.Message(static_cast<unsigned>(Scintilla::Message::FindTextFull), flags,
                            reinterpret_cast<LPARAM>(&full));
        find->chrgText.cpMin = static_cast<std::int32_t>(full.chrgText.cpMin);
        find->chrgText.cpMax = static_cast<std::int32_t>(full.chrgText.cpMax);
        return found;
    }

    LRESULT TextRange(LPARAM lParam) {
        auto* range = reinterpret_cast<sci::TextRange*>(lParam);
        if (range == nullptr)
            return control.Message(static_cast<unsigned>(Scintilla::Message::GetTextRangeFull), 0,
                                   0);
        Scintilla::TextRangeFull full{};
        full.chrg.cpMin = range->chrg.cpMin;
        full.chrg.cpMax = range->chrg.cpMax;
        full.lpstrText = range->lpstrText;
        return control.Message(static_cast<unsigned>(Scintilla::Message::GetTextRangeFull), 0,
                               reinterpret_cast<LPARAM>(&full));
    }

    bool Key(Scintilla::Keys key, Scintilla::KeyMod modifiers = Scintilla::KeyMod::Norm) {
        return control.Key(static_cast<int>(key), static_cast<int>(modifiers));
    }

    HWND parent;
    UINT_PTR id;
    HWND window = nullptr;
    int width = 0;
    bool directOffered = true;
    std::uint64_t directCalls = 0;
    headless::HeadlessScintilla control;
};

namespace {

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* impl = reinterpret_cast<EditorControl::Impl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The window manager's own messages (creation, destruction) do not reach the control;
    // Scintilla's start above WM_USER.
    if (impl == nullptr || message < WM_USER)
        return DefWindowProcA(window, message, wParam, lParam);
    return impl->Receive(message, wParam, lParam);
}

} // namespace

EditorControl::EditorControl(HWND parent, UINT_PTR id, int width, int height)
    : impl_(std::make_unique<Impl>(parent, id)) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ControlWindowProc;
    windowClass.lpszClassName = ControlClassName;
    RegisterClassA(&windowClass); // fails harmlessly when an earlier control registered it
    impl_->window = CreateWindowExA(0, ControlClassName, "", WS_CHILD, 0, 0, width, height, parent,
                                    reinterpret_cast<HMENU>(id), nullptr, nullptr);
    if (impl_->window == nullptr) return;
    SetWindowLongPtrA(impl_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
    impl_->width = width;
    impl_->control.SetClientSize(width, height);
    Pump();
}

EditorControl::~EditorControl() {
    if (impl_->window != nullptr && IsWindow(impl_->window)) {
        SetWindowLongPtrA(impl_->window, GWLP_USERDATA, 0);
        DestroyWindow(impl_->window);
    }
    impl_->window = nullptr;
}

HWND EditorControl::Window() const {
    return impl_->window;
}

void EditorControl::OfferDirectFunction(bool offered) {
    impl_->directOffered = offered;
}

std::uint64_t EditorControl::DirectCalls() const {
    return impl_->directCalls;
}

std::uint64_t EditorControl::DirectCallsInProcess() {
    return directCallsInProcess;
}

LRESULT EditorControl::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageA(impl_->window, message, wParam, lParam);
}

void EditorControl::Pump() {
    if (impl_->window == nullptr) return;
    impl_->control.Pump();
}

void EditorControl::SetViewLines(std::int64_t lines) {
    const auto shown = static_cast<int>(std::clamp<std::int64_t>(lines, 1, 100000));
    impl_->control.SetClientSize(impl_->width, shown * headless::LineHeight);
    Pump();
}

void EditorControl::TypeCharacter(std::string_view utf8Character) {
    if (utf8Character.empty()) return;
    if (utf8Character == "\n" || utf8Character == "\r" || utf8Character == "\r\n") {
        PressEnter();
        return;
    }
    impl_->control.Character(utf8Character);
    Pump();
}

void EditorControl::PressEnter() {
    if (RunShortcut(ShortcutKey::Enter)) return;
    impl_->Key(Scintilla::Keys::Return);
    Pump();
}
void EditorControl::PressTab() {
    if (RunShortcut(ShortcutKey::Tab)) return;
    impl_->Key(Scintilla::Keys::Tab);
    Pump();
}
void EditorControl::Backspace() {
    impl_->Key(Scintilla::Keys::Back);
    Pump();
}
void EditorControl::Delete() {
    impl_->Key(Scintilla::Keys::Delete);
    Pump();
}
void EditorControl::MoveLeft() {
    impl_->Key(Scintilla::Keys::Left);
    Pump();
}
void EditorControl::MoveRight() {
    impl_->Key(Scintilla::Keys::Right);
    Pump();
}
void EditorControl::MoveUp() {
    impl_->Key(Scintilla::Keys::Up);
    Pump();
}
void EditorControl::MoveDown() {
    impl_->Key(Scintilla::Keys::Down);
    Pump();
}
void EditorControl::MoveHome() {
    impl_->Key(Scintilla::Keys::Home);
    Pump();
}
void EditorControl::MoveEnd() {
    impl_->Key(Scintilla::Keys::End);
    Pump();
}

// As on Windows, the clipboard is the paste's only while it lasts: a formatted file's text must not
// stay behind in it (the clipboard's shape, rectangular or whole lines, comes back as plain text).
// The text is lent to the paste, not copied: the document's copy is the only one made.
void EditorControl::Paste(std::string_view text) {
    impl_->control.LendClipboard(text);
    Send(sci::SCI_PASTE);
    impl_->control.EndLending();
    Pump();
}

void EditorControl::Undo() {
    impl_->Key(static_cast<Scintilla::Keys>('Z'), Scintilla::KeyMod::Ctrl);
    Pump();
}
void EditorControl::Redo() {
    impl_->Key(static_cast<Scintilla::Keys>('Y'), Scintilla::KeyMod::Ctrl);
    Pump();
}

} // namespace kavrel::host
