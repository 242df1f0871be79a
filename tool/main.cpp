// kavrel-tool: started by the PureBasic IDE on Editor startup, it hooks kavrel.dll into the IDE
// and serves its editors until the IDE ends. The options are the user's: open the settings, show
// or stop a running instance.
#include <windows.h>

#include <cstdlib>
#include <shellapi.h>

#include "command_line.h"
#include "ide.h"
#include "instance.h"
#include "messages.h"
#include "settings.h"

using namespace kavrel::tool;

namespace {

// The IDE this run was started from, when it was: --stop from an IDE tool entry ends only the
// instance of that IDE.
DWORD StartingIdeProcess() {
    std::string why;
    std::optional<Ide> ide = IdeFromEnvironment(why);
    return ide ? ide->processId : 0;
}

int OpenSettings() {
    std::string path = PreferencesFolder() + "\\" + SettingsFileName;
    if (!FileExists(path) && !WriteWholeFile(path, SettingsFileText(Settings{}))) {
        Tell("kavrel-tool cannot write the settings file " + path + " (error " +
             std::to_string(GetLastError()) + ").");
        return 1;
    }
    // The user's editor for the file type, else Notepad, which every system has.
    auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32)
        opened = reinterpret_cast<INT_PTR>(ShellExecuteA(
            nullptr, "open", "notepad.exe", ("\"" + path + "\"").c_str(), nullptr, SW_SHOWNORMAL));
    if (opened <= 32) {
        Tell("kavrel-tool could not open " + path + "; edit it with any text editor.");
        return 1;
    }
    return 0;
}

int ShowStatus() {
    std::vector<HWND> instances = RunningInstances(0);
    if (instances.empty()) {
        Print("kavrel-tool is not running.\r\n");
        return 1;
    }
    std::string text;
    for (HWND instance : instances) {
        std::string status = QueryStatus(instance);
        text += status.empty() ? "a kavrel-tool did not answer\r\n" : status;
    }
    Print(text);
    return 0;
}

int StopRunning() {
    std::vector<HWND> instances = RunningInstances(StartingIdeProcess());
    if (instances.empty()) {
        Print("kavrel-tool is not running.\r\n");
        return 0;
    }
    int code = 0;
    for (HWND instance : instances) {
        if (!StopInstance(instance, 5000)) {
            Tell("A kavrel-tool did not end within 5 seconds.");
            code = 1;
        }
    }
    if (code == 0)
        Print("stopped " + std::to_string(instances.size()) + " kavrel-tool instance" +
              (instances.size() == 1 ? "" : "s") + "\r\n");
    return code;
}

// Long enough for the whole-source reformat of a large file in a slow IDE; an IDE that is not
// handling messages at all is given up on sooner (SMTO_ABORTIFHUNG).
constexpr DWORD FormatTimeoutMilliseconds = 30000;

int FormatCurrent() {
    std::string why;
    std::optional<HWND> editor = CurrentEditorFromEnvironment(why);
    if (!editor) {
        Tell("kavrel-tool --format formats the IDE's current source (" + why +
             "). Register it in Tools > Configure Tools with Arguments --format, the event "
             "\"Menu Or Shortcut\" and \"Wait until tool quits\" off.");
        return 1;
    }
    FormatOutcome outcome = FormatSource(*editor, FormatTimeoutMilliseconds);
    if (!outcome.formatted) {
        Tell(outcome.message);
        return 1;
    }
    Log("formatted the source of editor " +
        std::to_string(reinterpret_cast<std::uintptr_t>(*editor)));
    return 0;
}

int Pause(PauseRequest request) {
    std::vector<HWND> instances = RunningInstances(StartingIdeProcess());
    if (instances.empty()) {
        Tell("kavrel-tool is not running: there is nothing to pause or resume.");
        return 1;
    }
    int code = 0;
    std::string text;
    for (HWND instance : instances) {
        std::optional<bool> paused = PauseInstance(instance, request);
        if (!paused) {
            text += "a kavrel-tool did not answer\r\n";
            code = 1;
        } else {
            text += *paused ? "kavrel paused: the IDE's sources are left as they are typed until "
                              "kavrel-tool --resume\r\n"
                            : "kavrel serves the IDE's sources\r\n";
        }
    }
    Log(text);
    Print(text);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    SetLogFolder(PreferencesFolder());
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CommandLine line = ParseCommandLine(args);
    if (!line.error.empty()) {
        Tell("kavrel-tool: " + line.error + "\n\n" + UsageText());
        return 2;
    }
    switch (line.command) {
        case Command::Help: Print(UsageText()); return 0;
        case Command::Settings: return OpenSettings();
        case Command::Status: return ShowStatus();
        case Command::Stop: return StopRunning();
        case Command::Format: return FormatCurrent();
        case Command::Pause: return Pause(PauseRequest::Pause);
        case Command::Resume: return Pause(PauseRequest::Resume);
        case Command::Toggle: return Pause(PauseRequest::Toggle);
        case Command::Serve: break;
    }
    return Serve();
}
