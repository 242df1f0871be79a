// The user's commands to a running kavrel-tool, each run as the IDE runs a tool from its menu or a
// shortcut: --format on the current source, --pause, --resume and --toggle, and the highlight as
// the IDE's preferences and the Highlight setting decide it.
#include <cstring>
#include <memory>
#include <string>

#include "editor/scintilla.h"
#include "test_harness.h"
#include "tool_session.h"

using namespace kavrel::wintest;
using kavrel::host::EditorControl;

namespace {

std::string ToolPath() {
    return ThisProgramFolder() + "\\kavrel-tool.exe";
}

// One run of the tool with these arguments, the IDE stand-in pumping its messages meanwhile as
// an idle IDE does; its exit code (999: it did not end) and what it printed.
struct Run {
    DWORD code;
    std::string output;
};
Run RunTool(const std::string& arguments, const std::string& folder) {
    const std::string output = folder + "\\run.txt";
    ChildProcess run(Quoted(ToolPath()) + " " + arguments, output);
    std::optional<DWORD> code = run.WaitForExit(40000);
    return {code.value_or(999), ReadText(output)};
}

// The IDE names the current source's editor to a tool run from its menu.
void SetCurrentEditor(EditorControl& editor) {
    SetEnvironmentVariableA(
        "PB_TOOL_Scintilla",
        std::to_string(reinterpret_cast<std::uintptr_t>(editor.Window())).c_str());
}

// The IDE's editor settings, which the library's indentation steps follow.
void LikeTheIde(EditorControl& editor) {
    editor.Send(sci::SCI_SETTABWIDTH, 2);
    editor.Send(sci::SCI_SETUSETABS, 0);
}

// A tool serving the stand-in's tabs, started as on Editor startup.
struct ServedIde {
    explicit ServedIde(const std::string& name, int tabs = 1) : folder(MakeTestFolder(name)) {
        for (int i = 0; i < tabs; ++i) LikeTheIde(ide.OpenTab());
        SetToolEnvironment(ide.MainWindow(), folder);
        tool = std::make_unique<ChildProcess>(Quoted(ToolPath()));
        served = PumpUntil(
            [&] {
                for (std::size_t i = 0; i < ide.TabCount(); ++i)
                    if (!ServedAndStyled(ide.Editor(i))) return false;
                return true;
            },
            20000);
    }
    ~ServedIde() {
        ChildProcess stop(Quoted(ToolPath()) + " --stop", folder + "\\stop.txt");
        stop.WaitForExit(10000);
        tool->WaitForExit(5000);
        SetEnvironmentVariableA("PB_TOOL_Scintilla", nullptr);
    }
    std::string Status() { return RunTool("--status", folder).output; }
    std::string Log() { return ReadText(folder + "\\kavrel-tool.log"); }

    std::string folder;
    IdeStandIn ide;
    std::unique_ptr<ChildProcess> tool;
    bool served = false;
};

bool Marked(EditorControl& editor) {
    return GetPropA(editor.Window(), "KAVREL_Scintilla") != nullptr;
}

std::size_t OccurrenceRuns(EditorControl& editor) {
    std::size_t runs = 0;
    for (const kavrel::host::IndicatorRun& run : editor.IndicatorRuns(8))
        if (run.value != 0) ++runs;
    return runs;
}

// Selects the first "pear" of a text with three, as a user's drag does.
void SelectAPear(EditorControl& editor) {
    editor.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("pear plum pear\r\npear"));
    editor.PlaceCaret(14);
    editor.Select(0, 4);
}

// Waits until the tool has published a record newer than `before`, then lets the library see it.
// `before` is read ahead of the change: the tool may publish before the caller looks again.
bool Republished(ServedIde& served, std::int64_t before) {
    EditorControl& editor = served.ide.Editor(0);
    // The tool looks at the files every second; a loaded machine may keep it waiting longer.
    bool newer = PumpUntil([&] { return ParentStamp(editor) > before; }, 15000);
    Nudge(editor);
    return newer;
}

std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "(no clipboard)";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* chars = static_cast<const char*>(GlobalLock(data))) text = chars;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void SetClipboardText(const std::string& text) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (data != nullptr) {
        std::memcpy(GlobalLock(data), text.c_str(), text.size() + 1);
        GlobalUnlock(data);
        SetClipboardData(CF_TEXT, data);
    }
    CloseClipboard();
}

} // namespace

// The whole current source reformatted in one undo step, the caret beside the same code, the view
// where it was and the clipboard as it was.
WINDOWS_TEST(FormatReformatsTheWholeCurrentSource) {
    ServedIde served("format");
    CHECK(served.served);
    if (!served.served) return;
    EditorControl& editor = served.ide.Editor(0);

    const int bodyLines = 200;
    std::string source = "Procedure p()\r\nFor i = 1 To 10\r\n";
    for (int i = 0; i < bodyLines; ++i) source += "x = a + b\r\n";
    source += "Next\r\nEndProcedure\r\n";
    editor.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(source.c_str()));
    editor.Send(sci::SCI_EMPTYUNDOBUFFER);
    const std::int64_t caretLine = 60;
    const std::int64_t caretLineStart = editor.Send(sci::SCI_POSITIONFROMLINE, caretLine);
    editor.Select(caretLineStart + 4, caretLineStart + 8); // "a + " of "x = a + b"
    editor.ScrollTo(50);
    const std::int64_t firstVisible = editor.FirstVisibleLine();
    CHECK_EQ(firstVisible, 50);
    SetClipboardText("the user's clipboard");
    const std::string clipboard = ClipboardText();
    CHECK(clipboard == "the user's clipboard");

    SetCurrentEditor(editor);
    Run format = RunTool("--format", served.folder);
    CHECK_EQ(format.code, 0);

    std::string expected = "Procedure p()\r\n  For i = 1 To 10\r\n";
    for (int i = 0; i < bodyLines; ++i) expected += "    x = a + b\r\n";
    expected += "  Next\r\nEndProcedure\r\n";
    CHECK(editor.Text() == expected);
    const std::int64_t formattedStart = editor.Send(sci::SCI_POSITIONFROMLINE, caretLine);
    CHECK_EQ(editor.Anchor(), formattedStart + 8);
    CHECK_EQ(editor.Caret(), formattedStart + 12);
    CHECK_EQ(editor.FirstVisibleLine(), firstVisible);
    CHECK(ClipboardText() == clipboard);

    editor.Undo();
    CHECK(editor.Text() == source);
    CHECK_EQ(editor.Send(sci::SCI_CANUNDO), 0);
}

// When nothing formats, the user is told why: no PB_TOOL_Scintilla, an IDE that waits for the
// tool, an editor the tool does not serve while it is paused.
WINDOWS_TEST(FormatSaysWhyWhenNothingFormats) {
    ServedIde served("format-refused");
    CHECK(served.served);
    if (!served.served) return;
    EditorControl& editor = served.ide.Editor(0);
    editor.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("If a\r\nb\r\nEndIf\r\n"));

    SetEnvironmentVariableA("PB_TOOL_Scintilla", nullptr);
    CHECK_EQ(RunTool("--format", served.folder).code, 1);
    CHECK(Contains(served.Log(), "PB_TOOL_Scintilla is not set"));

    // An IDE that waits for the tool ("Wait until tool quits" on) handles nothing meanwhile: the
    // tool gives up soon, says why, and the source is left as it was.
    SetCurrentEditor(editor);
    ChildProcess waited(Quoted(ToolPath()) + " --format", served.folder + "\\run.txt");
    const ULONGLONG start = GetTickCount64();
    std::optional<DWORD> waitedCode = waited.WaitBlocked(40000);
    CHECK(waitedCode.has_value() && *waitedCode == 1);
    CHECK(GetTickCount64() - start < 25000); // well before the 30 seconds of a request

    PumpUntil([] { return false; }, 200);
    CHECK(Contains(served.Log(), "\"Wait until tool quits\" on, turn it off"));
    CHECK(editor.Text() == "If a\r\nb\r\nEndIf\r\n");

    CHECK_EQ(RunTool("--pause", served.folder).code, 0);
    CHECK_EQ(RunTool("--format", served.folder).code, 1);
    CHECK(Contains(served.Log(), "kavrel-tool is paused"));
    CHECK(editor.Text() == "If a\r\nb\r\nEndIf\r\n");
}

// Paused, the tool takes its marks off the editors (and kavrel's occurrence marks off the text)
// and its re-scan leaves them off; typing is no longer formatted. Resumed, everything is back.
WINDOWS_TEST(PauseAndResumeStopAndRestartServing) {
    ServedIde served("pause", 2);
    CHECK(served.served);
    if (!served.served) return;
    EditorControl& first = served.ide.Editor(0);
    EditorControl& second = served.ide.Editor(1);
    const std::int64_t before = ParentStamp(first);
    CHECK(WriteText(served.folder + "\\kavrel.ini", "Highlight = on\r\n"));
    CHECK(Republished(served, before));
    SelectAPear(first);
    CHECK_EQ(OccurrenceRuns(first), 3);

    Run pause = RunTool("--pause", served.folder);
    CHECK_EQ(pause.code, 0);
    CHECK(Contains(pause.output, "kavrel paused"));
    CHECK(!Marked(first) && !Marked(second));
    CHECK(PumpUntil([&] { return OccurrenceRuns(first) == 0; }, 3000));
    CHECK(Contains(served.Status(), "serving: paused"));
    // Longer than a re-scan.
    PumpUntil([] { return false; }, 1500);
    CHECK(!Marked(first) && !Marked(second));
    first.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("Foo(a "));
    first.PlaceCaret(6);
    first.TypeCharacter(",");
    CHECK(first.Text() == "Foo(a ,");

    Run resume = RunTool("--resume", served.folder);
    CHECK_EQ(resume.code, 0);
    CHECK(Contains(resume.output, "kavrel serves the IDE's sources"));
    CHECK(Marked(first) && Marked(second));
    CHECK(Contains(served.Status(), "serving: yes"));
    second.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("Foo(a "));
    second.PlaceCaret(6);
    second.TypeCharacter(",");
    CHECK(second.Text() == "Foo(a, ");
    SelectAPear(first);
    CHECK_EQ(OccurrenceRuns(first), 3);

    // From an IDE that waits for the tool, which handles nothing meanwhile.
    ChildProcess toggle(Quoted(ToolPath()) + " --toggle", served.folder + "\\run.txt");
    std::optional<DWORD> toggled = toggle.WaitBlocked(10000);
    CHECK(toggled.has_value() && *toggled == 0);
    CHECK(!Marked(first));
    CHECK(PumpUntil([&] { return OccurrenceRuns(first) == 0; }, 3000));
    CHECK_EQ(RunTool("--toggle", served.folder).code, 0);
    CHECK(Marked(first));
}

// By default kavrel's highlight stays off while the IDE's own is on, as its preferences file says,
// read again when it changes; the Highlight setting overrides it either way.
WINDOWS_TEST(TheHighlightFollowsTheIdesPreferencesAndTheSetting) {
    ServedIde served("highlight");
    CHECK(served.served);
    if (!served.served) return;
    EditorControl& editor = served.ide.Editor(0);
    const std::string preferences = served.folder + "\\PureBasic.prefs";

    // No preferences file: the IDE's defaults, its highlight on.
    SelectAPear(editor);
    CHECK_EQ(OccurrenceRuns(editor), 0);
    CHECK(Contains(served.Status(), "highlight: off (Highlight = auto"));

    std::int64_t before = ParentStamp(editor);
    CHECK(WriteText(preferences, "[Editor]\r\nSelectionRepeatColor_Disabled = 1\r\n"));
    CHECK(Republished(served, before));
    SelectAPear(editor);
    CHECK_EQ(OccurrenceRuns(editor), 3);
    CHECK(Contains(served.Status(), "highlight: on"));

    // Turned off by the setting: the marks go at the next notification.
    before = ParentStamp(editor);
    CHECK(WriteText(served.folder + "\\kavrel.ini", "Highlight = off\r\n"));
    CHECK(Republished(served, before));
    CHECK_EQ(OccurrenceRuns(editor), 0);

    // The setting first: "on" holds whatever the IDE's file says, so a republish seen between
    // the two writes already has the highlight on.
    before = ParentStamp(editor);
    CHECK(WriteText(served.folder + "\\kavrel.ini", "Highlight = on\r\n"));
    CHECK(WriteText(preferences, "[Editor]\r\nSelectionRepeatColor_Disabled = 0\r\n"));
    CHECK(Republished(served, before));
    SelectAPear(editor);
    CHECK_EQ(OccurrenceRuns(editor), 3);
}
