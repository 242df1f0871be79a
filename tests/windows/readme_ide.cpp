// The IDE as a user's README walk-through meets it: one source tab, a tool registered for Editor
// startup started as the IDE starts it (its variables, the preferences in %APPDATA%\PureBasic),
// then what the user types. Reports to STATUS_FILE as it goes, and ends, as the IDE does when it
// is closed, once QUIT_FILE exists.
// Usage: kavrel-readme-ide COMMAND_LINE TYPED STATUS_FILE QUIT_FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/scintilla.h"
#include "tool_session.h"

using namespace kavrel::wintest;

namespace {

std::string Variable(const wchar_t* name) {
    wchar_t value[32768];
    DWORD length = GetEnvironmentVariableW(name, value, 32768);
    return length > 0 && length < 32768 ? Utf8(std::wstring(value, length)) : std::string();
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) return 2;
    const std::string command = Utf8(argv[1]), typed = Utf8(argv[2]), status = Utf8(argv[3]),
                      quit = Utf8(argv[4]);
    std::string report;
    auto say = [&](const std::string& line) {
        report += line + "\r\n";
        WriteText(status, report);
    };
    IdeStandIn ide;
    kavrel::host::EditorControl& editor = ide.OpenTab();
    const std::string preferences = Variable(L"APPDATA") + "\\PureBasic";
    MakeFolders(preferences);
    SetToolEnvironment(ide.MainWindow(), preferences);
    auto* tool = new ChildProcess(command); // "Wait until tool quits" is off: left running
    if (!tool->Started()) {
        say("not started: " + command);
        return 3;
    }
    say("started: " + std::to_string(tool->Id()));
    if (!PumpUntil([&] { return ServedAndStyled(editor); }, 10000)) {
        say("not served");
        return 4;
    }
    editor.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    for (std::size_t i = 0; i < typed.size(); ++i) editor.TypeCharacter(typed.substr(i, 1));
    say("served; the line is now: " + editor.Text() + "|");
    // The highlight colour as the editor has it, looked at again and again while the user edits
    // the settings; the last line of the report.
    const std::string served = report;
    ULONGLONG lastLook = 0;
    PumpUntil(
        [&] {
            if (GetTickCount64() - lastLook >= 200 && tool->Running()) {
                lastLook = GetTickCount64();
                Nudge(editor);
                char colour[16];
                std::snprintf(colour, sizeof colour, "%06llX",
                              static_cast<unsigned long long>(IndicatorColour(editor)));
                report = served;
                say(std::string("highlight colour: $") + colour);
            }
            return Exists(quit);
        },
        120000);
    say(std::string("tool running: ") + (tool->Running() ? "yes" : "no"));
    ide.CloseAll();
    PumpUntil([] { return false; }, 200);
    std::_Exit(0); // the IDE ends; the tool must see that by itself
}
