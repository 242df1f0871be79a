// The IDE's side of a kavrel-tool run, for the tests that start the real tool in its own process:
// an IDE stand-in with real Scintilla editors, one per source tab, the environment the IDE gives
// a tool started on Editor startup, and the tool's process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/text_search.h"
#include "control/editor_control.h"
#include "platform/win32.h"

namespace kavrel::wintest {

// A hidden main window; each tab is a panel child window holding one editor, so that closing a
// tab destroys the editors' parent as it does in the IDE.
class IdeStandIn {
public:
    IdeStandIn();
    ~IdeStandIn();
    IdeStandIn(const IdeStandIn&) = delete;
    IdeStandIn& operator=(const IdeStandIn&) = delete;

    HWND MainWindow() const { return main_; }
    host::EditorControl& OpenTab();
    void CloseTab(std::size_t index);
    std::size_t TabCount() const { return tabs_.size(); }
    host::EditorControl& Editor(std::size_t index) { return *tabs_[index].editor; }
    HWND Panel(std::size_t index) const { return tabs_[index].panel; }
    void CloseAll();

private:
    struct Tab {
        HWND panel;
        std::unique_ptr<host::EditorControl> editor;
    };
    HWND main_ = nullptr;
    std::vector<Tab> tabs_;
    UINT_PTR nextId_ = 100;
};

// Paths here are UTF-8, and reach the system through its wide calls.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// Creates the folder and those above it; false when it is not a folder afterwards.
bool MakeFolders(const std::string& path);
bool CopyInto(const std::string& file, const std::string& folder);

// A folder of its own under the temporary folder, emptied first; it stands for the folder of
// the IDE's preferences.
std::string MakeTestFolder(const std::string& name);
std::string ThisProgramFolder();

// The variables the IDE sets for a tool it starts on Editor startup, and the tool's switch for
// message boxes (off: a test has no one to press OK). Children started afterwards inherit them.
void SetToolEnvironment(HWND mainWindow, const std::string& preferencesFolder);

class ChildProcess {
public:
    // Output, when given, is a file that gets the child's standard output.
    explicit ChildProcess(const std::string& commandLine, const std::string& output = "");
    ~ChildProcess(); // ends it if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    DWORD Id() const { return id_; }
    bool Running() const;
    // The exit code once it ended within `milliseconds`, running this thread's messages meanwhile.
    std::optional<DWORD> WaitForExit(DWORD milliseconds);
    // The same, this thread handling no message meanwhile, as an IDE that waits for its tool.
    std::optional<DWORD> WaitBlocked(DWORD milliseconds);

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Runs this thread's messages until done() holds or `milliseconds` have passed.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds);

std::string ReadText(const std::string& path);
bool WriteText(const std::string& path, const std::string& text);

// Sends the editor's parent a notification that does nothing but the library's configuration
// refresh (a typed character that triggers nothing), to let the library see a new stamp.
void Nudge(host::EditorControl& editor);
// The tool has marked the editor and announced itself and a stamp on the parent, and the
// library (after a nudge) has styled the editor for that stamp: the hook is working.
bool ServedAndStyled(host::EditorControl& editor);
std::int64_t ParentStamp(host::EditorControl& editor);
std::int64_t IndicatorColour(host::EditorControl& editor);
// Typing "," after "Foo(a " gives "Foo(a, " when the library serves the editor.
bool TypingIsFormatted(host::EditorControl& editor);

// A path in double quotes, for a command line.
std::string Quoted(const std::string& path);
using test_text::Contains;
using test_text::Count;

} // namespace kavrel::wintest
