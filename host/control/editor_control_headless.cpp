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
constexpr UINT SciChooseCaretX = 2399;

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

    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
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

    void Key(Scintilla::Keys key, Scintilla::KeyMod modifiers = Scintilla::KeyMod::Norm) {
        control.Key(static_cast<int>(key), static_cast<int>(modifiers));
    }

    HWND parent;
    UINT_PTR id;
    HWND window = nullptr;
    int width = 0;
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
    impl_->Key(Scintilla::Keys::Return);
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

void EditorControl::PlaceCaret(std::int64_t pos) {
    Select(pos, pos);
}

void EditorControl::Select(std::int64_t anchor, std::int64_t caret) {
    Send(sci::SCI_SETSEL, static_cast<WPARAM>(anchor), static_cast<LPARAM>(caret));
    // The mouse leaves the caret where it points: Up and Down keep that column.
    Send(SciChooseCaretX);
    Pump();
}

// As on Windows, the clipboard is the paste's only while it lasts: a formatted file's text must not
// stay behind in it (the clipboard's shape, rectangular or whole lines, comes back as plain text).
void EditorControl::Paste(std::string text) {
    std::string before = impl_->control.Clipboard();
    impl_->control.SetClipboard(std::move(text));
    Send(sci::SCI_PASTE);
    impl_->control.SetClipboard(std::move(before));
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

void EditorControl::ScrollTo(std::int64_t documentLine) {
    const LRESULT displayLine =
        Send(sci::SCI_VISIBLEFROMDOCLINE, static_cast<WPARAM>(documentLine));
    Send(sci::SCI_SETFIRSTVISIBLELINE, static_cast<WPARAM>(displayLine));
    Pump();
}

void EditorControl::HideLines(std::int64_t first, std::int64_t last) {
    Send(sci::SCI_HIDELINES, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
    Pump();
}

void EditorControl::ShowAllLines() {
    Send(sci::SCI_SHOWLINES, 0, static_cast<LPARAM>(LineCount() - 1));
    Pump();
}

std::string EditorControl::Text() const {
    const std::int64_t length = Length();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    Send(sci::SCI_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::int64_t EditorControl::Length() const {
    return Send(sci::SCI_GETLENGTH);
}
std::int64_t EditorControl::Caret() const {
    return Send(sci::SCI_GETCURRENTPOS);
}
std::int64_t EditorControl::Anchor() const {
    return Send(sci::SCI_GETANCHOR);
}

std::vector<IndicatorRun> EditorControl::IndicatorRuns(int indicator) const {
    std::vector<IndicatorRun> runs;
    const std::int64_t length = Length();
    for (std::int64_t start = 0; start < length;) {
        const auto value = static_cast<int>(
            Send(sci::SCI_INDICATORVALUEAT, static_cast<WPARAM>(indicator), start));
        std::int64_t end = Send(sci::SCI_INDICATOREND, static_cast<WPARAM>(indicator), start);
        if (end <= start || end > length) end = length;
        if (value != 0) runs.push_back(IndicatorRun{start, end, value});
        start = end;
    }
    return runs;
}

std::int64_t EditorControl::LineCount() const {
    return Send(sci::SCI_GETLINECOUNT);
}
std::int64_t EditorControl::FirstVisibleLine() const {
    return Send(sci::SCI_GETFIRSTVISIBLELINE);
}
std::int64_t EditorControl::ViewLines() const {
    return Send(sci::SCI_LINESONSCREEN);
}
int EditorControl::StyleAt(std::int64_t pos) const {
    return static_cast<int>(Send(sci::SCI_GETSTYLEAT, static_cast<WPARAM>(pos)));
}

} // namespace kavrel::host
