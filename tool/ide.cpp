#include "ide.h"

#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>

#include "unicode.h"

namespace kavrel::tool {

namespace {

std::string Environment(const wchar_t* name) {
    static wchar_t buffer[32768]; // the largest a variable can be
    DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    if (length == 0 || length >= 32768) return std::string();
    return Utf8(std::wstring_view(buffer, length));
}

std::string FolderOf(const std::string& path) {
    // Accepts both separators: "C:\a\b.ini" gives "C:\a", and a bare "b.ini" gives ".".
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// As the file system compares names: case-blind, the same in every locale.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

struct Collect {
    const Ide* ide;
    std::vector<HWND>* editors;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    auto* collect = reinterpret_cast<Collect*>(data);
    if (IsEditorOf(window, *collect->ide)) collect->editors->push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
    // EnumChildWindows does not report the window it is given, so that one is tested separately.
    CollectChild(window, data);
    EnumChildWindows(window, CollectChild, data); // every depth
    return TRUE;
}

} // namespace

std::optional<Ide> IdeFromEnvironment(std::string& why) {
    std::string text = Environment(L"PB_TOOL_MainWindow");
    if (text.empty()) {
        why = "PB_TOOL_MainWindow is not set: the tool was not started by the IDE";
        return std::nullopt;
    }
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value == 0) {
        why = "PB_TOOL_MainWindow is \"" + text + "\", not a window handle";
        return std::nullopt;
    }
    Ide ide;
    ide.mainWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    if (!IsWindow(ide.mainWindow)) {
        why = "the IDE's main window " + text + " does not exist (any more)";
        return std::nullopt;
    }
    ide.threadId = GetWindowThreadProcessId(ide.mainWindow, &ide.processId);
    if (ide.threadId == 0 || ide.processId == GetCurrentProcessId()) {
        why = "window " + text + " does not belong to another program";
        return std::nullopt;
    }
    return ide;
}

std::string PreferencesFolder() {
    std::string preferences = Environment(L"PB_TOOL_Preferences");
    if (!preferences.empty()) return FolderOf(preferences);
    std::string appData = Environment(L"APPDATA");
    if (appData.empty()) return ProgramFolder();
    std::string folder = appData + "\\PureBasic";
    CreateDirectoryW(Wide(folder).c_str(), nullptr); // already there when the IDE ever ran
    return folder;
}

std::string IdePreferencesFile() {
    std::string preferences = Environment(L"PB_TOOL_Preferences");
    if (!preferences.empty()) return preferences;
    std::string appData = Environment(L"APPDATA");
    return appData.empty() ? std::string() : appData + "\\PureBasic\\PureBasic.prefs";
}

std::optional<HWND> CurrentEditorFromEnvironment(std::string& why) {
    std::string text = Environment(L"PB_TOOL_Scintilla");
    if (text.empty()) {
        why = "PB_TOOL_Scintilla is not set: the IDE sets it for a tool run from its menu or a "
              "shortcut, with a source open";
        return std::nullopt;
    }
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    HWND editor = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    if (end == text.c_str() || *end != '\0' || value == 0 || !IsWindow(editor)) {
        why = "PB_TOOL_Scintilla is \"" + text + "\", which names no window";
        return std::nullopt;
    }
    return editor;
}

std::string ProgramFolder() {
    // Installed anywhere, also deeper than MAX_PATH: grow the buffer until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) return FolderOf(Utf8(std::wstring_view(path.data(), length)));
        if (path.size() >= 32768) return ".";
        path.resize(path.size() * 2);
    }
}

bool IsEditorOf(HWND window, const Ide& ide) {
    wchar_t name[32] = {};
    if (GetClassNameW(window, name, 32) == 0 || !SameName(name, L"Scintilla")) return false;
    return GetWindowThreadProcessId(window, nullptr) == ide.threadId;
}

std::vector<HWND> EditorsOf(const Ide& ide) {
    std::vector<HWND> editors;
    Collect collect{&ide, &editors};
    // The enumeration finishes before this call returns, so the callbacks can use these locals
    // through the pointer.
    EnumThreadWindows(ide.threadId, CollectTopLevel, reinterpret_cast<LPARAM>(&collect));
    return editors;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
        bytes.append(buffer, got);
        if (bytes.size() > limit) break; // enough to tell it is too large
    }
    CloseHandle(file);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(Wide(path).c_str()); // no half-written file to be read as the settings
        SetLastError(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
    }
    return ok;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ModuleLoadedIn(DWORD processId, const std::string& path) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    const std::wstring wanted = Wide(path);
    for (BOOL more = Module32FirstW(snapshot, &entry); more && !found;
         more = Module32NextW(snapshot, &entry))
        found = SameName(entry.szExePath, wanted);
    CloseHandle(snapshot);
    return found;
}

std::optional<DllFacts> ReadDllFactsOfFile(const std::string& path) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    bool failed = false;
    DllFacts facts = ReadDllFacts([&](std::uint64_t offset, std::size_t length) {
        std::string bytes(length, '\0');
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        if (offset > 0x7FFFFFFFFFFFFFFFull || !SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
            !ReadFile(file, bytes.data(), static_cast<DWORD>(length), &got, nullptr)) {
            failed = true;
            got = 0;
        }
        bytes.resize(got);
        return bytes;
    });
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!failed) return facts;
    SetLastError(error);
    return std::nullopt;
}

} // namespace kavrel::tool
