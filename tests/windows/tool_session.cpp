/*
 * Gives the tool's tests a fake IDE made of plain windows, a way to run the tool as a child
 * process, and probes for what the tool and the library did. SetToolEnvironment puts the main
 * window's handle and the preferences path into this process's environment, which a ChildProcess
 * inherits, so it has to run before the tool is started. The tool and the library leave their
 * state as window properties on an editor and its parent panel, and the probes read it there.
 * Windows and probes depend on the calling thread handling messages, which is why the waits go
 * through PumpUntil, except where a blocked IDE is being imitated.
 */
#include "tool_session.h"

#include <cstdint>

#include "editor/scintilla.h"

namespace kavrel::wintest {

namespace {

constexpr char MainClass[] = "KavrelIdeStandIn";
constexpr char PanelClass[] = "KavrelIdePanel";

void RegisterOnce(const char* name) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass); // fails harmlessly the second time
}

// A property that is not set comes back as a null handle and so becomes 0, which ServedAndStyled
// takes as "no record yet".
std::int64_t Number(HANDLE value) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
}

// Works depth first, because RemoveDirectoryW removes only an empty folder. Failures are ignored,
// so a file that another process holds open may stay behind.
void DeleteFolderContents(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring path = folder + L"\\" + entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            // DeleteFileW refuses a read-only file, so the attribute is cleared first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        } else if (entry.cFileName != std::wstring(L".") &&
                   entry.cFileName != std::wstring(L"..")) {
            DeleteFolderContents(path);
            RemoveDirectoryW(path.c_str());
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

} // namespace

// The first call measures and the second fills. With the size passed explicitly no terminator is
// counted, and empty text returns early because the API rejects a length of 0.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

bool MakeFolders(const std::string& path) {
    std::wstring wide = Wide(path);
    // The search starts at index 3, past the root "C:\". For "C:\a\b" it finds the backslash at 4
    // and creates "C:\a"; the full path follows after the loop.
    for (std::size_t at = wide.find(L'\\', 3); at != std::wstring::npos;
         at = wide.find(L'\\', at + 1))
        CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(wide.c_str(), nullptr);
    // CreateDirectoryW also fails when the folder already exists, so the result is taken from what
    // is on disk afterwards.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CopyInto(const std::string& file, const std::string& folder) {
    // Without a backslash, npos + 1 wraps to 0 and the whole string is the name.
    std::string name = file.substr(file.find_last_of('\\') + 1);
    return CopyFileW(Wide(file).c_str(), Wide(folder + "\\" + name).c_str(), FALSE) != 0;
}

IdeStandIn::IdeStandIn() {
    RegisterOnce(MainClass);
    RegisterOnce(PanelClass);
    main_ = CreateWindowExA(0, MainClass, "PureBasic stand-in", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

IdeStandIn::~IdeStandIn() {
    CloseAll();
    if (main_ != nullptr) DestroyWindow(main_);
}

// Each editor gets a panel of its own, so properties set on an editor's parent belong to one tab.
// The returned reference is to a heap object and holds while other tabs open, until this tab is
// closed.
host::EditorControl& IdeStandIn::OpenTab() {
    HWND panel = CreateWindowExA(0, PanelClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 880, 660, main_,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    auto editor = std::make_unique<host::EditorControl>(panel, nextId_++);
    tabs_.push_back({panel, std::move(editor)});
    return *tabs_.back().editor;
}

void IdeStandIn::CloseTab(std::size_t index) {
    // The editor object goes first, while its window still exists: destroying the panel destroys
    // its child windows too. Later tabs then move down one index.
    tabs_[index].editor.reset();
    DestroyWindow(tabs_[index].panel);
    tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(index));
}

void IdeStandIn::CloseAll() {
    while (!tabs_.empty()) CloseTab(tabs_.size() - 1);
}

std::string ThisProgramFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string full = Utf8(std::wstring(path, length));
    return full.substr(0, full.find_last_of("\\/"));
}

// The same name gives the same folder, emptied of what an earlier run left. GetTempPathW ends its
// path with a backslash, so none is added.
std::string MakeTestFolder(const std::string& name) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    std::string folder = Utf8(temp) + "kavrel-tool-test-" + name;
    MakeFolders(folder);
    DeleteFolderContents(Wide(folder));
    return folder;
}

void SetToolEnvironment(HWND mainWindow, const std::string& preferencesFolder) {
    std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(mainWindow));
    SetEnvironmentVariableA("PB_TOOL_MainWindow", handle.c_str());
    // Only the path is set here; the file need not exist, and a test that wants preferences writes
    // it.
    SetEnvironmentVariableW(L"PB_TOOL_Preferences",
                            Wide(preferencesFolder + "\\PureBasic.prefs").c_str());
    SetEnvironmentVariableA("PB_TOOL_IDE", "C:\\PureBasic\\PureBasic.exe");
    SetEnvironmentVariableA("PB_TOOL_Language", "English");
    SetEnvironmentVariableA("KAVREL_TOOL_NO_MESSAGE_BOX", "1");
}

ChildProcess::ChildProcess(const std::string& commandLine, const std::string& output) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE out = nullptr;
    if (!output.empty()) {
        // The child can write to the file only through an inheritable handle, and handle
        // inheritance is switched on below only when there is an output file.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        out = CreateFileW(Wide(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = out;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION info{};
    // CreateProcessW may modify the command line in place, so it needs a writable buffer.
    std::wstring line = Wide(commandLine);
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, out != nullptr, 0, nullptr, nullptr,
                       &startup, &info)) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        id_ = info.dwProcessId;
    }
    if (out != nullptr) CloseHandle(out);
}

ChildProcess::~ChildProcess() {
    if (process_ == nullptr) return;
    if (Running()) {
        TerminateProcess(process_, 99);
        // Termination is asynchronous; waiting lets the process release its files before the next
        // test empties the folder.
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

bool ChildProcess::Running() const {
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ChildProcess::WaitForExit(DWORD milliseconds) {
    if (process_ == nullptr) return std::nullopt;
    if (!PumpUntil([&] { return !Running(); }, milliseconds)) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

// Handles no messages while it waits, like an IDE that stands still until its tool quits.
std::optional<DWORD> ChildProcess::WaitBlocked(DWORD milliseconds) {
    if (process_ == nullptr || WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

// The condition is tested after the queue is drained and before the deadline, so it is tested at
// least once even with 0 milliseconds. A condition that stays false simply pumps for the given
// time.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
    ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        if (done()) return true;
        if (GetTickCount64() >= deadline) return false;
        // Wakes early for a message, and after 10 ms at the latest, since a change such as a
        // process ending brings none.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Sharing for writing lets a log be read while the tool still has it open. A file that cannot be
// opened reads as empty text.
std::string ReadText(const std::string& path) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

bool WriteText(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    CloseHandle(file);
    return ok;
}

void Nudge(host::EditorControl& editor) {
    sci::Notification64 record{};
    record.nmhdr.hwndFrom = editor.Window();
    record.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(editor.Window()));
    // A typed character that is no trigger: only the configuration refresh runs.
    record.nmhdr.code = sci::SCN_CHARADDED;
    record.ch = 0;
    // SendMessageA returns only once the notification has been handled, so callers can check its
    // effect straight away.
    SendMessageA(GetParent(editor.Window()), WM_NOTIFY, record.nmhdr.idFrom,
                 reinterpret_cast<LPARAM>(&record));
}

std::int64_t ParentStamp(host::EditorControl& editor) {
    return Number(GetPropA(GetParent(editor.Window()), "KAVREL_SharedConfig_Date"));
}

// Meant to be polled, as it nudges the editor on each try that finds the marks in place. If the
// parent's stamp is 7 and the editor's still 5, the library has not taken up the newest record and
// the answer is false.
bool ServedAndStyled(host::EditorControl& editor) {
    HWND parent = GetParent(editor.Window());
    if (GetPropA(editor.Window(), "KAVREL_Scintilla") == nullptr ||
        GetPropA(parent, "KAVREL_Tool") == nullptr || ParentStamp(editor) == 0)
        return false;
    Nudge(editor);
    return Number(GetPropA(editor.Window(), "KAVREL_SharedConfig_Date")) == ParentStamp(editor);
}

std::int64_t IndicatorColour(host::EditorControl& editor) {
    return editor.Send(sci::SCI_INDICGETFORE, 8);
}

// Replaces the editor's text. Position 6 is the end of "Foo(a ", so an unformatted comma leaves
// "Foo(a ," while a formatted one moves the space behind it.
bool TypingIsFormatted(host::EditorControl& editor) {
    editor.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("Foo(a "));
    editor.PlaceCaret(6);
    editor.TypeCharacter(",");
    return editor.Text() == "Foo(a, ";
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace kavrel::wintest
