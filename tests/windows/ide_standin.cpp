// An IDE stand-in in a process of its own: it opens a source tab, starts kavrel-tool.exe as the
// IDE does on Editor startup, waits until the tool serves the tab, then closes the tab and ends,
// as the IDE does when the user quits. It writes the tool's process id to PID_FILE.
// Usage: kavrel-ide-standin PREFERENCES_FOLDER PID_FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool_session.h"

using namespace kavrel::wintest;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    IdeStandIn ide;
    kavrel::host::EditorControl& editor = ide.OpenTab();
    SetToolEnvironment(ide.MainWindow(), argv[1]);
    auto* tool =
        new ChildProcess("\"" + ThisProgramFolder() + "\\kavrel-tool.exe\""); // left running
    if (!tool->Started()) return 3;
    WriteText(argv[2], std::to_string(tool->Id()));
    if (!PumpUntil([&] { return ServedAndStyled(editor); }, 10000)) return 4;
    ide.CloseAll();
    PumpUntil([] { return false; }, 200); // the library's close request reaches the tool
    // The process ends here; the tool must see that, not the windows going.
    std::_Exit(0);
}
