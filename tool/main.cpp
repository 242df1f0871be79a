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
        case Command::Serve: break;
    }
    return Serve();
}
