// kavrel-tool.exe in its own process, started as the IDE starts it, serving this process's real
// Scintilla editors: the IDE stand-in is this program. One tool run per case; each ends it.
#include <algorithm>
#include <string>

#include "../tool/test_image.h"
#include "editor/scintilla.h"
#include "test_harness.h"
#include "tool_session.h"

using namespace kavrel::wintest;

namespace {

constexpr std::int64_t DefaultColour = 0x00C8FF; // the tool's default, RGB(255, 200, 0)

std::string ToolPath() {
    return ThisProgramFolder() + "\\kavrel-tool.exe";
}

// What `kavrel-tool --status` prints.
std::string Status(const std::string& folder) {
    std::string output = folder + "\\status.txt";
    ChildProcess status(Quoted(ToolPath()) + " --status", output);
    status.WaitForExit(10000);
    return ReadText(output);
}

// Ends the tool as the user would, and checks that it went.
void StopTool(ChildProcess& tool, const std::string& folder) {
    ChildProcess stop(Quoted(ToolPath()) + " --stop", folder + "\\stop.txt");
    CHECK(stop.WaitForExit(10000).has_value());
    CHECK(tool.WaitForExit(5000).has_value());
}

// A DLL whose 4,096 export names all point at one 8 MB string: read whole and copied name by
// name, it would take the tool's memory by gigabytes.
std::string CraftedDll() {
    kavrel::tool::testimage::ImageWriter w;
    w.bytes = kavrel::tool::testimage::BuildImage({});
    constexpr std::uint32_t sectionRva = 0x1000, sectionFile = 0x200;
    constexpr std::uint32_t table = 0x1000, text = table + 4 * 4096, textSize = 8 << 20;
    const std::uint32_t sectionSize = text + textSize + 1;
    w.bytes.resize(sectionFile + sectionSize, '\0');
    w.U32(0x58 + 240 + 8, sectionSize);
    w.U32(0x58 + 240 + 16, sectionSize);
    w.U32(sectionFile + 20, 4096);
    w.U32(sectionFile + 24, 4096);
    w.U32(sectionFile + 32, sectionRva + table);
    for (std::uint32_t i = 0; i < 4096; ++i) w.U32(sectionFile + table + 4 * i, sectionRva + text);
    std::fill_n(w.bytes.begin() + sectionFile + text, textSize, 'W');
    return w.bytes;
}

} // namespace

WINDOWS_TEST(TheToolServesEveryTabOfTheIdeNowAndLater) {
    std::string folder = MakeTestFolder("serve");
    IdeStandIn ide;
    ide.OpenTab();
    ide.OpenTab();
    SetToolEnvironment(ide.MainWindow(), folder);
    // No periodic re-scan in this run: a new tab must be found by the window events alone.
    SetEnvironmentVariableA("KAVREL_TOOL_RESCAN_MS", "600000");
    ChildProcess tool(Quoted(ToolPath()));
    SetEnvironmentVariableA("KAVREL_TOOL_RESCAN_MS", nullptr);
    CHECK(tool.Started());

    // The hook reaches this thread at its next message round trip, which the pumping gives it.
    bool served = PumpUntil(
        [&] { return ServedAndStyled(ide.Editor(0)) && ServedAndStyled(ide.Editor(1)); }, 10000);
    CHECK(served);
    if (!served) return;
    CHECK(TypingIsFormatted(ide.Editor(0)));
    CHECK(TypingIsFormatted(ide.Editor(1)));
    CHECK_EQ(IndicatorColour(ide.Editor(0)), DefaultColour);
    // First start wrote the defaults beside the IDE's preferences.
    CHECK(Contains(ReadText(folder + "\\kavrel.ini"), "HighlightColour = RGB(255, 200, 0)"));

    // A tab opened while the tool runs, with no trigger from the IDE.
    kavrel::host::EditorControl& later = ide.OpenTab();
    CHECK(PumpUntil([&] { return ServedAndStyled(later); }, 5000));
    CHECK(TypingIsFormatted(later));
    CHECK_EQ(IndicatorColour(later), DefaultColour);

    std::string status = Status(folder);
    CHECK(Contains(status, "editors: 3 under 3 parent windows"));
    CHECK(Contains(status, "hook: installed"));
    CHECK(Contains(status, "loaded in the IDE: yes"));

    // Closing a tab destroys a served parent; the library tells the tool when it is the parent
    // it serves at the moment, the one of the last editor used. The tool keeps serving the others.
    const std::string log = folder + "\\kavrel-tool.log";
    CHECK(TypingIsFormatted(ide.Editor(1)));
    std::size_t closes = Count(ReadText(log), "was destroyed");
    ide.CloseTab(1);
    CHECK(PumpUntil([&] { return Count(ReadText(log), "was destroyed") > closes; }, 3000));
    CHECK(tool.Running());
    CHECK(TypingIsFormatted(ide.Editor(0)));
    CHECK(TypingIsFormatted(ide.Editor(1)));
    CHECK(Contains(Status(folder), "editors: 2 under 2 parent windows"));

    // A second start for the same IDE ends at once and serves nothing twice.
    ChildProcess second(Quoted(ToolPath()));
    std::optional<DWORD> secondExit = second.WaitForExit(10000);
    CHECK(secondExit.has_value() && *secondExit == 0);
    CHECK(Contains(ReadText(log), "this second start ends"));
    CHECK_EQ(Count(Status(folder), "serves the IDE process"), 1);
    CHECK(TypingIsFormatted(ide.Editor(0)));

    // A settings change reaches every editor at its next notification, without a restart.
    std::int64_t before = ParentStamp(ide.Editor(0));
    CHECK(WriteText(folder + "\\kavrel.ini",
                    "[kavrel]\r\nSeparatorWidth = 70\r\nHighlightColour = $123456\r\n"));
    CHECK(PumpUntil(
        [&] { return ParentStamp(ide.Editor(0)) > before && ParentStamp(ide.Editor(1)) > before; },
        5000));
    Nudge(ide.Editor(0));
    Nudge(ide.Editor(1));
    CHECK_EQ(IndicatorColour(ide.Editor(0)), 0x123456);
    CHECK_EQ(IndicatorColour(ide.Editor(1)), 0x123456);

    // A malformed file: the message is logged (its box suppressed) and the defaults come back.
    before = ParentStamp(ide.Editor(0));
    CHECK(WriteText(folder + "\\kavrel.ini", "HighlightColour = purple\r\n"));
    CHECK(PumpUntil([&] { return ParentStamp(ide.Editor(0)) > before; }, 5000));
    Nudge(ide.Editor(0));
    CHECK_EQ(IndicatorColour(ide.Editor(0)), DefaultColour);
    CHECK(Contains(ReadText(log), "line 1: HighlightColour must be $BBGGRR or RGB(r, g, b)"));
    CHECK(tool.Running());

    StopTool(tool, folder);
    CHECK(Contains(ReadText(folder + "\\stop.txt"), "stopped kavrel-tool (process "));
    // Unhooked, and its marks taken back: the IDE goes on as without kavrel.
    CHECK(GetPropA(ide.Editor(0).Window(), "KAVREL_Scintilla") == nullptr);
    CHECK(GetPropA(ide.Panel(0), "KAVREL_Tool") == nullptr);
    CHECK(!TypingIsFormatted(ide.Editor(0)));
}

// The periodic re-scan repairs what no event announces: an editor moved to another parent is
// served there, the new parent getting the tool and the stamp.
WINDOWS_TEST(AnEditorMovedToAnotherParentIsServedThere) {
    std::string folder = MakeTestFolder("reparent");
    IdeStandIn ide;
    kavrel::host::EditorControl& editor = ide.OpenTab();
    SetToolEnvironment(ide.MainWindow(), folder);
    ChildProcess tool(Quoted(ToolPath()));
    CHECK(PumpUntil([&] { return ServedAndStyled(editor); }, 10000));

    HWND moved = CreateWindowExA(0, "KavrelIdePanel", "", WS_CHILD, 0, 0, 880, 660,
                                 ide.MainWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND panel = SetParent(editor.Window(), moved);
    CHECK(PumpUntil([&] { return ServedAndStyled(editor); }, 5000));
    CHECK(GetPropA(moved, "KAVREL_Tool") == GetPropA(panel, "KAVREL_Tool"));
    CHECK(TypingIsFormatted(editor));
    SetParent(editor.Window(), panel);
    DestroyWindow(moved);
    StopTool(tool, folder);
}

// The IDE stand-in runs in a process of its own here, so that it can end while the tool runs.
WINDOWS_TEST(TheToolEndsWithTheIde) {
    std::string folder = MakeTestFolder("lifecycle");
    std::string pidFile = folder + "\\tool-pid.txt";
    ChildProcess ide(Quoted(ThisProgramFolder() + "\\kavrel-ide-standin.exe") + " " +
                     Quoted(folder) + " " + Quoted(pidFile));
    std::optional<DWORD> ideExit = ide.WaitForExit(20000);
    CHECK(ideExit.has_value() && *ideExit == 0);
    DWORD toolId = static_cast<DWORD>(std::strtoul(ReadText(pidFile).c_str(), nullptr, 10));
    CHECK(toolId != 0);
    HANDLE toolProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, toolId);
    if (toolProcess != nullptr) {
        bool ended = WaitForSingleObject(toolProcess, 5000) == WAIT_OBJECT_0;
        CHECK(ended);
        if (!ended) TerminateProcess(toolProcess, 99); // or the run would wait for it for ever
        CloseHandle(toolProcess);
    }
    CHECK(Contains(ReadText(folder + "\\kavrel-tool.log"), "ended; kavrel-tool ends"));
    // The mapping went with the tool.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "KAVREL_SharedConfig");
    CHECK(mapping == nullptr);
    if (mapping != nullptr) CloseHandle(mapping);
}

// Every way the tool refuses ends it with a message in the log, never a crash or a hang.
WINDOWS_TEST(RefusalsAreReportedNotCrashes) {
    IdeStandIn ide;
    ide.OpenTab();
    struct Case {
        const char* name;
        const char* dll; // copied beside the tool: "" none, else a path below this folder
        bool fromIde;
        const char* logged;
    };
    const Case cases[] = {
        {"missing-dll", "", true, "kavrel.dll is missing"},
        {"foreign-dll", "inert\\kavrel.dll", true, "is not kavrel's DLL"},
        {"crafted-dll", "*crafted", true, "does not export exactly the hook procedure"},
        {"by-hand", "kavrel.dll", false, "is started by the PureBasic IDE, not by hand"},
    };
    for (const Case& c : cases) {
        std::string folder = MakeTestFolder(c.name);
        std::string tool = folder + "\\kavrel-tool.exe";
        CopyFileA(ToolPath().c_str(), tool.c_str(), FALSE);
        if (std::string(c.dll) == "*crafted")
            WriteText(folder + "\\kavrel.dll", CraftedDll());
        else if (*c.dll != '\0')
            CopyFileA((ThisProgramFolder() + "\\" + c.dll).c_str(),
                      (folder + "\\kavrel.dll").c_str(), FALSE);
        SetToolEnvironment(ide.MainWindow(), folder);
        if (!c.fromIde) {
            SetEnvironmentVariableA("PB_TOOL_MainWindow", nullptr);
            SetEnvironmentVariableA("PB_TOOL_Preferences", nullptr);
            SetEnvironmentVariableA("TEMP", folder.c_str()); // where its log goes then
            SetEnvironmentVariableA("TMP", folder.c_str());
            SetEnvironmentVariableA("APPDATA", folder.c_str());
        }
        ChildProcess run(Quoted(tool));
        std::optional<DWORD> code = run.WaitForExit(10000);
        if (!code || *code != 1)
            ReportFailure(__FILE__, __LINE__, std::string(c.name) + ": no refusal (exit 1)");
        std::string log = ReadText(folder + "\\kavrel-tool.log") +
                          ReadText(folder + "\\PureBasic\\kavrel-tool.log");
        if (!Contains(log, c.logged))
            ReportFailure(__FILE__, __LINE__,
                          std::string(c.name) + ": the log lacks \"" + c.logged + "\": " + log);
        CHECK(GetPropA(ide.Editor(0).Window(), "KAVREL_Scintilla") == nullptr);
    }
}

// Two IDEs, each with its kavrel-tool: --stop PID ends only the one of that IDE and says which;
// a process id nothing matches is an error; --status then shows the other alone.
WINDOWS_TEST(StopWithAProcessIdEndsOnlyThatIdesTool) {
    std::string folder = MakeTestFolder("two-ides");
    IdeStandIn ide;
    kavrel::host::EditorControl& editor = ide.OpenTab();
    SetToolEnvironment(ide.MainWindow(), folder);
    ChildProcess tool(Quoted(ToolPath()));
    CHECK(PumpUntil([&] { return ServedAndStyled(editor); }, 10000));

    // The other IDE: a process of its own that starts its tool and runs until told to quit.
    const std::string quit = folder + "\\quit", report = folder + "\\other-ide.txt";
    ChildProcess other(Quoted(ThisProgramFolder() + "\\kavrel-readme-ide.exe") + " " +
                       Quoted("\"" + ToolPath() + "\"") + " a " + Quoted(report) + " " +
                       Quoted(quit));
    CHECK(PumpUntil([&] { return Contains(ReadText(report), "served;"); }, 15000));
    CHECK_EQ(Count(Status(folder), "serves the IDE process"), 2);

    auto console = [&](const std::string& arguments, std::string& output) {
        ChildProcess run(Quoted(ThisProgramFolder() + "\\kavrel-tool.com") + " " + arguments,
                         folder + "\\console.txt");
        std::optional<DWORD> code = run.WaitForExit(10000);
        output = ReadText(folder + "\\console.txt");
        return code ? static_cast<int>(*code) : -1;
    };
    std::string output;
    CHECK_EQ(console("--stop 4294967", output), 1);
    CHECK(Contains(output, "No kavrel-tool serves or is the process 4294967"));
    CHECK_EQ(console("--stop " + std::to_string(other.Id()), output), 0);
    CHECK(Contains(output, "stopped kavrel-tool (process "));
    CHECK(Contains(output, "serving the IDE process " + std::to_string(other.Id()) + "\r\n"));
    CHECK_EQ(Count(output, "stopped"), 1);
    CHECK(tool.Running());
    std::string status = Status(folder);
    CHECK_EQ(Count(status, "serves the IDE process"), 1);
    CHECK(Contains(status, "serves the IDE process " + std::to_string(GetCurrentProcessId())));
    WriteText(quit, "");
    CHECK(other.WaitForExit(10000).has_value());
    StopTool(tool, folder);
}
