/*
 * Sets up the host's side of the exchange with the library: a message-only window, window
 * properties on the editor and its parent, a shared configuration record and a thread hook. The
 * constructor puts the window, the properties and the first record in place before it installs the
 * hook, so hooked code finds them from its first call. Publish can run again later on the same
 * mapping, and RequestFormat needs the window to receive its answer.
 */
#include "session/companion_tool.h"

#include "hook/tool_contract.h"
#include "session/library_link.h"
#include "session/module_instance.h"

namespace kavrel::host {

namespace {

using contract::ConfigRecordSize;

constexpr char ToolClassName[] = "KavrelToolStandIn";

// Stamps only grow, so every publication is newer than any earlier one in this process.
std::int64_t lastStamp = 0;

LRESULT CALLBACK ToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

HANDLE AsHandle(std::int64_t value) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

} // namespace

CompanionTool::CompanionTool(HWND parent, HWND editor, bool served,
                             const std::optional<ToolConfig>& config)
    : parent_(parent) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ToolWindowProc;
    windowClass.hInstance = ProgramInstance();
    windowClass.lpszClassName = ToolClassName;
    RegisterClassA(&windowClass); // fails harmlessly when an earlier tool registered it
    window_ = CreateWindowExA(0, ToolClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ProgramInstance(), nullptr);

    if (served) SetPropA(editor, contract::ServedEditorProperty, AsHandle(1));
    SetPropA(parent_, contract::ToolWindowProperty, window_);
    if (config) Publish(*config);

    if (HOOKPROC proc = LoadKavrel(); proc != nullptr)
        hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, proc, KavrelModule(), GetCurrentThreadId());
}

CompanionTool::~CompanionTool() {
    // The hook goes first, because its procedure lives in the library that the next line unloads.
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    UnloadKavrel();
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (window_ != nullptr) DestroyWindow(window_);
}

void CompanionTool::Publish(const ToolConfig& config) {
    if (mapping_ == nullptr) {
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      ConfigRecordSize, contract::ConfigMappingName);
        if (mapping_ == nullptr) return;
        view_ = static_cast<unsigned char*>(
            MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, ConfigRecordSize));
        // The mapping handle is kept, so later calls skip this block and stop at the test below; a
        // mapping that could not be created is tried again.
        if (view_ == nullptr) return;
    }
    if (view_ == nullptr) return;
    // The first stamp is 1, so the property differs from the null that GetProp gives for a missing
    // one.
    stamp_ = ++lastStamp;
    unsigned char record[ConfigRecordSize] = {};
    contract::WriteField(record, contract::StampOffset, stamp_);
    contract::WriteField(record, contract::SeparatorWidthOffset, config.separatorWidth);
    contract::WriteField(record, contract::HighlightColourOffset, config.colour);
    record[contract::SwitchesOffset] = config.highlightOff ? contract::SwitchHighlightOff : 0;
    for (int i = 0; i < ConfigRecordSize; ++i) view_[i] = record[i];
    // Set after the whole record is in the view, so a reader that waits for a new stamp finds the
    // bytes belonging to it.
    SetPropA(parent_, contract::ConfigStampProperty, AsHandle(stamp_));
}

bool CompanionTool::RequestFormat(HWND editor) {
    const UINT request = RegisterWindowMessageA(contract::FormatRequestMessageName);
    SendMessageA(editor, request, reinterpret_cast<WPARAM>(window_), 0);
    // The answer is posted: it is in the queue once the request has been handled.
    MSG answer;
    bool answered = false;
    // The loop goes on after a match, to leave no answer queued for a later request.
    while (PeekMessageA(&answer, window_, request, request, PM_REMOVE))
        answered = answered || answer.wParam == reinterpret_cast<WPARAM>(editor);
    return answered;
}

} // namespace kavrel::host
