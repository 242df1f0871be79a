// Real Win32 stand-ins for the host IDE and the companion tool, just enough to watch the library
// from outside: a parent window, an editor window that records the editor messages it gets, the
// tool's window on a thread of its own, the published configuration, and kavrel.dll hooked in.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/scintilla.h"
#include "platform/win32.h"

namespace kavrel::wintest {

constexpr const char* MappingName = "KAVREL_SharedConfig";
constexpr const char* StampProperty = "KAVREL_SharedConfig_Date";
constexpr const char* ServedProperty = "KAVREL_Scintilla";
constexpr const char* ToolProperty = "KAVREL_Tool";

// A typed character that is no trigger (0): a notification with it runs only the configuration
// refresh, which other notifications than typing and update-UI leave alone.
constexpr UINT OtherNotification = sci::SCN_CHARADDED;

// kavrel.dll from this program's folder, hooked into this thread as the companion tool does it.
class HookedLibrary {
public:
    HookedLibrary();
    ~HookedLibrary();
    HookedLibrary(const HookedLibrary&) = delete;
    HookedLibrary& operator=(const HookedLibrary&) = delete;

    bool Hooked() const { return hook_ != nullptr; }
    void Unload(); // unhooks, then FreeLibrary

private:
    HMODULE module_ = nullptr;
    HHOOK hook_ = nullptr;
};

struct ReceivedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const ReceivedMessage&) const = default;
};

// The six messages that style an editor for a highlight colour, in the order they must come.
std::vector<ReceivedMessage> StylingMessages(std::int64_t colour);

class ParentWindow {
public:
    ParentWindow();
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    HWND Window() const { return window_; }
    void SetStamp(std::int64_t stamp);
    void SetTool(HWND tool);
    void Destroy();

private:
    HWND window_ = nullptr;
};

// An editor child window that answers 0 to everything and keeps every editor message (from
// WM_USER up) it receives, apart from the questions for its direct function and pointer, which it
// only counts: a window that gives none is sent messages.
class RecordingEditor {
public:
    // servedMark: the value of "KAVREL_Scintilla"; 0 leaves the property unset.
    RecordingEditor(HWND parent, std::intptr_t servedMark = 1);
    ~RecordingEditor();
    RecordingEditor(const RecordingEditor&) = delete;
    RecordingEditor& operator=(const RecordingEditor&) = delete;

    HWND Window() const { return window_; }
    // Sends a notification with this code to the parent, as the editor control does.
    void Notify(UINT code);
    // The messages received since the last call.
    std::vector<ReceivedMessage> TakeReceived();
    // SCI_GETDIRECTFUNCTION and SCI_GETDIRECTPOINTER received so far.
    int DirectQuestions() const { return directQuestions_; }
    std::int64_t Stamp() const;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    HWND parent_ = nullptr;
    std::vector<ReceivedMessage> received_;
    int directQuestions_ = 0;
};

// The named mapping as the companion tool creates it: `size` bytes, of which the tool writes the
// record's fields that fit.
class ConfigMapping {
public:
    explicit ConfigMapping(DWORD size = 31);
    ~ConfigMapping();
    ConfigMapping(const ConfigMapping&) = delete;
    ConfigMapping& operator=(const ConfigMapping&) = delete;

    bool Created() const { return handle_ != nullptr; }
    void Write(std::int64_t stamp, std::int64_t separatorWidth, std::int64_t colour);
    void Close();

private:
    HANDLE handle_ = nullptr;
    DWORD size_ = 0;
};

bool MappingExists();

// The companion tool's window, owned by a thread of its own with its own message loop, as the
// real tool's window lives in another process: only a posted message can reach it from here.
class ToolWindowThread {
public:
    ToolWindowThread();
    ~ToolWindowThread();
    ToolWindowThread(const ToolWindowThread&) = delete;
    ToolWindowThread& operator=(const ToolWindowThread&) = delete;

    HWND Window() const { return window_; }

    struct Closes {
        int count = 0;
        int sent = 0; // of them, how many came as sent rather than posted messages
        WPARAM lastWParam = 0;
        LPARAM lastLParam = 0;
    };
    // What reached the window up to now: waits until the tool has handled everything this thread
    // posted to it before the call.
    Closes ReceivedSoFar();

private:
    static DWORD WINAPI Run(void* self);
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HANDLE ready_ = nullptr;
    HANDLE synced_ = nullptr;
    HWND window_ = nullptr;
    Closes closes_;
};

// Runs every message waiting in this thread's queue through its window procedure.
void PumpMessages();

} // namespace kavrel::wintest
