/*
 * Records the tool's messages in a log file and shows the user those that matter. Tell and
 * TellInBackground both call Log before they look at the environment variable, so the record is
 * made even when boxes are off; Print serves requested output and leaves the log alone. The folder
 * is shared state without a lock, so set it before another thread can log.
 */
#include "messages.h"

#include <windows.h>

#include <cstdio>

namespace kavrel::tool {

namespace {

constexpr char Title[] = "kavrel-tool";
std::string logFolder;

// An unset variable and the value "0" leave boxes on. "1" or "00" turns them off, and so does a
// value too long for the buffer, because the call then returns the size it needs, which is more
// than 1.
bool MessageBoxesWanted() {
    char value[8] = {};
    DWORD length = GetEnvironmentVariableA("KAVREL_TOOL_NO_MESSAGE_BOX", value, sizeof value);
    return length == 0 || (length == 1 && value[0] == '0');
}

std::string TemporaryFolder() {
    char path[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof path, path);
    if (length == 0 || length > MAX_PATH) return ".";
    std::string folder(path, length);
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

// Thread entry that owns its string: the text must live until the box is closed, and is freed only
// then.
DWORD WINAPI ShowBox(void* text) {
    auto* owned = static_cast<std::string*>(text);
    MessageBoxA(nullptr, owned->c_str(), Title, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    delete owned;
    return 0;
}

} // namespace

void SetLogFolder(const std::string& folder) {
    logFolder = folder;
}

std::string LogPath() {
    return (logFolder.empty() ? TemporaryFolder() : logFolder) + "\\kavrel-tool.log";
}

void Log(const std::string& text) {
    std::string path = LogPath();
    // Append access puts each write at the end of the file, and the sharing flags let several
    // instances keep the same log open.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A log that cannot be opened drops the message, as there is nowhere left to report it.
    if (file == INVALID_HANDLE_VALUE) return;
    // Keep the log small: a long-running IDE restarted daily must not grow it for ever.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 512 * 1024) {
        // The handle does not share delete access, so the rename would fail while it is open. If
        // another process holds the log, the move fails and the reopened file simply goes on
        // growing.
        CloseHandle(file);
        std::string old = path + ".old";
        MoveFileExA(path.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING);
        file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stampText[64];
    std::snprintf(stampText, sizeof stampText, "%04u-%02u-%02u %02u:%02u:%02u [%lu] ", now.wYear,
                  now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, GetCurrentProcessId());
    std::string line = stampText;
    // Continuation lines are indented so that they read as part of the entry above them.
    for (char c : text) line += c == '\n' ? std::string("\r\n    ") : std::string(1, c);
    line += "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

void Tell(const std::string& text, bool isError) {
    Log(text);
    if (!MessageBoxesWanted()) return;
    MessageBoxA(nullptr, text.c_str(), Title,
                MB_OK | MB_SETFOREGROUND | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

void TellInBackground(const std::string& text) {
    Log(text);
    if (!MessageBoxesWanted()) return;
    // The caller's string may be gone before the thread reads it, hence a copy on the heap.
    auto* owned = new std::string(text);
    HANDLE thread = CreateThread(nullptr, 0, ShowBox, owned, 0, nullptr);
    // Without a thread nobody else would free the copy. Otherwise ShowBox does, and closing the
    // handle does not end the thread.
    if (thread == nullptr)
        delete owned;
    else
        CloseHandle(thread);
}

void Print(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        // Started from a console window: a GUI program has none of its own, so borrow it.
        if (AttachConsole(ATTACH_PARENT_PROCESS))
            out = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    }
    DWORD written = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE &&
        WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return;
    // Reached when there is no usable output or the write failed.
    if (MessageBoxesWanted())
        MessageBoxA(nullptr, text.c_str(), Title, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

} // namespace kavrel::tool
