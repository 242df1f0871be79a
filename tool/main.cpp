// kavrel-tool: started by the PureBasic IDE on Editor startup, it hooks kavrel.dll into the IDE
// and serves its editors until the IDE ends. The options are the user's: open the settings, show
// or stop a running instance. The same code is linked twice: kavrel-tool.exe (a GUI program, for
// the IDE) and kavrel-tool.com (a console program, which cmd.exe and PowerShell wait for and find
// first when "kavrel-tool" is typed).
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <shellapi.h>

#include "command_line.h"
#include "ide.h"
#include "instance.h"
#include "messages.h"
#include "settings.h"
#include "unicode.h"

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
        Tell("kavrel-tool cannot write the settings file \"" + path +
             "\": " + SystemErrorText(GetLastError()) + ".");
        return 1;
    }
    // The user's editor for the file type, else Notepad, which every system has.
    std::wstring widePath = Wide(path);
    auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", widePath.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32)
        opened = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", L"notepad.exe",
                                                         (L"\"" + widePath + L"\"").c_str(),
                                                         nullptr, SW_SHOWNORMAL));
    if (opened <= 32) {
        Tell("kavrel-tool could not open \"" + path + "\"; edit it with any text editor.");
        return 1;
    }
    return 0;
}

int ShowStatus() {
    std::vector<RunningInstance> instances = RunningInstances(0);
    if (instances.empty()) {
        Print("kavrel-tool is not running.\n");
        return 1;
    }
    std::string text;
    for (const RunningInstance& instance : instances) {
        std::string status = QueryStatus(instance.window);
        text += status.empty() ? "kavrel-tool (process " + std::to_string(instance.toolProcess) +
                                     ") did not answer\n"
                               : status;
    }
    Print(text);
    return 0;
}

int StopRunning(unsigned long processId) {
    DWORD ide = processId != 0 ? 0 : StartingIdeProcess();
    std::vector<RunningInstance> instances;
    for (const RunningInstance& instance : RunningInstances(ide))
        if (processId == 0 || instance.ideProcess == processId || instance.toolProcess == processId)
            instances.push_back(instance);
    if (instances.empty()) {
        if (processId != 0) {
            Tell("No kavrel-tool serves or is the process " + std::to_string(processId) +
                 "; kavrel-tool --status shows those that run.");
            return 1;
        }
        Print("kavrel-tool is not running.\n");
        return 0;
    }
    int code = 0;
    std::string said;
    for (const RunningInstance& instance : instances) {
        std::string which = "kavrel-tool (process " + std::to_string(instance.toolProcess) +
                            ") serving the IDE process " + std::to_string(instance.ideProcess);
        if (StopInstance(instance.window, 5000)) {
            said += "stopped " + which + "\n";
        } else {
            Tell("The " + which + " did not end within 5 seconds.");
            code = 1;
        }
    }
    if (!said.empty()) Print(said);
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
    std::vector<RunningInstance> instances = RunningInstances(StartingIdeProcess());
    if (instances.empty()) {
        Tell("kavrel-tool is not running: there is nothing to pause or resume.");
        return 1;
    }
    int code = 0;
    std::string text;
    for (const RunningInstance& instance : instances) {
        std::optional<bool> paused = PauseInstance(instance.window, request);
        if (!paused) {
            text += "kavrel-tool (process " + std::to_string(instance.toolProcess) +
                    ") did not answer\n";
            code = 1;
        } else {
            text += *paused ? "kavrel paused: the IDE's sources are left as they are typed until "
                              "kavrel-tool --resume\n"
                            : "kavrel serves the IDE's sources\n";
        }
    }
    Log(text);
    Print(text);
    return code;
}

int Run(const std::vector<std::string>& args) {
    SetLogFolder(PreferencesFolder());
    CommandLine line = ParseCommandLine(args);
    if (!line.error.empty()) {
        Tell("kavrel-tool: " + line.error + "\n\n" + UsageText());
        return 2;
    }
    switch (line.command) {
        case Command::Help: Print(UsageText()); return 0;
        case Command::Settings: return OpenSettings();
        case Command::Status: return ShowStatus();
        case Command::Stop: return StopRunning(line.processId);
        case Command::Format: return FormatCurrent();
        case Command::Pause: return Pause(PauseRequest::Pause);
        case Command::Resume: return Pause(PauseRequest::Resume);
        case Command::Toggle: return Pause(PauseRequest::Toggle);
        case Command::Serve: break;
    }
    return Serve();
}

} // namespace

// Wide arguments: the ANSI ones lose every letter outside the user's code page.
int wmain(int argc, wchar_t** argv) {
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
        return Run(args);
    } catch (const std::exception& failure) {
        Tell(std::string("kavrel-tool failed: ") + failure.what() +
             ". The IDE runs without kavrel.");
    } catch (...) {
        Tell("kavrel-tool failed. The IDE runs without kavrel.");
    }
    return 3;
}
