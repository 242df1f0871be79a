#include "hook/shared_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hook_fixture.h"

namespace kavrel::test {
namespace {

using substitute::Call;

// The record's size as the tool writes it.
constexpr DWORD RecordSize = 31;
constexpr unsigned char HighlightOffSwitch = 0x01; // bit 0 of byte 8

// The order is part of the check, and ExpectStyledWith pairs its arguments with these messages by
// index.
const std::vector<UINT> StylingMessages = {sci::SCI_SETCARETWIDTH,        sci::SCI_INDICSETSTYLE,
                                           sci::SCI_INDICSETUNDER,        sci::SCI_INDICSETALPHA,
                                           sci::SCI_INDICSETOUTLINEALPHA, sci::SCI_INDICSETFORE};

class SharedConfigTest : public HookTest {
protected:
    // Binds the windows by hand, so a test can call RefreshSharedConfig directly without sending a
    // notification first.
    void SetUp() override {
        HookTest::SetUp();
        hook.Binding.ParentWindow = parent;
        hook.Binding.EditorWindow = editorWindow;
    }
    void TearDown() override {
        // Both stay null in a test that never published a record.
        if (view) UnmapViewOfFile(view);
        if (mapping) CloseHandle(mapping);
        HookTest::TearDown();
    }

    // The tool's record: Stamp at 0, the switches at 8, SeparatorWidth at 15, HighlightColour at
    // 23, in a mapping of the given size (the record is cut where the mapping ends).
    void Publish(std::int64_t stamp, std::int64_t separatorWidth, std::int64_t colour,
                 DWORD size = RecordSize, unsigned char flags = 0) {
        if (!mapping) {
            mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                         "KAVREL_SharedConfig");
            view =
                static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
            mappingSize = size;
        }
        unsigned char record[RecordSize] = {};
        record[8] = flags;
        std::memset(record + 9, 0xAB, 6); // bytes the library does not read
        for (int i = 0; i < 8; ++i) {
            record[i] = static_cast<unsigned char>(stamp >> (8 * i));
            record[15 + i] = static_cast<unsigned char>(separatorWidth >> (8 * i));
            record[23 + i] = static_cast<unsigned char>(colour >> (8 * i));
        }
        std::memcpy(view, record, std::min<std::size_t>(mappingSize, sizeof record));
    }

    // Returns whatever was sent to the window, not styling messages alone, so a caller that
    // expects other traffic has to filter.
    static std::vector<substitute::LoggedCall> StylingTo(HWND window) {
        std::vector<substitute::LoggedCall> styling;
        for (const auto& call : Calls(Call::SendMessage))
            if (call.window == window) styling.push_back(call);
        return styling;
    }
    void ExpectStyledWith(HWND window, std::int64_t colour) {
        const auto sent = StylingTo(window);
        // Has to stop the helper on failure: it guarantees six messages, and the loop below
        // indexes six argument pairs.
        ASSERT_EQ(MessagesTo(window), StylingMessages);
        const std::pair<WPARAM, LPARAM> arguments[] = {{3, 0},   {8, 7},   {8, 1},
                                                       {8, 100}, {8, 150}, {8, colour}};
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].wParam, arguments[i].first) << "message " << sent[i].message;
            EXPECT_EQ(sent[i].lParam, arguments[i].second) << "message " << sent[i].message;
        }
    }
    // What a refresh costs when there is nothing to do: reading the two stamps. The size is
    // asserted first so that the entries can be indexed.
    static void ExpectNothingButTheTwoLookups() {
        ASSERT_EQ(substitute::Log().size(), 2u);
        EXPECT_EQ(substitute::Log()[0].call, Call::GetProp);
        EXPECT_EQ(substitute::Log()[1].call, Call::GetProp);
    }

    std::int64_t IndicatorColourSent() const {
        for (const auto& call : StylingTo(editorWindow))
            if (call.message == sci::SCI_INDICSETFORE) return call.lParam;
        return -1;
    }

    HANDLE mapping = nullptr;
    unsigned char* view = nullptr;
    std::size_t mappingSize = 0;
};

TEST_F(SharedConfigTest, ANewerParentStampReloadsReadOnlyAndStylesInOrder) {
    Publish(5, 40, 0x123456);
    SetStamp(parent, 5);
    StartLog();
    RefreshSharedConfig();
    ExpectStyledWith(editorWindow, 0x123456);
    EXPECT_EQ(StampOf(editorWindow), 5);
    EXPECT_EQ(hook.Binding.Config.Stamp(), 5);
    EXPECT_EQ(hook.Binding.Config.SeparatorWidth(), 40);
    ASSERT_EQ(Calls(Call::OpenFileMapping).size(), 1u);
    EXPECT_EQ(Calls(Call::OpenFileMapping)[0].name, "KAVREL_SharedConfig");
    EXPECT_EQ(Calls(Call::OpenFileMapping)[0].value, static_cast<std::intptr_t>(FILE_MAP_READ));
    EXPECT_EQ(Calls(Call::MapViewOfFile)[0].value, static_cast<std::intptr_t>(FILE_MAP_READ));
    // Each handle and view the refresh opened must be closed again by the time it returns.
    EXPECT_EQ(substitute::OpenHandleCount(), 1u) << "only the tool's own handle is left";
    EXPECT_EQ(substitute::MappedViewCount(), 1u) << "only the tool's own view is left";
    EXPECT_EQ(hook.Binding.MappingHandle, nullptr);

    StartLog();
    // The editor's stamp is now 5 as well, so the same parent stamp no longer counts as newer.
    RefreshSharedConfig();
    ExpectNothingButTheTwoLookups();
}

TEST_F(SharedConfigTest, StampsCompareSigned) {
    struct Case {
        std::int64_t parentStamp, editorStamp;
        // Compared as unsigned numbers, -5 would be far above 0 and the second case would restyle
        // the editor. The last pair tries the lowest values the type can hold.
        bool styled;
    } const cases[] = {
        {0, 0, false},
        {-5, 0, false},
        {5, 5, false},
        {5, 7, false},
        {5, 4, true},
        {-3, -5, true},
        {INT64_MIN + 1, INT64_MIN, true},
    };
    for (const auto& c : cases) {
        // The stamps are set before the log starts, so these calls are not taken for lookups made
        // by the refresh.
        SetStamp(parent, c.parentStamp);
        SetStamp(editorWindow, c.editorStamp);
        StartLog();
        RefreshSharedConfig();
        if (c.styled) {
            EXPECT_EQ(MessagesTo(editorWindow), StylingMessages)
                << c.parentStamp << " over " << c.editorStamp;
            EXPECT_EQ(StampOf(editorWindow), c.parentStamp);
        } else {
            ExpectNothingButTheTwoLookups();
            EXPECT_EQ(StampOf(editorWindow), c.editorStamp);
        }
    }
}

TEST_F(SharedConfigTest, WithoutAMappingTheEditorIsStillStyledOnceWithColourZero) {
    SetStamp(parent, 3);
    StartLog();
    RefreshSharedConfig();
    ExpectStyledWith(editorWindow, 0);
    // The stamp is raised although there was nothing to read. Without that, each later
    // notification would try to open the mapping and style the editor again.
    EXPECT_EQ(StampOf(editorWindow), 3);
    EXPECT_EQ(hook.Binding.Config.SeparatorWidth(), 0);
    // Opening failed, so there is nothing to map and no handle to close.
    EXPECT_TRUE(Calls(Call::MapViewOfFile).empty());
    EXPECT_TRUE(Calls(Call::CloseHandle).empty());

    StartLog();
    RefreshSharedConfig();
    ExpectNothingButTheTwoLookups();
}

TEST_F(SharedConfigTest, AShortMappingIsCopiedAsFarAsItGoesWithZerosAfter) {
    // An older copy whose every byte is set: what the short record leaves out must read 0.
    std::memset(hook.Binding.Config.Bytes, 0xFF, sizeof hook.Binding.Config.Bytes);
    Publish(9, 0x0807060504, 0x445566, 20); // the separator width is cut after 5 of its bytes
    SetStamp(parent, 9);
    StartLog();
    RefreshSharedConfig();
    EXPECT_EQ(hook.Binding.Config.Stamp(), 9);
    // The 20 bytes end after offsets 15 to 19, which hold 04 05 06 07 08: the whole of this value,
    // as its upper three bytes are 0 anyway. The colour at 23 lies past the end, so the editor is
    // styled with 0.
    EXPECT_EQ(hook.Binding.Config.SeparatorWidth(), 0x0807060504);
    ExpectStyledWith(editorWindow, 0);
    EXPECT_EQ(substitute::MappedViewCount(), 1u);
}

TEST_F(SharedConfigTest, ASecondEditorIsStyledFromTheCopyAndAnOldRecordIsReadAgain) {
    FakeEditor secondEditor;
    HWND second = AddEditor(secondEditor, parent);
    Publish(6, 0, 0xABCDEF);
    SetStamp(parent, 6);
    RefreshSharedConfig();

    // The second editor has not been given the stamp yet, so it needs styling although the copy
    // already carries stamp 6.
    hook.Binding.EditorWindow = second;
    StartLog();
    RefreshSharedConfig();
    ExpectStyledWith(second, 0xABCDEF);
    EXPECT_TRUE(Calls(Call::OpenFileMapping).empty()) << "the copy is already as new";

    // The tool raised the stamp but its record still carries the old one.
    SetStamp(parent, 8);
    // Styles the second editor and raises its stamp to 8, but the copy read here still says 6. The
    // first editor's refresh below therefore finds the copy too old and opens the mapping once
    // more.
    RefreshSharedConfig();
    hook.Binding.EditorWindow = editorWindow;
    StartLog();
    RefreshSharedConfig();
    EXPECT_EQ(Calls(Call::OpenFileMapping).size(), 1u) << "the copy is older than the stamp";
    EXPECT_EQ(MessagesTo(editorWindow), StylingMessages);
}

TEST_F(SharedConfigTest, AStampGoingBackLeavesTheEditorAsItWas) {
    Publish(4, 0, 0x10);
    SetStamp(parent, 4);
    RefreshSharedConfig();
    SetStamp(parent, 2);
    StartLog();
    // The parent's 2 is below the editor's 4, so neither the record nor the editor is touched.
    RefreshSharedConfig();
    ExpectNothingButTheTwoLookups();
    EXPECT_EQ(StampOf(editorWindow), 4);
}

TEST_F(SharedConfigTest, UpdateUiRefreshesBeforeItHighlights) {
    editor.doc = "ab";
    editor.selectionEnd = 1;
    Insertion(editorWindow, parent, 0, 0); // binds; a modification refreshes nothing
    Publish(1, 0, 0x55);
    SetStamp(parent, 1);
    StartLog();
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    const std::vector<UINT> sent = MessagesTo(editorWindow);
    ASSERT_GT(sent.size(), StylingMessages.size());
    EXPECT_EQ(std::vector<UINT>(sent.begin(), sent.begin() + 6), StylingMessages);
    EXPECT_EQ(IndicatorColourSent(), 0x55);
    EXPECT_EQ(editor.clears.size(), 1u) << "then the highlight";
}

// Only update-UI and a typed character bring a new configuration from the control's
// notifications (and the paste command, below): modifications and styling requests can come from
// inside the control's styling, where the IDE corrects the case of keywords, and restyling there
// frees what the paint still uses.
TEST_F(SharedConfigTest, OnlyUpdateUiAndTypingRefreshAmongTheNotifications) {
    constexpr UINT painted = sci::SCN_PAINTED;
    constexpr std::int32_t changeStyle = sci::SC_MOD_CHANGESTYLE;
    constexpr std::int32_t changeFold = sci::SC_MOD_CHANGEFOLD;
    constexpr std::int32_t changeLineState = sci::SC_MOD_CHANGELINESTATE;
    struct Case {
        const char* name;
        UINT code;
        std::int32_t modificationType;
        bool refreshes;
    } const cases[] = {
        {"a styling request", sci::SCN_STYLENEEDED, 0, false},
        {"styles set", sci::SCN_MODIFIED, changeStyle | sci::SC_PERFORMED_USER, false},
        {"fold levels set", sci::SCN_MODIFIED, changeFold, false},
        {"a line state set", sci::SCN_MODIFIED, changeLineState, false},
        {"a keyword's case corrected while styling", sci::SCN_MODIFIED,
         sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER, false},
        {"a deletion announced", sci::SCN_MODIFIED,
         sci::SC_MOD_BEFOREDELETE | sci::SC_PERFORMED_USER, false},
        {"an undone insertion", sci::SCN_MODIFIED, sci::SC_MOD_DELETETEXT | sci::SC_PERFORMED_UNDO,
         false},
        {"the end of the paint", painted, 0, false},
        {"update-UI", sci::SCN_UPDATEUI, 0, true},
        {"a typed character", sci::SCN_CHARADDED, 0, true},
    };
    std::int64_t stamp = 0;
    for (const Case& c : cases) {
        const std::int64_t before = StampOf(editorWindow);
        ++stamp;
        Publish(stamp, 0, 0x55 + stamp);
        SetStamp(parent, stamp);
        StartLog();
        Notify(editorWindow, parent, c.code, 0, c.modificationType);
        std::size_t styling = 0;
        for (const auto& call : StylingTo(editorWindow))
            styling += std::count(StylingMessages.begin(), StylingMessages.end(), call.message);
        EXPECT_EQ(styling, c.refreshes ? StylingMessages.size() : 0u) << c.name;
        EXPECT_EQ(StampOf(editorWindow), c.refreshes ? stamp : before) << c.name;
    }
}

TEST_F(SharedConfigTest, ThePasteCommandRefreshesBeforeItsReformat) {
    Publish(3, 0, 0x77);
    SetStamp(parent, 3);
    Notify(editorWindow, parent, sci::SCN_STYLENEEDED); // binds, refreshes nothing
    StartLog();
    SendMessageA(editorWindow, sci::SCI_PASTE, 0, 0);
    EXPECT_EQ(StampOf(editorWindow), 3);
    EXPECT_EQ(IndicatorColourSent(), 0x77);
}

// The switch byte: with the highlight off the editor's marks go once, as it is styled, and no
// selection is asked for or searched until the switch comes back on; a record without the switch
// (a zero byte, as an older tool writes it) highlights as before.
TEST_F(SharedConfigTest, TheHighlightSwitchClearsOnceAndStopsTheSearches) {
    editor.doc = "pear plum pear";
    editor.selectionEnd = 4;
    Insertion(editorWindow, parent, 0, 0); // binds; a modification refreshes nothing
    Publish(1, 0, 0x10, RecordSize, HighlightOffSwitch);
    SetStamp(parent, 1);
    StartLog();
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    EXPECT_EQ(editor.clears, (std::vector<FakeEditor::Fill>{{0, 14}})) << "cleared as styled";
    EXPECT_TRUE(editor.fills.empty());
    const std::vector<UINT> afterStyling = {sci::SCI_SETINDICATORCURRENT, sci::SCI_GETTEXTLENGTH,
                                            sci::SCI_INDICATORCLEARRANGE};
    std::vector<UINT> sent = MessagesTo(editorWindow);
    ASSERT_EQ(sent.size(), StylingMessages.size() + afterStyling.size());
    EXPECT_EQ(std::vector<UINT>(sent.begin() + 6, sent.end()), afterStyling);

    for (std::int64_t end : {9, 14}) {
        editor.selectionEnd = end;
        StartLog();
        Notify(editorWindow, parent, sci::SCN_UPDATEUI);
        EXPECT_TRUE(MessagesTo(editorWindow).empty()) << "a new selection, not even asked for";
    }

    // Back on: the selection standing since is marked at the next update, though it did not move.
    editor.selectionEnd = 4;
    editor.clears.clear();
    Publish(2, 0, 0x10, RecordSize, 0);
    SetStamp(parent, 2);
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    EXPECT_EQ(editor.fills, (std::vector<FakeEditor::Fill>{{0, 4}, {10, 4}}));
    EXPECT_EQ(editor.clears, (std::vector<FakeEditor::Fill>{{0, 14}}));
}

// Each editor is cleared as it is styled for the new record, the others' marks included.
TEST_F(SharedConfigTest, EveryEditorIsClearedWhenItIsStyledWithTheHighlightOff) {
    FakeEditor secondEditor;
    secondEditor.doc = "abc";
    HWND second = AddEditor(secondEditor, parent);
    Serve(second, parent);
    Publish(4, 0, 0x10, RecordSize, HighlightOffSwitch);
    SetStamp(parent, 4);
    Notify(editorWindow, parent, sci::SCN_UPDATEUI);
    Notify(second, parent, sci::SCN_CHARADDED);
    EXPECT_EQ(secondEditor.clears, (std::vector<FakeEditor::Fill>{{0, 3}}));
    StartLog();
    Notify(second, parent, sci::SCN_UPDATEUI);
    EXPECT_TRUE(MessagesTo(second).empty()) << "once";
}

} // namespace
} // namespace kavrel::test
