// On Windows the library is kavrel.dll, loaded from the program's own folder as the companion tool
// loads it, and its hook procedure is found by its exported name.
#include "session/library_link.h"

#include <string>

namespace kavrel::host {

namespace {

HMODULE library = nullptr;

// The full path keeps the search from wandering: the DLL beside the program, or none.
std::string LibraryPath() {
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "kavrel.dll";
    std::string path(program, length);
    std::size_t folderEnd = path.find_last_of("\\/");
    return folderEnd == std::string::npos ? "kavrel.dll"
                                          : path.substr(0, folderEnd + 1) + "kavrel.dll";
}

} // namespace

HOOKPROC LoadKavrel() {
    if (library == nullptr) library = LoadLibraryA(LibraryPath().c_str());
    if (library == nullptr) return nullptr;
    FARPROC procedure = GetProcAddress(library, "WndProc");
    if (procedure == nullptr) {
        UnloadKavrel();
        return nullptr;
    }
    // FARPROC is the generic function pointer; going through void (*)() says the cast is meant.
    return reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(procedure));
}

HINSTANCE KavrelModule() {
    return library;
}

void UnloadKavrel() {
    if (library != nullptr) FreeLibrary(library);
    library = nullptr;
}

} // namespace kavrel::host
