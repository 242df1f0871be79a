// The library's only way in: the hook procedure, dispatch of the served editor's notifications,
// and load and unload.
#pragma once

#include <cstdint>
#include <string>

#include "editor/units.h"
#include "hook/shared_config.h"
#include "platform/win32.h"

#ifdef _WIN32
#define KAVREL_EXPORT extern "C" __declspec(dllexport)
#else
#define KAVREL_EXPORT extern "C"
#endif

KAVREL_EXPORT LRESULT CALLBACK WndProc(int code, WPARAM wParam, LPARAM lParam);

namespace kavrel {

// The editor being served and what its tool published.
struct EditorBinding {
    // The tool's mapping, by name, and its handle while RefreshSharedConfig has it open (it never
    // stays open past the copy). Written and read by RefreshSharedConfig.
    std::string MappingName;
    HANDLE MappingHandle = nullptr;
    // The library's copy of the tool's record, zeros until the first load. Written by
    // RefreshSharedConfig; read by it (the stamp, the colour it styles the editor with) and by
    // CompleteCommentBox (the separator width).
    SharedConfig Config;
    // The served editor, its parent and the tool's window, as the last served notification
    // found them; one of the bound editor's that the library does nothing with (its styling set,
    // a paint) leaves them as they are, the tool's window too. Written by the hook entry at each
    // one; read by the hook entry (the paste and the parent's destruction), RefreshSharedConfig,
    // and every editor message (EditorWindow).
    HWND ParentWindow = nullptr;
    HWND EditorWindow = nullptr;
    HWND ToolWindow = nullptr;
};

struct HookState {
    EditorBinding Binding;
    // The last insertion the user's edit performed: its position and the lines it added. Written
    // by the notification dispatch; InsertLines read by OnPasteDone (is the paste reformatted),
    // InsertPos by SelectRange (the paste's range starts on its line).
    Position InsertPos = 0;
    std::int64_t InsertLines = 0;
    // How many of the library's own calls (a served notification, a paste reformat) are open. A
    // notification that arrives while one is open was caused by the library's own edits. Counted
    // up and down by the hook entry around each call; read by it.
    int OpenCalls = 0;
    // The number of the registered message that asks for the whole source to be reformatted
    // (contract::FormatRequestMessageName); 0 until then. Written by the hook entry at its first
    // call; read by it and by OnFormatRequest (the answer).
    UINT FormatRequest = 0;
};

extern HookState hook;
void ResetHookState();

std::intptr_t OnEditorNotify(std::int64_t code, const void* notification);
std::intptr_t OnPasteDone();
// The tool's request to reformat the bound editor's whole source; replyTo gets the answer.
std::intptr_t OnFormatRequest(HWND replyTo);

// Process attach and detach; the DLL entry point calls these, and so do hosts that link the
// library statically.
void OnProcessAttach();
void OnProcessDetach();

} // namespace kavrel
