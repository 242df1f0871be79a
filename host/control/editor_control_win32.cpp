// The Windows editor control: Scintilla's own "Scintilla" window class, linked in statically and
// driven with the messages Windows delivers for a user's keys. Typed characters arrive as WM_CHAR
// in UTF-16 (the control's window is a Unicode window), keys as WM_KEYDOWN through its key map,
// and a paste goes through the real clipboard, as in the IDE.
#include <algorithm>
#include <cstring>
#include <optional>

#include "control/editor_control.h"
#include "editor/scintilla.h"

// From the control's Scintilla.h, which is not included: its message macros would clash with the
// names in editor/scintilla.h.
extern "C" int Scintilla_RegisterClasses(void* hInstance);

namespace kavrel::host {

namespace {

constexpr wchar_t ControlClassName[] = L"Scintilla";
// Serialises the clipboard between processes in one session (parallel test runs share it), so a
// paste takes the text this control put there.
constexpr wchar_t ClipboardMutexName[] = L"KavrelEditorControlClipboard";

// Scan codes in the lParam of a key message, as a keyboard sends them; bit 24 marks the keys of
// the extended block (arrows, Home, End, Delete).
constexpr LPARAM ExtendedKey = LPARAM{1} << 24;
constexpr LPARAM KeyUpFlags = (LPARAM{1} << 30) | (LPARAM{1} << 31);

struct Key {
    WPARAM virtualKey;
    LPARAM scanCode;
    bool extended;
};
constexpr Key ReturnKey{VK_RETURN, 0x1C, false};
constexpr Key TabKey{VK_TAB, 0x0F, false};
constexpr Key BackKey{VK_BACK, 0x0E, false};
constexpr Key DeleteKey{VK_DELETE, 0x53, true};
constexpr Key LeftKey{VK_LEFT, 0x4B, true};
constexpr Key RightKey{VK_RIGHT, 0x4D, true};
constexpr Key UpKey{VK_UP, 0x48, true};
constexpr Key DownKey{VK_DOWN, 0x50, true};
constexpr Key HomeKey{VK_HOME, 0x47, true};
constexpr Key EndKey{VK_END, 0x4F, true};
constexpr Key ZKey{'Z', 0x2C, false};
constexpr Key YKey{'Y', 0x15, false};

bool RegisterControlClass() {
    static const bool registered = Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
    return registered;
}

// The code points of UTF-8 text; a byte that starts no valid sequence stands for itself, as a
// single-byte code page reads it.
std::vector<char32_t> CodePoints(std::string_view utf8) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = length == 1 || (lead < 0xF8 && i + length <= utf8.size());
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || (length == 1 && lead >= 0x80)) {
            points.push_back(lead);
            ++i;
            continue;
        }
        points.push_back(code);
        i += length;
    }
    return points;
}

// UTF-16 code units, with a surrogate pair for a character above U+FFFF.
void AppendUtf16(std::wstring& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<wchar_t>(code));
        return;
    }
    code -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
}

std::wstring Utf16(std::string_view utf8) {
    std::wstring out;
    for (char32_t code : CodePoints(utf8)) AppendUtf16(out, code);
    return out;
}

// One format's data on the clipboard.
struct ClipboardItem {
    UINT format;
    std::vector<char> bytes;
};

// Formats whose data is a GDI object rather than global memory; Windows makes the bitmap again
// from the device-independent one, which is kept.
bool HoldsGdiObject(UINT format) {
    switch (format) {
        case CF_BITMAP:
        case CF_METAFILEPICT:
        case CF_PALETTE:
        case CF_ENHMETAFILE:
        case CF_OWNERDISPLAY:
        case CF_DSPBITMAP:
        case CF_DSPMETAFILEPICT:
        case CF_DSPENHMETAFILE: return true;
        default: return format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST;
    }
}

// Another program may hold the clipboard open for a moment (a clipboard manager reading what
// was copied): it is asked again for a while before giving up.
bool OpenClipboardPatiently(HWND owner) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(10);
    }
    return false;
}

// What the clipboard holds in global memory, format by format; nothing when it cannot be opened,
// which is not the same as an empty clipboard: the paste must then leave the clipboard alone.
std::optional<std::vector<ClipboardItem>> TakeClipboard(HWND owner) {
    if (!OpenClipboardPatiently(owner)) return std::nullopt;
    std::vector<ClipboardItem> items;
    for (UINT format = EnumClipboardFormats(0); format != 0;
         format = EnumClipboardFormats(format)) {
        if (HoldsGdiObject(format)) continue;
        HANDLE data = GetClipboardData(format);
        const SIZE_T size = data != nullptr ? GlobalSize(data) : 0;
        const void* source = size != 0 ? GlobalLock(data) : nullptr;
        if (source == nullptr) continue;
        const auto* first = static_cast<const char*>(source);
        items.push_back({format, std::vector<char>(first, first + size)});
        GlobalUnlock(data);
    }
    CloseClipboard();
    return items;
}

// Replaces the clipboard's content with items; true when every one of them went on it.
bool PutOnClipboard(HWND owner, const std::vector<ClipboardItem>& items) {
    if (!OpenClipboardPatiently(owner)) return false;
    EmptyClipboard();
    bool placedAll = true;
    for (const ClipboardItem& item : items) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, item.bytes.size());
        bool placed = false;
        if (memory != nullptr) {
            if (void* target = GlobalLock(memory); target != nullptr) {
                std::memcpy(target, item.bytes.data(), item.bytes.size());
                GlobalUnlock(memory);
                placed = SetClipboardData(item.format, memory) != nullptr;
            }
            if (!placed) GlobalFree(memory); // the clipboard owns it only once it took it
        }
        placedAll = placedAll && placed;
    }
    CloseClipboard();
    return placedAll;
}

// Text as the control pastes it first: Unicode text with its terminating zero.
ClipboardItem UnicodeText(const std::wstring& text) {
    const auto* first = reinterpret_cast<const char*>(text.c_str());
    return {CF_UNICODETEXT, std::vector<char>(first, first + (text.size() + 1) * sizeof(wchar_t))};
}

// What a paste puts on the clipboard for the moment it lasts: the text, marked as Windows marks
// a password manager's, so that clipboard history, the cloud clipboard and clipboard monitors
// never keep a file's text.
std::vector<ClipboardItem> TransientText(const std::wstring& text) {
    std::vector<ClipboardItem> items = {UnicodeText(text)};
    const std::vector<char> no(sizeof(DWORD), 0);
    for (const wchar_t* name : {L"ExcludeClipboardContentFromMonitorProcessing",
                                L"CanIncludeInClipboardHistory", L"CanUploadToCloudClipboard"}) {
        if (const UINT format = RegisterClipboardFormatW(name); format != 0)
            items.push_back({format, no});
    }
    return items;
}

// A control that gives no direct function: the class's procedure for everything else.
WNDPROC controlProcedure = nullptr;
LRESULT CALLBACK WithoutDirectFunction(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == sci::SCI_GETDIRECTFUNCTION || message == sci::SCI_GETDIRECTPOINTER) return 0;
    return CallWindowProcW(controlProcedure, window, message, wParam, lParam);
}

} // namespace

struct EditorControl::Impl {
    HWND window = nullptr;

    // The control reads Ctrl from the thread's keyboard state, as it does for a real key.
    void ControlKeyPress(const Key& key, wchar_t character) const {
        BYTE state[256];
        GetKeyboardState(state);
        const BYTE before = state[VK_CONTROL];
        state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
        KeyPress(key, true, character);
        state[VK_CONTROL] = before;
        SetKeyboardState(state);
    }

    void KeyPress(const Key& key, bool translatesToCharacter, wchar_t character = 0) const {
        const LPARAM down = 1 | (key.scanCode << 16) | (key.extended ? ExtendedKey : 0);
        SendMessageW(window, WM_KEYDOWN, key.virtualKey, down);
        // What TranslateMessage makes of the key; the control ignores it after its key map took
        // the key down.
        if (translatesToCharacter) SendMessageW(window, WM_CHAR, character, down);
        SendMessageW(window, WM_KEYUP, key.virtualKey, down | KeyUpFlags);
    }
};

EditorControl::EditorControl(HWND parent, UINT_PTR id, int width, int height)
    : impl_(std::make_unique<Impl>()) {
    if (!RegisterControlClass()) return;
    impl_->window =
        CreateWindowExW(0, ControlClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                        parent, reinterpret_cast<HMENU>(id), GetModuleHandleW(nullptr), nullptr);
    if (impl_->window != nullptr) Pump();
}

EditorControl::~EditorControl() {
    if (impl_->window != nullptr && IsWindow(impl_->window)) DestroyWindow(impl_->window);
}

HWND EditorControl::Window() const {
    return impl_->window;
}

void EditorControl::OfferDirectFunction(bool offered) {
    if (impl_->window == nullptr) return;
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(impl_->window, GWLP_WNDPROC));
    if (!offered && current != WithoutDirectFunction) {
        controlProcedure = current;
        SetWindowLongPtrW(impl_->window, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(&WithoutDirectFunction));
    } else if (offered && current == WithoutDirectFunction) {
        SetWindowLongPtrW(impl_->window, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(controlProcedure));
    }
}

std::uint64_t EditorControl::DirectCalls() const {
    return 0;
}

std::uint64_t EditorControl::DirectCallsInProcess() {
    return 0;
}

LRESULT EditorControl::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageA(impl_->window, message, wParam, lParam);
}

// The thread's message loop until nothing is left: the control's posted idle work (SCN_UPDATEUI,
// styling after a change), then the paint Windows generates once the queue is empty.
void EditorControl::Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The client area, which the view's lines fill, is the window less the control's scroll bars.
void EditorControl::SetViewLines(std::int64_t lines) {
    HWND window = impl_->window;
    if (window == nullptr) return;
    const auto shown = static_cast<int>(std::clamp<std::int64_t>(lines, 1, 100000));
    const auto lineHeight = static_cast<int>(Send(sci::SCI_TEXTHEIGHT, 0));
    RECT outer{};
    RECT client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int frame = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, shown * lineHeight + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

void EditorControl::TypeCharacter(std::string_view utf8Character) {
    if (utf8Character == "\n" || utf8Character == "\r" || utf8Character == "\r\n") {
        PressEnter();
        return;
    }
    // A whole key press of the character, as typed text arrives (VK_PACKET): a bare WM_CHAR of a
    // control character after a key the key map took is dropped by the control, so a tab typed
    // after Enter would vanish; the packet key is no key of the map.
    const LPARAM down = 1;
    SendMessageW(impl_->window, WM_KEYDOWN, VK_PACKET, down);
    for (wchar_t unit : Utf16(utf8Character)) SendMessageW(impl_->window, WM_CHAR, unit, down);
    SendMessageW(impl_->window, WM_KEYUP, VK_PACKET, down | KeyUpFlags);
    Pump();
}

void EditorControl::PressEnter() {
    if (RunShortcut(ShortcutKey::Enter)) return;
    impl_->KeyPress(ReturnKey, true, L'\r');
    Pump();
}
void EditorControl::PressTab() {
    if (RunShortcut(ShortcutKey::Tab)) return;
    impl_->KeyPress(TabKey, true, L'\t');
    Pump();
}
void EditorControl::Backspace() {
    impl_->KeyPress(BackKey, true, L'\b');
    Pump();
}
void EditorControl::Delete() {
    impl_->KeyPress(DeleteKey, false);
    Pump();
}
void EditorControl::MoveLeft() {
    impl_->KeyPress(LeftKey, false);
    Pump();
}
void EditorControl::MoveRight() {
    impl_->KeyPress(RightKey, false);
    Pump();
}
void EditorControl::MoveUp() {
    impl_->KeyPress(UpKey, false);
    Pump();
}
void EditorControl::MoveDown() {
    impl_->KeyPress(DownKey, false);
    Pump();
}
void EditorControl::MoveHome() {
    impl_->KeyPress(HomeKey, false);
    Pump();
}
void EditorControl::MoveEnd() {
    impl_->KeyPress(EndKey, false);
    Pump();
}

// The control converts the clipboard's line ends to the document's mode as it pastes. The
// clipboard is ours from before the text goes on it until what it held before is back: a host
// that formats files must not cost the user what they copied.
void EditorControl::Paste(std::string_view text) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, ClipboardMutexName);
    if (mutex != nullptr) WaitForSingleObject(mutex, INFINITE);
    // A clipboard that cannot be read cannot be put back: then nothing is pasted, and the caller
    // finds its text missing from the editor.
    if (const auto before = TakeClipboard(impl_->window)) {
        if (PutOnClipboard(impl_->window, TransientText(Utf16(text)))) Send(sci::SCI_PASTE, 0, 0);
        PutOnClipboard(impl_->window, *before);
    }
    if (mutex != nullptr) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    Pump();
}

// Ctrl+Z and Ctrl+Y through the key map; TranslateMessage makes control characters of them.
void EditorControl::Undo() {
    impl_->ControlKeyPress(ZKey, 0x1A);
    Pump();
}
void EditorControl::Redo() {
    impl_->ControlKeyPress(YKey, 0x19);
    Pump();
}

} // namespace kavrel::host
