#include "real_windows.h"

#include <cstring>

#include "editor/scintilla.h"

namespace kavrel::wintest {
namespace {

constexpr const char* ParentClass = "KavrelTestParent";
constexpr const char* EditorClass = "KavrelTestEditor";
constexpr const char* ToolClass = "KavrelTestTool";
constexpr UINT SyncMessage = WM_APP + 1;
// Bounds each wait on the tool thread, so that a stuck thread can't hang the test run.
constexpr DWORD WaitLimitMs = 5000;

// A class stays registered after its windows are gone and a second registration of the name would
// fail, so later fixtures reuse the first one, along with its procedure.
void RegisterClassOnce(const char* name, WNDPROC procedure) {
    WNDCLASSA existing;
    if (GetClassInfoA(GetModuleHandleA(nullptr), name, &existing)) return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
}

HWND CreateTopLevel(const char* windowClass) {
    return CreateWindowExA(0, windowClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A window property holds a HANDLE, so the number travels as the handle's bits;
// RecordingEditor::Stamp casts it back.
HANDLE AsHandle(std::int64_t value) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

// Writes the low byte first and stops at the end of the record, so a field can be cut off: with
// size 24 and offset 23, 0x123456 leaves only 0x56, and with size 23 nothing. Going byte by byte
// also suits the unaligned offsets 15 and 23.
void PutField(unsigned char* record, DWORD size, DWORD offset, std::int64_t value) {
    for (DWORD i = 0; i < 8 && offset + i < size; ++i)
        record[offset + i] =
            static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
}

} // namespace

// A failed step leaves hook_ null, which Hooked() reports; a module that did load is still
// released by Unload.
HookedLibrary::HookedLibrary() {
    module_ = LoadLibraryA("kavrel.dll");
    if (module_ == nullptr) return;
    // FARPROC is the generic function pointer; going through void (*)() says the cast is meant.
    auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "WndProc")));
    if (procedure == nullptr) return;
    // This hook type is called after a window procedure has handled a sent message. It covers the
    // current thread only, so parents and editors must be created on the thread that built this
    // object.
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, procedure, module_, GetCurrentThreadId());
}

HookedLibrary::~HookedLibrary() {
    Unload();
}

// The hook goes first, since it points into the module's code. Clearing both members lets the
// destructor run after an explicit call without releasing anything twice.
void HookedLibrary::Unload() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    if (module_ != nullptr) FreeLibrary(module_);
    hook_ = nullptr;
    module_ = nullptr;
}

// Tests compare whole vectors, so order and count matter as much as the values; the colour appears
// only in the last message.
std::vector<ReceivedMessage> StylingMessages(std::int64_t colour) {
    return {
        {sci::SCI_SETCARETWIDTH, 3, 0},
        {sci::SCI_INDICSETSTYLE, 8, sci::INDIC_ROUNDBOX},
        {sci::SCI_INDICSETUNDER, 8, 1},
        {sci::SCI_INDICSETALPHA, 8, 100},
        {sci::SCI_INDICSETOUTLINEALPHA, 8, 150},
        {sci::SCI_INDICSETFORE, 8, static_cast<LPARAM>(colour)},
    };
}

ParentWindow::ParentWindow() {
    RegisterClassOnce(ParentClass, DefWindowProcA);
    window_ = CreateTopLevel(ParentClass);
}

ParentWindow::~ParentWindow() {
    Destroy();
}

void ParentWindow::SetStamp(std::int64_t stamp) {
    SetPropA(window_, StampProperty, AsHandle(stamp));
}

void ParentWindow::SetTool(HWND tool) {
    SetPropA(window_, ToolProperty, tool);
}

// Destroying the parent also destroys its child editors, and WM_DESTROY has been through the hook
// by the time this returns.
void ParentWindow::Destroy() {
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
}

RecordingEditor::RecordingEditor(HWND parent, std::intptr_t servedMark) : parent_(parent) {
    RegisterClassOnce(EditorClass, Procedure);
    // For a child window the menu argument is its control id; the 1 matches idFrom and wParam in
    // Notify.
    window_ = CreateWindowExA(0, EditorClass, "", WS_CHILD, 0, 0, 100, 50, parent,
                              reinterpret_cast<HMENU>(static_cast<std::intptr_t>(1)),
                              GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (servedMark != 0) SetPropA(window_, ServedProperty, reinterpret_cast<HANDLE>(servedMark));
}

RecordingEditor::~RecordingEditor() {
    // The window may already be gone with its parent. If not, the pointer is cleared first, so
    // that messages during destruction don't reach this object.
    if (IsWindow(window_)) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK RecordingEditor::Procedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    auto* self = reinterpret_cast<RecordingEditor*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message < WM_USER) return DefWindowProcA(window, message, wParam, lParam);
    if (self == nullptr) return 0;
    if (message == sci::SCI_GETDIRECTFUNCTION || message == sci::SCI_GETDIRECTPOINTER)
        ++self->directQuestions_;
    else
        self->received_.push_back({message, wParam, lParam});
    return 0;
}

void RecordingEditor::Notify(UINT code) {
    sci::Notification32 record = {};
    record.nmhdr.hwndFrom = window_;
    record.nmhdr.idFrom = 1;
    record.nmhdr.code = code;
    // Sent, not posted: the hook has run when this returns, so TakeReceived can follow without
    // pumping messages, and record stays valid on the stack throughout.
    SendMessageA(parent_, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&record));
}

std::vector<ReceivedMessage> RecordingEditor::TakeReceived() {
    std::vector<ReceivedMessage> taken;
    taken.swap(received_);
    return taken;
}

// A missing property reads as 0, the same as a stamp of 0.
std::int64_t RecordingEditor::Stamp() const {
    return reinterpret_cast<std::intptr_t>(GetPropA(window_, StampProperty));
}

// The mapping is backed by the paging file, and its name lasts only while some handle or view is
// open; MappingExists relies on that to detect a handle left open.
ConfigMapping::ConfigMapping(DWORD size) : size_(size) {
    handle_ =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, MappingName);
}

ConfigMapping::~ConfigMapping() {
    Close();
}

// Three fields of 8 bytes at 0, 15 and 23 end at byte 31, the default size. Bytes 8 to 14 belong
// to none of them and stay zero.
void ConfigMapping::Write(std::int64_t stamp, std::int64_t separatorWidth, std::int64_t colour) {
    void* view = MapViewOfFile(handle_, FILE_MAP_WRITE, 0, 0, size_);
    if (view == nullptr) return;
    auto* record = static_cast<unsigned char*>(view);
    std::memset(record, 0, size_);
    PutField(record, size_, 0, stamp);
    PutField(record, size_, 15, separatorWidth);
    PutField(record, size_, 23, colour);
    UnmapViewOfFile(view);
}

void ConfigMapping::Close() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
}

bool MappingExists() {
    HANDLE handle = OpenFileMappingA(FILE_MAP_READ, FALSE, MappingName);
    if (handle == nullptr) return false;
    // Left open, this handle would itself keep the name alive for the next check.
    CloseHandle(handle);
    return true;
}

// The events must exist before the thread that signals them starts. Waiting for ready_ means
// window_ is set when the constructor returns.
ToolWindowThread::ToolWindowThread() {
    RegisterClassOnce(ToolClass, Procedure);
    ready_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    synced_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, &threadId_);
    if (thread_ != nullptr) WaitForSingleObject(ready_, WaitLimitMs);
}

ToolWindowThread::~ToolWindowThread() {
    if (thread_ != nullptr) {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        // Run and Procedure use this object's members, so the thread has to end before they go.
        WaitForSingleObject(thread_, WaitLimitMs);
        CloseHandle(thread_);
    }
    CloseHandle(ready_);
    CloseHandle(synced_);
}

DWORD WINAPI ToolWindowThread::Run(void* self) {
    auto* tool = static_cast<ToolWindowThread*>(self);
    // Created here because a window's messages go to the thread that created it, and only that
    // thread may destroy it.
    tool->window_ = CreateTopLevel(ToolClass);
    SetWindowLongPtrA(tool->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tool));
    SetEvent(tool->ready_);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    DestroyWindow(tool->window_);
    return 0;
}

LRESULT CALLBACK ToolWindowThread::Procedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    auto* tool = reinterpret_cast<ToolWindowThread*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (tool == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_CLOSE:
            // Counted and kept open: the tests look at the window after the request.
            ++tool->closes_.count;
            // InSendMessage is true while handling a message sent from another thread, which tells
            // a sent close from a posted one.
            if (InSendMessage()) ++tool->closes_.sent;
            tool->closes_.lastWParam = wParam;
            tool->closes_.lastLParam = lParam;
            return 0;
        case SyncMessage: SetEvent(tool->synced_); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The counts are running totals and are not reset between calls.
ToolWindowThread::Closes ToolWindowThread::ReceivedSoFar() {
    // Posted messages from one thread arrive in the order they were posted, so once the tool has
    // handled this one it has handled every earlier one.
    if (PostMessageA(window_, SyncMessage, 0, 0)) WaitForSingleObject(synced_, WaitLimitMs);
    return closes_;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

} // namespace kavrel::wintest
