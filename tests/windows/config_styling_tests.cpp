// The configuration the companion tool publishes through a real named mapping and the parent's
// stamp property, and the styling it makes the library send to the editor.
#include <cstdint>
#include <string>
#include <vector>

#include "real_windows.h"
#include "test_harness.h"

using namespace kavrel::wintest;

namespace {

void CheckMessages(const char* file, int line, const std::vector<ReceivedMessage>& actual,
                   const std::vector<ReceivedMessage>& expected) {
    if (actual == expected) return;
    std::string listing = "the editor got";
    for (const ReceivedMessage& m : actual)
        listing += " (" + std::to_string(m.message) + "," + std::to_string(m.wParam) + "," +
                   std::to_string(m.lParam) + ")";
    listing += actual.empty() ? " nothing" : "";
    listing += "; expected";
    for (const ReceivedMessage& m : expected)
        listing += " (" + std::to_string(m.message) + "," + std::to_string(m.wParam) + "," +
                   std::to_string(m.lParam) + ")";
    listing += expected.empty() ? " nothing" : "";
    ReportFailure(file, line, listing);
}

} // namespace

#define CHECK_MESSAGES(actual, ...) CheckMessages(__FILE__, __LINE__, actual, __VA_ARGS__)

WINDOWS_TEST(StylingFollowsAPublishedMapping) {
    HookedLibrary library;
    ParentWindow parent;
    RecordingEditor editor(parent.Window());
    editor.Notify(OtherNotification);
    CHECK_MESSAGES(editor.TakeReceived(), {});

    ConfigMapping mapping;
    CHECK(mapping.Created());
    mapping.Write(100, 40, 0x3366CC);
    parent.SetStamp(100);
    editor.Notify(OtherNotification);
    CHECK_MESSAGES(editor.TakeReceived(), StylingMessages(0x3366CC));
    CHECK_EQ(editor.Stamp(), 100);

    // Up to date now: the next notification costs nothing visible.
    editor.Notify(OtherNotification);
    CHECK_MESSAGES(editor.TakeReceived(), {});

    // A second editor under the same parent is styled with the copy already read, even after the
    // tool has taken the mapping away.
    mapping.Close();
    RecordingEditor second(parent.Window());
    second.Notify(OtherNotification);
    CHECK_MESSAGES(second.TakeReceived(), StylingMessages(0x3366CC));

    // The library closed its own handle: with the tool's closed too, the name is gone.
    CHECK(!MappingExists());
}

WINDOWS_TEST(WithoutAMappingTheEditorIsStyledBlackOncePerStamp) {
    HookedLibrary library;
    ParentWindow parent;
    RecordingEditor editor(parent.Window());
    parent.SetStamp(7);
    editor.Notify(OtherNotification);
    CHECK_MESSAGES(editor.TakeReceived(), StylingMessages(0));
    CHECK_EQ(editor.Stamp(), 7);

    // The stamp was taken before the load failed, so a mapping that appears under the same stamp
    // is not read until the stamp changes.
    ConfigMapping mapping;
    mapping.Write(7, 40, 0x00FF00);
    editor.Notify(OtherNotification);
    CHECK_MESSAGES(editor.TakeReceived(), {});
    parent.SetStamp(8);
    editor.Notify(OtherNotification);
    CHECK_MESSAGES(editor.TakeReceived(), StylingMessages(0x00FF00));
}

// The tool may make the mapping as small as it likes; the system hands out whole pages, and the
// library must read only the record's bytes the tool wrote, zeros after.
WINDOWS_TEST(AMappingSmallerThanAPageOrTheRecordIsReadAsFarAsItGoes) {
    struct Case {
        DWORD size;
        std::int64_t expectedColour;
    };
    const Case cases[] = {
        {31, 0x123456},   // the record, exactly
        {4096, 0x123456}, // one page
        {24, 0x56},       // only the colour's low byte fits
        {23, 0},          // the colour lies wholly past the end
        {8, 0},           // the stamp alone
    };
    for (const Case& c : cases) {
        HookedLibrary library;
        ParentWindow parent;
        RecordingEditor editor(parent.Window());
        ConfigMapping mapping(c.size);
        CHECK(mapping.Created());
        mapping.Write(5, 30, 0x123456);
        parent.SetStamp(5);
        editor.Notify(OtherNotification);
        if (editor.TakeReceived() != StylingMessages(c.expectedColour))
            ReportFailure(__FILE__, __LINE__,
                          "a mapping of " + std::to_string(c.size) + " bytes is not styled with " +
                              std::to_string(c.expectedColour));
    }
}

// Whatever is missing or not newer, nothing is loaded, nothing is sent and no stamp is written.
WINDOWS_TEST(MissingOrOlderPropertiesStyleNothing) {
    struct Case {
        const char* what;
        std::intptr_t servedMark;
        bool parentHasStamp;
        std::int64_t parentStamp;
        std::int64_t editorStamp;
    };
    const Case cases[] = {
        {"editor not marked", 0, true, 9, 0},
        {"no stamp on the parent", 1, false, 0, 0},
        {"negative stamp against none", 1, true, -5, 0},
        {"stamp equal to the editor's", 1, true, 9, 9},
        {"stamp older than the editor's", 1, true, 4, 9},
    };
    for (const Case& c : cases) {
        HookedLibrary library;
        ConfigMapping mapping;
        mapping.Write(9, 40, 0xABCDEF);
        ParentWindow parent;
        if (c.parentHasStamp) parent.SetStamp(c.parentStamp);
        RecordingEditor editor(parent.Window(), c.servedMark);
        if (c.editorStamp != 0)
            SetPropA(editor.Window(), StampProperty,
                     reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(c.editorStamp)));
        editor.Notify(OtherNotification);
        std::vector<ReceivedMessage> received = editor.TakeReceived();
        if (!received.empty())
            ReportFailure(__FILE__, __LINE__, std::string(c.what) + ": the editor got messages");
        if (editor.Stamp() != c.editorStamp)
            ReportFailure(__FILE__, __LINE__, std::string(c.what) + ": the editor's stamp changed");
    }
}
