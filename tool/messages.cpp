#include "messages.h"

#include <cstdio>

#include "unicode.h"

namespace kavrel::tool {

namespace {

constexpr wchar_t Title[] = L"kavrel-tool";
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr LONGLONG LogLimit = 512 * 1024;

std::string logFolder;
std::string logProblem;

bool MessageBoxesWanted() {
    wchar_t value[8] = {};
    DWORD length = GetEnvironmentVariableW(L"KAVREL_TOOL_NO_MESSAGE_BOX", value, 8);
    return length == 0 || (length == 1 && value[0] == L'0');
}

std::string TemporaryFolder() {
    wchar_t path[MAX_PATH + 2] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH + 1) return ".";
    std::string folder = Utf8(std::wstring_view(path, length));
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

DWORD WINAPI ShowBox(void* text) {
    auto* owned = static_cast<std::wstring*>(text);
    MessageBoxW(nullptr, owned->c_str(), Title, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    delete owned;
    return 0;
}

HANDLE OpenLog(const std::wstring& path) {
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Writes all of text to a console (as UTF-16, which every console shows) or to a file or pipe
// (as UTF-8 bytes).
bool WriteAll(HANDLE out, const std::string& text) {
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        std::wstring wide = Wide(text);
        DWORD written = 0;
        return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0;
    }
    DWORD written = 0;
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Console text ends its lines in CRLF, as every Windows program's does.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

void SetLogFolder(const std::string& folder) {
    logFolder = folder;
}

std::string LogPath() {
    return (logFolder.empty() ? TemporaryFolder() : logFolder) + "\\kavrel-tool.log";
}

std::string LogProblem() {
    return logProblem;
}

void Log(const std::string& text) {
    std::wstring path = Wide(LogPath());
    HANDLE file = OpenLog(path);
    if (file == INVALID_HANDLE_VALUE) {
        logProblem = SystemErrorText(GetLastError());
        return;
    }
    // Keep the log small: a long-running IDE restarted daily must not grow it for ever.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > LogLimit) {
        CloseHandle(file);
        std::wstring old = path + L".old";
        MoveFileExW(path.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING);
        file = OpenLog(path);
        if (file == INVALID_HANDLE_VALUE) {
            logProblem = SystemErrorText(GetLastError());
            return;
        }
        size.QuadPart = 0;
        GetFileSizeEx(file, &size);
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stampText[64];
    std::snprintf(stampText, sizeof stampText, "%04u-%02u-%02u %02u:%02u:%02u [%lu] ", now.wYear,
                  now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, GetCurrentProcessId());
    std::string line = size.QuadPart == 0 ? ByteOrderMark : "";
    line += stampText;
    for (char c : text) {
        if (c == '\r') continue;
        line += c == '\n' ? std::string("\r\n    ") : std::string(1, c);
    }
    line += "\r\n";
    DWORD written = 0;
    if (WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size())
        logProblem.clear();
    else
        logProblem = SystemErrorText(GetLastError());
    CloseHandle(file);
}

void Tell(const std::string& text, bool isError) {
    Log(text);
    // With no one to press OK, what a box would show goes to standard error, where there is one.
    if (IsConsoleProgram() || !MessageBoxesWanted()) {
        WriteAll(GetStdHandle(STD_ERROR_HANDLE), WithCrLf(text + "\n"));
        return;
    }
    MessageBoxW(nullptr, Wide(text).c_str(), Title,
                MB_OK | MB_SETFOREGROUND | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

void TellInBackground(const std::string& text) {
    if (IsConsoleProgram() || !MessageBoxesWanted()) {
        Tell(text, false);
        return;
    }
    Log(text);
    auto* owned = new std::wstring(Wide(text));
    HANDLE thread = CreateThread(nullptr, 0, ShowBox, owned, 0, nullptr);
    if (thread == nullptr)
        delete owned;
    else
        CloseHandle(thread);
}

void Print(const std::string& text) {
    std::string lines = WithCrLf(text);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsConsoleProgram() && (out == nullptr || out == INVALID_HANDLE_VALUE)) {
        // Started from a console window: a GUI program has none of its own, so borrow it.
        if (AttachConsole(ATTACH_PARENT_PROCESS))
            out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    }
    if (WriteAll(out, lines) || IsConsoleProgram()) return;
    if (MessageBoxesWanted())
        MessageBoxW(nullptr, Wide(text).c_str(), Title,
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

bool IsConsoleProgram() {
    // The subsystem the program was linked for, from its own loaded headers: the two programs
    // are the same code.
    static const bool console = [] {
        auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
    }();
    return console;
}

std::string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? Utf8(std::wstring_view(buffer, length)) : std::string();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return (text.empty() ? std::string() : text + " ") + "(error " + std::to_string(error) + ")";
}

} // namespace kavrel::tool
