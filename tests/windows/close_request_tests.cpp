// The request to close the companion tool when the IDE's editor parent goes away: posted, to the
// real tool window, only for the parent the library is bound to.
#include "real_windows.h"
#include "test_harness.h"

using namespace kavrel::wintest;

WINDOWS_TEST(DestroyingTheBoundParentPostsOneCloseToTheTool) {
    HookedLibrary library;
    CHECK(library.Hooked());
    ToolWindowThread tool;
    ParentWindow parent;
    parent.SetTool(tool.Window());
    RecordingEditor editor(parent.Window());
    editor.Notify(OtherNotification);

    parent.Destroy();
    ToolWindowThread::Closes closes = tool.ReceivedSoFar();
    CHECK_EQ(closes.count, 1);
    CHECK_EQ(closes.sent, 0);
    CHECK_EQ(closes.lastWParam, 0);
    CHECK_EQ(closes.lastLParam, 0);
    CHECK(IsWindow(tool.Window()));
}

// Only the parent of the editor that notified last is bound; the other parent, the parent without
// a tool property and a parent whose editor is not served post nothing.
WINDOWS_TEST(OnlyTheBoundParentWithAToolAsksItToClose) {
    HookedLibrary library;
    ToolWindowThread tool;

    ParentWindow first, second;
    first.SetTool(tool.Window());
    second.SetTool(tool.Window());
    RecordingEditor firstEditor(first.Window());
    RecordingEditor secondEditor(second.Window());
    firstEditor.Notify(OtherNotification);
    secondEditor.Notify(OtherNotification);
    first.Destroy();
    CHECK_EQ(tool.ReceivedSoFar().count, 0);
    second.Destroy();
    CHECK_EQ(tool.ReceivedSoFar().count, 1);

    ParentWindow withoutTool;
    RecordingEditor servedEditor(withoutTool.Window());
    servedEditor.Notify(OtherNotification);
    withoutTool.Destroy();
    CHECK_EQ(tool.ReceivedSoFar().count, 1);

    ParentWindow unservedParent;
    unservedParent.SetTool(tool.Window());
    RecordingEditor unservedEditor(unservedParent.Window(), 0);
    unservedEditor.Notify(OtherNotification);
    unservedParent.Destroy();
    CHECK_EQ(tool.ReceivedSoFar().count, 1);
}

WINDOWS_TEST(NothingIsPostedBeforeAnyServedEditorNotified) {
    HookedLibrary library;
    ToolWindowThread tool;
    ParentWindow parent;
    parent.SetTool(tool.Window());
    RecordingEditor editor(parent.Window());
    parent.Destroy();
    CHECK_EQ(tool.ReceivedSoFar().count, 0);
}
