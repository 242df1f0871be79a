// The library's only way in: the hook procedure, dispatch of the served editor's notifications,
// and load and unload.
#pragma once

#include <cstdint>
#include <string>

#include "hook/shared_config.h"
#include "platform/win32.h"

#ifdef _WIN32
#define KAVREL_EXPORT extern "C" __declspec(dllexport)
#else
#define KAVREL_EXPORT extern "C"
#endif

KAVREL_EXPORT LRESULT CALLBACK WndProc(int code, WPARAM wParam, LPARAM lParam);

namespace kavrel {

struct EditorBinding {
    std::string MappingName;
    HANDLE MappingHandle = nullptr;
    SharedConfig Config;
    HWND ParentWindow = nullptr;
    HWND EditorWindow = nullptr;
    HWND ToolWindow = nullptr;
};

// The message the companion tool sends a served editor to have its whole source reformatted.
// wParam: a window of the sender's, which gets the same message posted back (wParam the editor,
// lParam 1) once the reformat is done; 0 for no answer. The editor's own procedure ignores it.
constexpr char FormatRequestMessageName[] = "KAVREL_FormatSource";

struct HookState {
    EditorBinding Binding;
    std::int64_t InsertPos = 0;
    std::int64_t InsertLines = 0;
    // How many of the library's own calls (a served notification, a paste reformat) are open. A
    // notification that arrives while one is open was caused by the library's own edits.
    int OpenCalls = 0;
    // The number of the registered message that asks for the whole source to be reformatted
    // (FormatRequestMessageName); 0 until the first hook call registers it.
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
