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

struct HookState {
    EditorBinding Binding;
    std::int64_t InsertPos = 0;
    std::int64_t InsertLines = 0;
    // How many of the library's own calls (a served notification, a paste reformat) are open. A
    // notification that arrives while one is open was caused by the library's own edits.
    int OpenCalls = 0;
};

extern HookState hook;
void ResetHookState();

std::intptr_t OnEditorNotify(std::int64_t code, const void* notification);
std::intptr_t OnPasteDone();

// Process attach and detach; the DLL entry point calls these, and so do hosts that link the
// library statically.
void OnProcessAttach();
void OnProcessDetach();

} // namespace kavrel
