#include "ide.h"

#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>

namespace kavrel::tool {

namespace {

std::string Environment(const char* name) {
    char buffer[32768];
    DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool SameText(const char* a, const char* b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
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
    CollectChild(window, data);
    EnumChildWindows(window, CollectChild, data); // every depth
    return TRUE;
}

} // namespace

std::optional<Ide> IdeFromEnvironment(std::string& why) {
    std::string text = Environment("PB_TOOL_MainWindow");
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
    std::string preferences = Environment("PB_TOOL_Preferences");
    if (!preferences.empty()) return FolderOf(preferences);
    std::string appData = Environment("APPDATA");
    if (appData.empty()) return ProgramFolder();
    std::string folder = appData + "\\PureBasic";
    CreateDirectoryA(folder.c_str(), nullptr); // already there when the IDE ever ran
    return folder;
}

std::string IdePreferencesFile() {
    std::string preferences = Environment("PB_TOOL_Preferences");
    if (!preferences.empty()) return preferences;
    std::string appData = Environment("APPDATA");
    return appData.empty() ? std::string() : appData + "\\PureBasic\\PureBasic.prefs";
}

std::optional<HWND> CurrentEditorFromEnvironment(std::string& why) {
    std::string text = Environment("PB_TOOL_Scintilla");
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
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return FolderOf(std::string(path, length));
}

bool IsEditorOf(HWND window, const Ide& ide) {
    char name[32] = {};
    if (GetClassNameA(window, name, sizeof name) == 0 || !SameText(name, "Scintilla")) return false;
    return GetWindowThreadProcessId(window, nullptr) == ide.threadId;
}

std::vector<HWND> EditorsOf(const Ide& ide) {
    std::vector<HWND> editors;
    Collect collect{&ide, &editors};
    EnumThreadWindows(ide.threadId, CollectTopLevel, reinterpret_cast<LPARAM>(&collect));
    return editors;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ModuleLoadedIn(DWORD processId, const std::string& path) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Module32First(snapshot, &entry); more && !found;
         more = Module32Next(snapshot, &entry))
        found = SameText(entry.szExePath, path.c_str());
    CloseHandle(snapshot);
    return found;
}

} // namespace kavrel::tool
