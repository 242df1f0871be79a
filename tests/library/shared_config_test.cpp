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

const std::vector<UINT> StylingMessages = {sci::SCI_SETCARETWIDTH,        sci::SCI_INDICSETSTYLE,
                                           sci::SCI_INDICSETUNDER,        sci::SCI_INDICSETALPHA,
                                           sci::SCI_INDICSETOUTLINEALPHA, sci::SCI_INDICSETFORE};

class SharedConfigTest : public HookTest {
protected:
    void SetUp() override {
        HookTest::SetUp();
        hook.Binding.ParentWindow = parent;
        hook.Binding.EditorWindow = editorWindow;
    }
    void TearDown() override {
        if (view) UnmapViewOfFile(view);
        if (mapping) CloseHandle(mapping);
        HookTest::TearDown();
    }

    // The tool's record: Stamp at 0, SeparatorWidth at 15, HighlightColour at 23, in a mapping
    // of the given size (the record is cut where the mapping ends).
    void Publish(std::int64_t stamp, std::int64_t separatorWidth, std::int64_t colour,
                 DWORD size = RecordSize) {
        if (!mapping) {
            mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                         "KAVREL_SharedConfig");
            view =
                static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
            mappingSize = size;
        }
        unsigned char record[RecordSize] = {};
        std::memset(record + 8, 0xAB, 7); // bytes the library does not read
        for (int i = 0; i < 8; ++i) {
            record[i] = static_cast<unsigned char>(stamp >> (8 * i));
            record[15 + i] = static_cast<unsigned char>(separatorWidth >> (8 * i));
            record[23 + i] = static_cast<unsigned char>(colour >> (8 * i));
        }
        std::memcpy(view, record, std::min<std::size_t>(mappingSize, sizeof record));
    }

    static std::vector<substitute::LoggedCall> StylingTo(HWND window) {
        std::vector<substitute::LoggedCall> styling;
        for (const auto& call : Calls(Call::SendMessage))
            if (call.window == window) styling.push_back(call);
        return styling;
    }
    void ExpectStyledWith(HWND window, std::int64_t colour) {
        const auto sent = StylingTo(window);
        ASSERT_EQ(MessagesTo(window), StylingMessages);
        const std::pair<WPARAM, LPARAM> arguments[] = {{3, 0},   {8, 7},   {8, 1},
                                                       {8, 100}, {8, 150}, {8, colour}};
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].wParam, arguments[i].first) << "message " << sent[i].message;
            EXPECT_EQ(sent[i].lParam, arguments[i].second) << "message " << sent[i].message;
        }
    }
    static void ExpectNothingButTheTwoLookups() {
        ASSERT_EQ(substitute::Log().size(), 2u);
        EXPECT_EQ(substitute::Log()[0].call, Call::GetProp);
        EXPECT_EQ(substitute::Log()[1].call, Call::GetProp);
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
    EXPECT_EQ(substitute::OpenHandleCount(), 1u) << "only the tool's own handle is left";
    EXPECT_EQ(substitute::MappedViewCount(), 1u) << "only the tool's own view is left";
    EXPECT_EQ(hook.Binding.MappingHandle, nullptr);

    StartLog();
    RefreshSharedConfig();
    ExpectNothingButTheTwoLookups();
}

TEST_F(SharedConfigTest, StampsCompareSigned) {
    struct Case {
        std::int64_t parentStamp, editorStamp;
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
    EXPECT_EQ(StampOf(editorWindow), 3);
    EXPECT_EQ(hook.Binding.Config.SeparatorWidth(), 0);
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

    hook.Binding.EditorWindow = second;
    StartLog();
    RefreshSharedConfig();
    ExpectStyledWith(second, 0xABCDEF);
    EXPECT_TRUE(Calls(Call::OpenFileMapping).empty()) << "the copy is already as new";

    // The tool raised the stamp but its record still carries the old one.
    SetStamp(parent, 8);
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
    RefreshSharedConfig();
    ExpectNothingButTheTwoLookups();
    EXPECT_EQ(StampOf(editorWindow), 4);
}

TEST_F(SharedConfigTest, EveryServedNotificationRefreshesFirst) {
    Publish(1, 0, 0x55);
    SetStamp(parent, 1);
    StartLog();
    Insertion(editorWindow, parent, 0, 0);
    ExpectStyledWith(editorWindow, 0x55);
}

// Except what the control may send from inside its paint, where restyling frees what the paint
// still uses: the styling request and the changes that touch no text, which the host's styling
// makes. The paint ends with SCN_PAINTED, which brings the new settings.
TEST_F(SharedConfigTest, NotificationsFromInsideThePaintLeaveTheRefreshToTheNextOne) {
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
        {"the end of the paint", painted, 0, true},
        {"a deletion announced", sci::SCN_MODIFIED,
         sci::SC_MOD_BEFOREDELETE | sci::SC_PERFORMED_USER, true},
        {"an undone insertion", sci::SCN_MODIFIED, sci::SC_MOD_DELETETEXT | sci::SC_PERFORMED_UNDO,
         true},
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

} // namespace
} // namespace kavrel::test
