#include "instance.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>

#include "command_line.h"
#include "editor/scintilla.h"
#include "hook/tool_contract.h"
#include "ide.h"
#include "ide_preferences.h"
#include "messages.h"
#include "pe_image.h"
#include "settings.h"
#include "unicode.h"

namespace kavrel::tool {

namespace {

// The library's side of the contract.
using contract::ConfigMappingName;
using contract::ConfigRecordSize;
using contract::ConfigStampProperty;
using contract::ServedEditorProperty;
using contract::ToolWindowProperty;

// Ours: which IDE process an instance window serves, and the messages between instances.
constexpr char InstanceIdeProperty[] = "KavrelToolIde";
constexpr ULONG_PTR StatusReplyTag = 0x4B415652; // "KAVR"

// How often the editors are looked for again, in case an event was missed or an editor moved to
// another parent, and the settings file is compared with what was published.
// KAVREL_TOOL_RESCAN_MS overrides it, so that a test can leave new editors to the events alone.
constexpr DWORD DefaultRescanMilliseconds = 1000;
constexpr DWORD SettingsCheckMilliseconds = 1000;

DWORD RescanMilliseconds() {
    static DWORD interval = [] {
        char value[16] = {};
        DWORD length = GetEnvironmentVariableA("KAVREL_TOOL_RESCAN_MS", value, sizeof value);
        unsigned long parsed =
            length > 0 && length < sizeof value ? std::strtoul(value, nullptr, 10) : 0;
        return parsed >= 10 ? static_cast<DWORD>(parsed) : DefaultRescanMilliseconds;
    }();
    return interval;
}
constexpr std::size_t SettingsFileLimit = 64 * 1024;
// The IDE's preferences run to some tens of kilobytes; the switch is read from what fits.
constexpr std::size_t IdePreferencesLimit = 4 * 1024 * 1024;

UINT StopMessage() {
    static UINT message = RegisterWindowMessageA("KavrelTool.Stop");
    return message;
}
UINT StatusMessage() {
    static UINT message = RegisterWindowMessageA("KavrelTool.Status");
    return message;
}
// wParam: a PauseRequest. The answer: 1 serving, 2 paused (0 is no answer).
UINT PauseMessage() {
    static UINT message = RegisterWindowMessageA("KavrelTool.Pause");
    return message;
}

HANDLE AsHandle(std::int64_t value) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}
std::int64_t AsNumber(HANDLE value) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
}
std::string HandleText(const void* handle) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

std::int64_t Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
}

std::string ErrorText(DWORD error) {
    return SystemErrorText(error);
}

std::string Quote(const std::string& path) {
    return "\"" + path + "\"";
}

// The program file of a process, or empty when the system does not say.
std::string ProgramOf(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return std::string();
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    bool ok = QueryFullProcessImageNameW(process, 0, path.data(), &length) != 0;
    CloseHandle(process);
    return ok ? Utf8(std::wstring_view(path.data(), length)) : std::string();
}

class Instance {
public:
    Instance(const Ide& ide, HANDLE process, std::string dllPath, std::string settingsPath,
             std::string idePreferencesPath)
        : ide_(ide), process_(process), dllPath_(std::move(dllPath)),
          settingsPath_(std::move(settingsPath)),
          idePreferencesPath_(std::move(idePreferencesPath)) {}
    ~Instance() { Shutdown(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool Start();
    void Run();

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    static void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object,
                                    LONG child, DWORD, DWORD);

    void Shutdown();
    void Rescan();
    void ServeEditor(HWND editor);
    void CheckSettings();
    bool CheckSettingsFile();
    bool CheckIdePreferences();
    bool HighlightOff() const { return KavrelHighlightOff(settings_.highlight, idePreferences_); }
    std::string HighlightText() const;
    void SetPaused(bool paused);
    void ClearOccurrenceMarks();
    void Publish(std::int64_t atLeast);
    std::string Status() const;
    void ReplyStatus(HWND requester) const;

    static Instance* current_; // for the WinEvent callback, which carries no context

    Ide ide_;
    HANDLE process_;
    std::string dllPath_;
    std::string settingsPath_;
    HWND window_ = nullptr;
    HANDLE mapping_ = nullptr;
    unsigned char* view_ = nullptr;
    HMODULE dll_ = nullptr;
    HHOOK hook_ = nullptr;
    HWINEVENTHOOK createEvents_ = nullptr;
    HWINEVENTHOOK parentEvents_ = nullptr;
    HANDLE settingsChanges_ = nullptr;
    bool running_ = true;

    Settings settings_;
    std::string settingsText_;  // the file as last read; a different text is read again
    std::string settingsState_; // what --status says of the file: read, unusable lines, unwritable
    std::string idePreferencesPath_;
    std::string idePreferencesText_;
    std::optional<IdePreferences> idePreferences_; // nothing until the file could be read
    bool paused_ = false; // the editors are left unmarked, so the library leaves them alone
    std::int64_t stamp_ = 0;
    std::set<HWND> editors_;
    std::set<HWND> parents_;
};

Instance* Instance::current_ = nullptr;

bool Instance::Start() {
    current_ = this;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = InstanceWindowClass;
    RegisterClassA(&windowClass);
    // Message-only: the library only ever posts to it, and it must not appear anywhere.
    window_ = CreateWindowExA(0, InstanceWindowClass, "kavrel-tool", 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, windowClass.hInstance, nullptr);
    if (window_ == nullptr) {
        Tell("kavrel-tool could not create its window (" + ErrorText(GetLastError()) + ").");
        return false;
    }
    SetPropA(window_, InstanceIdeProperty, AsHandle(ide_.processId));

    // The settings: written with the defaults on first start, then read. A file or log that
    // cannot be written is said once, here; the tool serves with the defaults all the same.
    std::string cannotWrite;
    if (!FileExists(settingsPath_)) {
        if (WriteWholeFile(settingsPath_, SettingsFileText(Settings{}))) {
            Log("wrote the default settings to " + settingsPath_);
        } else {
            std::string why = ErrorText(GetLastError());
            settingsState_ = "cannot be written: " + why + "; the defaults are used";
            cannotWrite = "the settings file " + Quote(settingsPath_) + " (" + why + ")";
        }
    }
    Log("kavrel-tool " + std::string(ToolVersion()) + " starts for the IDE process " +
        std::to_string(ide_.processId));
    if (std::string why = LogProblem(); !why.empty())
        cannotWrite += (cannotWrite.empty() ? "" : " nor ") +
                       ("its log " + Quote(LogPath()) + " (" + why + ")");
    if (!cannotWrite.empty())
        TellInBackground("kavrel-tool cannot write " + cannotWrite + ". " +
                         (settingsState_.empty()
                              ? "It serves the IDE, but keeps no log of what it does."
                              : "It serves the IDE with the default settings.") +
                         " Check that the folder exists and that you may write to it; "
                         "kavrel-tool --status shows the state.");
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  ConfigRecordSize, ConfigMappingName);
    if (mapping_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS)
        Log("the settings mapping already exists (a kavrel-tool serves another IDE); both "
            "publish the same settings file's values");
    if (mapping_ != nullptr)
        view_ = static_cast<unsigned char*>(
            MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, ConfigRecordSize));
    if (view_ == nullptr)
        Log("could not create the settings mapping (" + ErrorText(GetLastError()) +
            "); the editors get black highlights and no separator width");
    CheckSettings();
    if (stamp_ == 0) Publish(0); // no readable file: the defaults
    std::string folder = settingsPath_.substr(0, settingsPath_.find_last_of("\\/"));
    settingsChanges_ = FindFirstChangeNotificationW(
        Wide(folder).c_str(), FALSE,
        FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
    if (settingsChanges_ == INVALID_HANDLE_VALUE) settingsChanges_ = nullptr;

    // Mark and announce first, then hook: the library's first call then finds everything set.
    Rescan();
    dll_ = LoadLibraryW(Wide(dllPath_).c_str());
    auto procedure =
        dll_ != nullptr
            ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(dll_, "WndProc")))
            : nullptr;
    if (procedure == nullptr) {
        Tell("kavrel-tool could not load " + dllPath_ + " (" + ErrorText(GetLastError()) +
             "). The IDE runs without kavrel.");
        return false;
    }
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, procedure, dll_, ide_.threadId);
    if (hook_ == nullptr) {
        Tell("kavrel-tool could not hook kavrel.dll into the IDE (" + ErrorText(GetLastError()) +
             "). The IDE runs without kavrel.");
        return false;
    }
    // The system hands a new hook to a thread when the thread next fetches a message.
    PostMessageA(ide_.mainWindow, WM_NULL, 0, 0);

    // New source tabs: window creation and re-parenting in the IDE's process. Out of context, so
    // the events come to this thread through its message queue. Not per thread: some systems
    // refuse a thread filter for out-of-context events. No WINEVENT_SKIPOWNPROCESS either: with
    // a process filter it is not needed, and Wine then delivers nothing.
    constexpr DWORD flags = WINEVENT_OUTOFCONTEXT;
    createEvents_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnWinEvent,
                                    ide_.processId, 0, flags);
    parentEvents_ = SetWinEventHook(EVENT_OBJECT_PARENTCHANGE, EVENT_OBJECT_PARENTCHANGE, nullptr,
                                    OnWinEvent, ide_.processId, 0, flags);
    if (createEvents_ == nullptr)
        Log("no window events from the IDE (" + ErrorText(GetLastError()) +
            "); new editors are found by the re-scan every second");
    Log("serving the IDE process " + std::to_string(ide_.processId) + " (thread " +
        std::to_string(ide_.threadId) + "), " + std::to_string(editors_.size()) +
        " editors, with " + dllPath_);
    return true;
}

void Instance::Run() {
    ULONGLONG lastScan = GetTickCount64(), lastSettingsCheck = lastScan;
    while (running_) {
        HANDLE handles[2] = {process_, settingsChanges_};
        DWORD count = settingsChanges_ != nullptr ? 2 : 1;
        DWORD woken = MsgWaitForMultipleObjects(count, handles, FALSE, SettingsCheckMilliseconds,
                                                QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            Log("the IDE process " + std::to_string(ide_.processId) + " ended; kavrel-tool ends");
            break;
        }
        if (count == 2 && woken == WAIT_OBJECT_0 + 1) {
            FindNextChangeNotification(settingsChanges_);
            CheckSettings();
        }
        MSG message;
        while (running_ && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (woken == WAIT_FAILED) Sleep(SettingsCheckMilliseconds); // never spin
        ULONGLONG now = GetTickCount64();
        if (now - lastScan >= RescanMilliseconds()) {
            lastScan = now;
            Rescan();
        }
        // Change notifications can be lost (network folders, some editors' ways of saving).
        if (now - lastSettingsCheck >= SettingsCheckMilliseconds) {
            lastSettingsCheck = now;
            CheckSettings();
        }
    }
}

void Instance::Shutdown() {
    // Unhook first: from then on the IDE calls nothing of the DLL, and the system unloads it.
    if (createEvents_ != nullptr) UnhookWinEvent(createEvents_);
    if (parentEvents_ != nullptr) UnhookWinEvent(parentEvents_);
    createEvents_ = parentEvents_ = nullptr;
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    // Stopped while the IDE goes on: take the marks and this window off its windows, so that
    // nothing of this run stays behind. The stamps stay: a later run's are newer anyway.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        for (HWND editor : editors_) RemovePropA(editor, ServedEditorProperty);
        for (HWND parent : parents_)
            if (GetPropA(parent, ToolWindowProperty) == window_)
                RemovePropA(parent, ToolWindowProperty);
    }
    if (dll_ != nullptr) FreeLibrary(dll_);
    dll_ = nullptr;
    if (view_ != nullptr) UnmapViewOfFile(view_);
    view_ = nullptr;
    if (mapping_ != nullptr) CloseHandle(mapping_);
    mapping_ = nullptr;
    if (settingsChanges_ != nullptr) FindCloseChangeNotification(settingsChanges_);
    settingsChanges_ = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    current_ = nullptr;
}

LRESULT CALLBACK Instance::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    Instance* self = current_;
    if (self != nullptr && window == self->window_) {
        if (message == WM_CLOSE) {
            // A served parent window is gone (one closed source tab, or the IDE closing): look
            // again; the IDE's end is seen by its process handle.
            Log("a served window was destroyed; looking for the editors again");
            self->Rescan();
            return 0;
        }
        if (message == StopMessage()) {
            Log("asked to stop; the IDE goes on without kavrel");
            self->running_ = false;
            return 0;
        }
        if (message == StatusMessage()) {
            self->ReplyStatus(reinterpret_cast<HWND>(wParam));
            return 1;
        }
        if (message == PauseMessage()) {
            const auto request = static_cast<PauseRequest>(wParam);
            const bool pause =
                request == PauseRequest::Toggle ? !self->paused_ : request == PauseRequest::Pause;
            self->SetPaused(pause);
            // Answered before the occurrence marks are cleared: the asker may be a tool the IDE
            // waits for, and the IDE's editors take the clearing only once it handles messages.
            const LRESULT answer = pause ? 2 : 1;
            ReplyMessage(answer);
            if (pause) self->ClearOccurrenceMarks();
            return answer;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CALLBACK Instance::OnWinEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child,
                                   DWORD, DWORD) {
    Instance* self = current_;
    if (self == nullptr || window == nullptr || object != OBJID_WINDOW || child != CHILDID_SELF)
        return;
    if (!IsEditorOf(window, self->ide_)) return;
    if (self->editors_.count(window) == 0) Log("a new editor: serving it");
    self->ServeEditor(window);
}

void Instance::Rescan() {
    std::vector<HWND> found = EditorsOf(ide_);
    std::set<HWND> before = editors_;
    editors_.clear();
    parents_.clear();
    for (HWND editor : found) ServeEditor(editor);
    if (editors_ != before)
        Log("serving " + std::to_string(editors_.size()) + " editors under " +
            std::to_string(parents_.size()) + " parent windows");
}

void Instance::ServeEditor(HWND editor) {
    if (!paused_ && GetPropA(editor, ServedEditorProperty) == nullptr)
        SetPropA(editor, ServedEditorProperty, AsHandle(1));
    // The editor notifies this window; it is the one the library reads the properties of.
    HWND parent = GetParent(editor);
    editors_.insert(editor);
    if (parent == nullptr) return;
    parents_.insert(parent);
    if (GetPropA(parent, ToolWindowProperty) != window_)
        SetPropA(parent, ToolWindowProperty, window_);
    std::int64_t parentStamp = AsNumber(GetPropA(parent, ConfigStampProperty));
    if (parentStamp > stamp_)
        Publish(parentStamp + 1); // an earlier tool's stamp: ours must be newer to count
    else if (parentStamp != stamp_)
        SetPropA(parent, ConfigStampProperty, AsHandle(stamp_));
}

void Instance::CheckSettings() {
    const bool idePreferencesChanged = CheckIdePreferences();
    if (CheckSettingsFile() || idePreferencesChanged) Publish(0);
}

// Whether the settings changed (or were never published).
bool Instance::CheckSettingsFile() {
    // A file that is gone or cannot be read now (an editor may hold it while it saves) changes
    // nothing: the settings in force stay, and the next check reads it again.
    std::string text;
    if (!ReadWholeFile(settingsPath_, text, SettingsFileLimit)) {
        DWORD error = GetLastError();
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        if (missing && settingsState_.starts_with("cannot be written")) return false; // said so
        settingsState_ =
            missing ? "missing; the defaults are used (kavrel-tool --settings "
                      "writes it)"
                    : "cannot be read: " + ErrorText(error) + "; the settings in force stay";
        return false;
    }
    if (text == settingsText_ && stamp_ != 0) return false;
    settingsText_ = text;
    ParsedSettings parsed = text.size() > SettingsFileLimit
                                ? ParsedSettings{Settings{}, {{1, "the file is too large"}}}
                                : ParseSettings(text);
    settingsState_ = parsed.problems.empty()
                         ? "read"
                         : "read, with " + std::to_string(parsed.problems.size()) + " line" +
                               (parsed.problems.size() == 1 ? "" : "s") +
                               " it cannot use (their settings keep the defaults)";
    if (!parsed.problems.empty())
        TellInBackground(DescribeProblems(settingsPath_, parsed.problems));
    if (parsed.settings == settings_ && stamp_ != 0) return false;
    settings_ = parsed.settings;
    return true;
}

// Whether the IDE's own highlight of repeated selections changed what kavrel's is. A file that
// cannot be read now (the IDE may be saving it) keeps what was read before; one never read counts
// as the IDE's defaults.
bool Instance::CheckIdePreferences() {
    std::string text;
    if (idePreferencesPath_.empty() ||
        !ReadWholeFile(idePreferencesPath_, text, IdePreferencesLimit) ||
        (idePreferences_ && text == idePreferencesText_))
        return false;
    idePreferencesText_ = std::move(text);
    const IdePreferences read = ParseIdePreferences(idePreferencesText_);
    if (idePreferences_ == read) return false;
    const bool wasOff = HighlightOff();
    idePreferences_ = read;
    Log(std::string("the IDE's highlight of repeated selections is ") +
        (read.repeatedSelectionHighlight ? "on" : "off") + " (" + idePreferencesPath_ + ")");
    return HighlightOff() != wasOff;
}

std::string Instance::HighlightText() const {
    std::string text = HighlightOff() ? "off" : "on";
    if (settings_.highlight == HighlightMode::Auto)
        text +=
            std::string(" (Highlight = auto: the IDE's own highlight of repeated selections is ") +
            (idePreferences_.value_or(IdePreferences{}).repeatedSelectionHighlight ? "on" : "off") +
            (idePreferences_ ? ")" : ", as the IDE's preferences could not be read)");
    else
        text += std::string(" (Highlight = ") + HighlightModeName(settings_.highlight) + ")";
    return text;
}

void Instance::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!paused) {
        Log("resumed: serving the IDE's editors again");
        Rescan();
        return;
    }
    Log("paused: the IDE's editors are left alone until --resume");
    for (HWND editor : editors_) RemovePropA(editor, ServedEditorProperty);
}

// The occurrence marks would stay on the text, unexplained: they go with the service.
void Instance::ClearOccurrenceMarks() {
    for (HWND editor : editors_) {
        DWORD_PTR length = 0;
        if (SendMessageTimeoutA(editor, sci::SCI_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000,
                                &length) != 0) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(editor, sci::SCI_SETINDICATORCURRENT, contract::OccurrenceIndicator,
                                0, SMTO_ABORTIFHUNG, 1000, &ignored);
            SendMessageTimeoutA(editor, sci::SCI_INDICATORCLEARRANGE, 0,
                                static_cast<LPARAM>(length), SMTO_ABORTIFHUNG, 1000, &ignored);
        }
    }
}

void Instance::Publish(std::int64_t atLeast) {
    stamp_ = std::max({Now(), stamp_ + 1, atLeast});
    if (view_ != nullptr) {
        unsigned char record[ConfigRecordSize] = {};
        contract::WriteField(record, contract::StampOffset, stamp_);
        contract::WriteField(record, contract::SeparatorWidthOffset, settings_.separatorWidth);
        contract::WriteField(record, contract::HighlightColourOffset, settings_.highlightColour);
        record[contract::SwitchesOffset] = HighlightOff() ? contract::SwitchHighlightOff : 0;
        // The stamp goes in last: a library that copies the record meanwhile (an editor under
        // a parent with the old stamp may) gets the old stamp with it, and so reads again when
        // it sees the new one, rather than keeping new-stamped old values.
        constexpr int stampEnd = contract::StampOffset + contract::FieldWidth;
        static_assert(contract::StampOffset == 0);
        std::copy(record + stampEnd, record + ConfigRecordSize, view_ + stampEnd);
        std::atomic_thread_fence(std::memory_order_release);
        std::copy(record, record + stampEnd, view_);
    }
    // The record first, then the stamps: a library that sees a new stamp finds the new record.
    for (HWND parent : parents_) SetPropA(parent, ConfigStampProperty, AsHandle(stamp_));
    Log("published SeparatorWidth = " + std::to_string(settings_.separatorWidth) +
        ", HighlightColour = " + FormatColour(settings_.highlightColour) + ", highlight " +
        HighlightText() + " (stamp " + std::to_string(stamp_) + ") to " +
        std::to_string(parents_.size()) + " parent windows");
}

std::string Instance::Status() const {
    std::string program = ProgramOf(ide_.processId);
    std::string status = "kavrel-tool " + std::string(ToolVersion()) + " (process " +
                         std::to_string(GetCurrentProcessId()) + ") serves the IDE process " +
                         std::to_string(ide_.processId) + (program.empty() ? "" : ", " + program) +
                         "\r\n";
    status += "  editors: " + std::to_string(editors_.size()) + " under " +
              std::to_string(parents_.size()) + " parent windows\r\n";
    status += "  settings: " + settingsPath_ + ": " + settingsState_ + "\r\n";
    status += "    SeparatorWidth = " + std::to_string(settings_.separatorWidth) +
              ", HighlightColour = " + FormatColour(settings_.highlightColour) + " (stamp " +
              std::to_string(stamp_) + ")\r\n";
    status += "  highlight: " + HighlightText() + "\r\n";
    status += std::string("  serving: ") +
              (paused_ ? "paused (kavrel-tool --resume serves the editors again)" : "yes") + "\r\n";
    std::string logProblem = LogProblem();
    status += "  log: " + LogPath() +
              (logProblem.empty() ? "" : ": cannot be written: " + logProblem) + "\r\n";
    status += "  hook: " + std::string(hook_ != nullptr ? "installed" : "none") +
              " (IDE main window " + HandleText(ide_.mainWindow) + ", thread " +
              std::to_string(ide_.threadId) + ")\r\n";
    status += "  kavrel.dll: " + dllPath_ +
              ", loaded in the IDE: " + (ModuleLoadedIn(ide_.processId, dllPath_) ? "yes" : "no") +
              "\r\n";
    return status;
}

void Instance::ReplyStatus(HWND requester) const {
    std::string status = Status();
    COPYDATASTRUCT data{StatusReplyTag, static_cast<DWORD>(status.size()), status.data()};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(requester, WM_COPYDATA, reinterpret_cast<WPARAM>(window_),
                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 2000, &result);
}

// Why the tool will not serve the IDE, or empty.
std::string CheckDll(const std::string& dllPath) {
    if (!FileExists(dllPath))
        return "kavrel.dll is missing: it must be in the same folder as kavrel-tool.exe (" +
               Quote(dllPath) + "). Unzip the whole kavrel package into one folder.";
    std::optional<DllFacts> facts = ReadDllFactsOfFile(dllPath);
    if (!facts)
        return "kavrel-tool cannot read " + Quote(dllPath) + " (" + ErrorText(GetLastError()) +
               ").";
    std::string why = WhyNotKavrel(*facts);
    if (!why.empty())
        return Quote(dllPath) + " is not kavrel's DLL: " + why +
               ". Put the kavrel.dll of the same package beside kavrel-tool.exe.";
    return std::string();
}

} // namespace

int Serve() {
    std::string why;
    std::optional<Ide> ide = IdeFromEnvironment(why);
    if (!ide) {
        Tell("kavrel-tool is started by the PureBasic IDE, not by hand (" + why +
             ").\n\nRegister it once in the IDE: Tools > Configure Tools > New, with this "
             "program as the command line, no arguments, the event \"Editor Startup\", and "
             "\"Wait until tool quits\" off. The IDE then starts it by itself.\n\n"
             "kavrel-tool --settings opens the settings; --status and --stop act on a running "
             "one.");
        return 1;
    }
    // One instance per IDE process: a second start (the tool registered twice, or started by
    // hand with the IDE's variables) would hook the library in twice.
    std::string mutexName = "Local\\kavrel-tool-ide-" + std::to_string(ide->processId);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, Wide(mutexName).c_str());
    if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        Log("kavrel-tool already serves the IDE process " + std::to_string(ide->processId) +
            "; this second start ends");
        if (mutex != nullptr) CloseHandle(mutex);
        return 0;
    }
    HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ide->processId);
    if (process == nullptr) {
        Tell("kavrel-tool cannot watch the IDE process " + std::to_string(ide->processId) + " (" +
             ErrorText(GetLastError()) + "). The IDE runs without kavrel.");
        CloseHandle(mutex);
        return 1;
    }
    BOOL wow64 = FALSE;
    if (IsWow64Process(process, &wow64) && wow64) {
        Tell("This PureBasic IDE is a 32-bit program; kavrel works only in the 64-bit (x64) "
             "PureBasic. The IDE runs without kavrel.");
        CloseHandle(process);
        CloseHandle(mutex);
        return 1;
    }
    std::string dllPath = ProgramFolder() + "\\kavrel.dll";
    if (std::string problem = CheckDll(dllPath); !problem.empty()) {
        Tell(problem + " The IDE runs without kavrel.");
        CloseHandle(process);
        CloseHandle(mutex);
        return 1;
    }

    int code = 0;
    {
        Instance instance(*ide, process, dllPath, PreferencesFolder() + "\\" + SettingsFileName,
                          IdePreferencesFile());
        if (instance.Start())
            instance.Run();
        else
            code = 1;
    }
    CloseHandle(process);
    CloseHandle(mutex);
    return code;
}

std::vector<RunningInstance> RunningInstances(DWORD ideProcessId) {
    std::vector<RunningInstance> found;
    for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, InstanceWindowClass, nullptr);
         window != nullptr;
         window = FindWindowExA(HWND_MESSAGE, window, InstanceWindowClass, nullptr)) {
        DWORD ide = static_cast<DWORD>(AsNumber(GetPropA(window, InstanceIdeProperty)));
        DWORD tool = 0;
        GetWindowThreadProcessId(window, &tool);
        if (ideProcessId == 0 || ide == ideProcessId) found.push_back({window, tool, ide});
    }
    return found;
}

namespace {

// A message-only window of this process for a running instance's answer; null when none can be
// made (the caller says so).
HWND CreateReceiver(WNDPROC procedure, const char* className) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
}

std::string statusReply;

LRESULT CALLBACK StatusReceiver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data != nullptr && data->dwData == StatusReplyTag && data->lpData != nullptr)
            statusReply.assign(static_cast<const char*>(data->lpData), data->cbData);
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

std::string QueryStatus(HWND instance) {
    HWND receiver = CreateReceiver(StatusReceiver, "KavrelToolStatusReceiver");
    if (receiver == nullptr) return std::string();
    statusReply.clear();
    DWORD_PTR result = 0;
    SendMessageTimeoutA(instance, StatusMessage(), reinterpret_cast<WPARAM>(receiver), 0,
                        SMTO_ABORTIFHUNG, 5000, &result);
    DestroyWindow(receiver);
    return statusReply;
}

bool StopInstance(HWND instance, DWORD waitMilliseconds) {
    DWORD processId = 0;
    GetWindowThreadProcessId(instance, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    PostMessageA(instance, StopMessage(), 0, 0);
    if (process == nullptr) return true;
    bool ended = WaitForSingleObject(process, waitMilliseconds) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

std::optional<bool> PauseInstance(HWND instance, PauseRequest request) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(instance, PauseMessage(), static_cast<WPARAM>(request), 0,
                            SMTO_ABORTIFHUNG, 5000, &answer) == 0 ||
        (answer != 1 && answer != 2))
        return std::nullopt;
    return answer == 2;
}

namespace {

LRESULT CALLBACK FormatReceiver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

FormatOutcome FormatSource(HWND editor, DWORD timeoutMilliseconds) {
    FormatOutcome outcome;
    if (GetPropA(editor, ServedEditorProperty) == nullptr) {
        DWORD ideProcess = 0;
        GetWindowThreadProcessId(editor, &ideProcess);
        outcome.message =
            RunningInstances(ideProcess).empty()
                ? "kavrel does not serve this IDE: kavrel-tool is not running for it (register it "
                  "with the trigger \"Editor Startup\" and restart the IDE)."
                : "kavrel does not serve this source now: kavrel-tool is paused (kavrel-tool "
                  "--resume) or has not found the editor yet.";
        return outcome;
    }
    HWND receiver = CreateReceiver(FormatReceiver, "KavrelToolFormatReceiver");
    if (receiver == nullptr) {
        outcome.message =
            "kavrel-tool could not create its window (" + ErrorText(GetLastError()) + ").";
        return outcome;
    }
    const UINT request = RegisterWindowMessageA(contract::FormatRequestMessageName);
    DWORD_PTR result = 0;
    // An IDE that waits for this tool ("Wait until tool quits") handles no message until the tool
    // ends: an idle IDE answers a message that does nothing at once, so the wait for it is short
    // and that IDE is not held up for the whole time a large source may take.
    bool handled = SendMessageTimeoutA(editor, WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                                       std::min<DWORD>(timeoutMilliseconds, 3000), &result) != 0;
    // The library answers from inside the editor's handling of the request, by a posted message.
    if (handled)
        handled = SendMessageTimeoutA(editor, request, reinterpret_cast<WPARAM>(receiver), 0,
                                      SMTO_ABORTIFHUNG, timeoutMilliseconds, &result) != 0;
    const DWORD sendError = GetLastError();
    // Should a system run the hook only after replying, the answer follows a moment later.
    const ULONGLONG deadline = GetTickCount64() + (handled ? 1000 : 0);
    for (;;) {
        MSG answer;
        while (PeekMessageA(&answer, receiver, request, request, PM_REMOVE))
            outcome.formatted =
                outcome.formatted || answer.wParam == reinterpret_cast<WPARAM>(editor);
        if (outcome.formatted || GetTickCount64() >= deadline) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
    }
    DestroyWindow(receiver);
    if (outcome.formatted) return outcome;
    if (!handled)
        outcome.message = "The IDE did not take the request (" + ErrorText(sendError) +
                          "). If the tool entry has \"Wait until tool quits\" on, turn it off: "
                          "the IDE then waits for kavrel-tool while kavrel-tool waits for the IDE.";
    else
        outcome.message = "No kavrel answered in the IDE: the source was not formatted. Is "
                          "kavrel.dll loaded (kavrel-tool --status)?";
    return outcome;
}

} // namespace kavrel::tool
