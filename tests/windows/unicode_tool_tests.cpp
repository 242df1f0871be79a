// kavrel-tool and kavrel-format installed, and the IDE's preferences kept, in folders whose names
// hold letters of no single ANSI code page, spaces and an apostrophe: the tool's whole session
// and the formatter as an IDE tool must work there and name the folders correctly. And a
// preferences folder the tool cannot write to is said once, never silently.
#include <cstdio>
#include <string>

#include "editor/scintilla.h"
#include "test_harness.h"
#include "tool_session.h"

using namespace kavrel::wintest;

namespace {

constexpr std::int64_t DefaultColour = 0x00C8FF;
constexpr char Bom[] = "\xEF\xBB\xBF";

// A console command of the installed tool: its exit code, and what it printed in `output`.
std::optional<DWORD> Console(const std::string& install, const std::string& arguments,
                             const std::string& outputFile, std::string& output) {
    ChildProcess run(Quoted(install + "\\kavrel-tool.com") + " " + arguments, outputFile);
    std::optional<DWORD> code = run.WaitForExit(10000);
    output = ReadText(outputFile);
    return code;
}

void Expect(bool condition, const std::string& what) {
    if (!condition) ReportFailure(__FILE__, __LINE__, what);
}

} // namespace

WINDOWS_TEST(TheWholeSessionWorksInFoldersOfAnyName) {
    const char* const names[] = {"J\xC3\xBCrgen",
                                 "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
                                 "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E"};
    int index = 0;
    for (const char* name : names) {
        const std::string who = name;
        const std::string root = MakeTestFolder("unicode-" + std::to_string(index++));
        const std::string install = root + "\\Tools\\" + who + " kavrel";
        const std::string profile = root + "\\Users\\" + who + " O'Brien";
        const std::string preferences = profile + "\\AppData\\Roaming\\PureBasic";
        Expect(MakeFolders(install) && MakeFolders(preferences), who + ": folders");
        for (const char* file :
             {"kavrel-tool.exe", "kavrel-tool.com", "kavrel.dll", "kavrel-format.exe"})
            Expect(CopyInto(ThisProgramFolder() + "\\" + file, install), who + ": " + file);

        IdeStandIn ide;
        kavrel::host::EditorControl& editor = ide.OpenTab();
        SetToolEnvironment(ide.MainWindow(), preferences);
        ChildProcess tool(Quoted(install + "\\kavrel-tool.exe"), root + "\\tool-output.txt");
        bool served = PumpUntil([&] { return ServedAndStyled(editor); }, 10000);
        Expect(served, who + ": not served");
        if (!served) continue;
        Expect(TypingIsFormatted(editor), who + ": typing not formatted");
        Expect(IndicatorColour(editor) == DefaultColour, who + ": not the default colour");

        // The settings and the log, in UTF-8 with their mark and CR LF, naming the real folders.
        const std::string ini = ReadText(preferences + "\\kavrel.ini");
        Expect(ini.starts_with(Bom) && Contains(ini, "\r\nHighlightColour = RGB(255, 200, 0)\r\n"),
               who + ": kavrel.ini as written: " + ini);
        // The tool writes its log lines as it goes: the one naming the DLL may follow the
        // first styling by a moment.
        std::string log;
        PumpUntil(
            [&] {
                log = ReadText(preferences + "\\kavrel-tool.log");
                return Contains(log, "with " + install + "\\kavrel.dll");
            },
            5000);
        Expect(log.starts_with(Bom), who + ": the log has no byte-order mark");
        Expect(Contains(log, "wrote the default settings to " + preferences + "\\kavrel.ini\r\n"),
               who + ": the log does not name the settings file: " + log);
        Expect(Contains(log, "with " + install + "\\kavrel.dll"),
               who + ": the log does not name the DLL: " + log);

        // Changed live.
        std::int64_t before = ParentStamp(editor);
        Expect(WriteText(preferences + "\\kavrel.ini",
                         std::string(Bom) + "[kavrel]\r\nHighlightColour = $123456\r\n"),
               who + ": rewrite kavrel.ini");
        Expect(PumpUntil([&] { return ParentStamp(editor) > before; }, 5000),
               who + ": the change was not published");
        Nudge(editor);
        Expect(IndicatorColour(editor) == 0x123456, who + ": the new colour did not arrive");

        // From a console: --status and --stop print and set the exit code.
        std::string output;
        std::optional<DWORD> code = Console(install, "--status", root + "\\status.txt", output);
        Expect(code && *code == 0, who + ": --status exit code");
        Expect(
            Contains(output, "settings: " + preferences + "\\kavrel.ini: read\r\n") &&
                Contains(output, "editors: 1 under 1 parent windows") &&
                Contains(output, "HighlightColour = RGB(86, 52, 18)") &&
                Contains(output, "kavrel.dll: " + install + "\\kavrel.dll, loaded in the IDE: yes"),
            who + ": --status said: " + output);
        code = Console(install, "--stop", root + "\\stop.txt", output);
        Expect(code && *code == 0 && Contains(output, "stopped kavrel-tool (process "),
               who + ": --stop said: " + output);
        std::optional<DWORD> toolExit = tool.WaitForExit(5000);
        Expect(toolExit && *toolExit == 0, who + ": the tool did not end after --stop");
        code = Console(install, "--status", root + "\\status-after.txt", output);
        Expect(code && *code == 1 && Contains(output, "not running"),
               who + ": --status after the stop said: " + output);
        Expect(!Contains(ReadText(root + "\\tool-output.txt"), "cannot"),
               who + ": the tool complained: " + ReadText(root + "\\tool-output.txt"));

        // Copied without its DLL, the tool refuses, naming the folder as it is.
        const std::string alone = root + "\\Tools\\" + who + " (no DLL)";
        MakeFolders(alone);
        CopyInto(install + "\\kavrel-tool.exe", alone);
        ChildProcess refused(Quoted(alone + "\\kavrel-tool.exe"), root + "\\refused.txt");
        std::optional<DWORD> refusedExit = refused.WaitForExit(10000);
        Expect(refusedExit && *refusedExit == 1 &&
                   Contains(ReadText(root + "\\refused.txt"),
                            "kavrel.dll is missing: it must be in the same folder as "
                            "kavrel-tool.exe (\"" +
                                alone + "\\kavrel.dll\")"),
               who + ": without kavrel.dll the tool said: " + ReadText(root + "\\refused.txt"));

        // The formatter as an IDE tool, on the IDE's temporary copy in the user's own folder.
        const std::string temp = profile + "\\AppData\\Local\\Temp";
        MakeFolders(temp);
        const std::string options = "; IDE Options = PureBasic 6.04 LTS (Windows - x64)\r\n"
                                    "; CursorPosition = 4\r\n; EnableXP\r\n";
        const std::string source = temp + "\\PB_EditorOutput.pb";
        WriteText(source, "Procedure Foo ( a ,b )\r\nIf a\r\n" + options);
        ChildProcess format(Quoted(install + "\\kavrel-format.exe") + " -i " + Quoted(source),
                            root + "\\format.txt");
        std::optional<DWORD> formatExit = format.WaitForExit(20000);
        Expect(formatExit && *formatExit == 0,
               who + ": kavrel-format -i failed: " + ReadText(root + "\\format.txt"));
        Expect(ReadText(source) == "Procedure Foo(a, b)\r\n  If a\r\n" + options,
               who + ": formatted as: " + ReadText(source));
        // A folder walked: files named in the user's letters are found, listed and rewritten.
        const std::string project = profile + "\\Projekt " + who;
        MakeFolders(project);
        const std::string walked = project + "\\" + who + "'s main.pb";
        WriteText(walked, "x = Foo ( a ,b )\r\n");
        ChildProcess check(Quoted(install + "\\kavrel-format.exe") + " --check " + Quoted(project),
                           root + "\\check.txt");
        std::optional<DWORD> checkExit = check.WaitForExit(20000);
        Expect(checkExit && *checkExit == 1 && Contains(ReadText(root + "\\check.txt"), walked),
               who + ": --check on the folder said: " + ReadText(root + "\\check.txt"));
        ChildProcess walk(Quoted(install + "\\kavrel-format.exe") + " -i " + Quoted(project),
                          root + "\\walk.txt");
        std::optional<DWORD> walkExit = walk.WaitForExit(20000);
        Expect(walkExit && *walkExit == 0 && ReadText(walked) == "x = Foo(a, b)\r\n",
               who + ": -i on the folder: " + ReadText(root + "\\walk.txt") + ReadText(walked));
        // A file that is not there is named as it is.
        ChildProcess missing(Quoted(install + "\\kavrel-format.exe") + " -i " +
                                 Quoted(temp + "\\gone.pb"),
                             root + "\\missing.txt");
        std::optional<DWORD> missingExit = missing.WaitForExit(20000);
        Expect(missingExit && *missingExit == 2 &&
                   Contains(ReadText(root + "\\missing.txt"), temp + "\\gone.pb"),
               who + ": a missing file was reported as: " + ReadText(root + "\\missing.txt"));
    }
}

// The preferences folder cannot be written (the test run may name a read-only one; else it is
// a path under a file): the tool serves with the defaults, says so once, and --status says so.
WINDOWS_TEST(AnUnwritablePreferencesFolderIsReportedOnce) {
    std::string root = MakeTestFolder("unwritable");
    wchar_t given[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"KAVREL_TEST_READONLY_FOLDER", given, MAX_PATH);
    std::string preferences;
    if (length > 0 && length < MAX_PATH) {
        preferences = Utf8(given);
    } else {
        WriteText(root + "\\a file", "");
        preferences = root + "\\a file\\PureBasic";
    }
    std::printf("  the preferences folder that cannot be written: %s\n", preferences.c_str());
    IdeStandIn ide;
    kavrel::host::EditorControl& editor = ide.OpenTab();
    SetToolEnvironment(ide.MainWindow(), preferences);
    const std::string output = root + "\\tool-output.txt";
    ChildProcess tool(Quoted(ThisProgramFolder() + "\\kavrel-tool.exe"), output);
    CHECK(PumpUntil([&] { return ServedAndStyled(editor); }, 10000));
    CHECK(TypingIsFormatted(editor));
    CHECK_EQ(IndicatorColour(editor), DefaultColour);
    // Several settings checks later, still said once.
    PumpUntil([] { return false; }, 2500);
    std::string told = ReadText(output);
    CHECK_EQ(Count(told, "kavrel-tool cannot write the settings file \"" + preferences +
                             "\\kavrel.ini\""),
             1);
    CHECK(Contains(told, "default settings"));
    std::string status;
    std::optional<DWORD> code =
        Console(ThisProgramFolder(), "--status", root + "\\status.txt", status);
    CHECK(code && *code == 0);
    CHECK(Contains(status, preferences + "\\kavrel.ini: cannot be written: "));
    CHECK(Contains(status, "the defaults are used"));
    if (!Contains(status, "cannot be written")) ReportFailure(__FILE__, __LINE__, status);
    std::string stopped;
    Console(ThisProgramFolder(), "--stop", root + "\\stop.txt", stopped);
    CHECK(tool.WaitForExit(5000).has_value());
}

// Only the log cannot be written (a folder holds its name): the settings are read as ever, and
// the missing log is said once and shown by --status.
WINDOWS_TEST(ALogThatCannotBeWrittenIsSaidOnce) {
    std::string preferences = MakeTestFolder("no-log");
    MakeFolders(preferences + "\\kavrel-tool.log");
    WriteText(preferences + "\\kavrel.ini", "HighlightColour = $123456\r\n");
    IdeStandIn ide;
    kavrel::host::EditorControl& editor = ide.OpenTab();
    SetToolEnvironment(ide.MainWindow(), preferences);
    const std::string output = MakeTestFolder("no-log-output") + "\\tool-output.txt";
    ChildProcess tool(Quoted(ThisProgramFolder() + "\\kavrel-tool.exe"), output);
    CHECK(PumpUntil([&] { return ServedAndStyled(editor); }, 10000));
    CHECK_EQ(IndicatorColour(editor), 0x123456);
    PumpUntil([] { return false; }, 1500);
    std::string told = ReadText(output);
    CHECK_EQ(
        Count(told, "kavrel-tool cannot write its log \"" + preferences + "\\kavrel-tool.log\""),
        1);
    CHECK(Contains(told, "keeps no log"));
    CHECK(!Contains(told, "default settings"));
    std::string status;
    std::optional<DWORD> code = Console(ThisProgramFolder(), "--status",
                                        MakeTestFolder("no-log-status") + "\\status.txt", status);
    CHECK(code && *code == 0);
    CHECK(Contains(status, "kavrel.ini: read\r\n"));
    CHECK(Contains(status, "log: " + preferences + "\\kavrel-tool.log: cannot be written: "));
    Console(ThisProgramFolder(), "--stop", MakeTestFolder("no-log-stop") + "\\stop.txt", status);
    CHECK(tool.WaitForExit(5000).has_value());
}
