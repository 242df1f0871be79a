// On Windows the library is kavrel.dll, loaded from the program's own folder as the companion tool
// loads it, and its hook procedure is found by its exported name.
#include "session/library_link.h"

#include <string>

namespace kavrel::host {

namespace {

HMODULE library = nullptr;
std::string loadProblem;

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                        nullptr, nullptr);
    return text;
}

// The full path keeps the search from wandering: the DLL beside the program, or none. Wide, so
// that a folder named in any language is found.
std::wstring LibraryPath() {
    std::wstring program(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size()) return L"kavrel.dll";
    program.resize(length);
    const std::size_t folderEnd = program.find_last_of(L"\\/");
    return folderEnd == std::wstring::npos ? L"kavrel.dll"
                                           : program.substr(0, folderEnd + 1) + L"kavrel.dll";
}

} // namespace

HOOKPROC LoadKavrel() {
    if (library == nullptr) {
        const std::wstring path = LibraryPath();
        library = LoadLibraryW(path.c_str());
        loadProblem = library != nullptr ? std::string()
                                         : "cannot load " + Utf8(path) + " (error " +
                                               std::to_string(GetLastError()) + ")";
    }
    if (library == nullptr) return nullptr;
    FARPROC procedure = GetProcAddress(library, "WndProc");
    if (procedure == nullptr) {
        UnloadKavrel();
        loadProblem = "kavrel.dll has no WndProc";
        return nullptr;
    }
    // FARPROC is the generic function pointer; going through void (*)() says the cast is meant.
    return reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(procedure));
}

std::string KavrelLoadProblem() {
    return loadProblem;
}

HINSTANCE KavrelModule() {
    return library;
}

void UnloadKavrel() {
    if (library != nullptr) FreeLibrary(library);
    library = nullptr;
}

bool SetLineShortcuts(bool) {
    return false;
}

} // namespace kavrel::host
