// The DLL's entry point on Windows: load and unload of the library, always reported as success.
#ifdef _WIN32
#include "hook/hook.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH: kavrel::OnProcessAttach(); break;
        case DLL_PROCESS_DETACH: kavrel::OnProcessDetach(); break;
        default: break; // thread attach and detach: nothing to do
    }
    return TRUE;
}
#endif
