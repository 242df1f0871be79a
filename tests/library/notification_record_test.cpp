// The notification record of either generation of the editor: Scintilla 3.x's 32-bit positions
// and the pointer-sized ones of Scintilla 4.1.6 and later. Each record is built the way the
// control builds it (zero-filled, then the notification's fields), in a buffer that ends right
// after the last field the library may read, so the sanitizers see any read past it.
#include "hook/notification_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "editor/scintilla.h"
#include "hook/hook.h"
#include "hook_fixture.h"

namespace kavrel::test {
namespace {

enum class Layout { Bits32, Bits64 };

struct Fields {
    UINT code;
    std::int64_t position;
    std::int32_t ch;
    std::int32_t modificationType;
    std::int64_t linesAdded;
};

// The record cut short after linesAdded: the fields after it are never read.
struct Record {
    std::unique_ptr<unsigned char[]> bytes;
    const void* get() const { return bytes.get(); }
};

// The record of one generation, zero-filled and then given the notification's fields, cut short
// after linesAdded.
template <typename Notification> Record RecordOf(HWND from, const Fields& f) {
    Notification n{};
    n.nmhdr.hwndFrom = from;
    n.nmhdr.code = f.code;
    n.position = static_cast<decltype(n.position)>(f.position);
    n.ch = f.ch;
    n.modificationType = f.modificationType;
    n.linesAdded = static_cast<decltype(n.linesAdded)>(f.linesAdded);
    const std::size_t size = offsetof(Notification, linesAdded) + sizeof n.linesAdded;
    Record record;
    record.bytes = std::make_unique<unsigned char[]>(size);
    std::memcpy(record.bytes.get(), &n, size);
    return record;
}

Record MakeRecord(Layout layout, HWND from, const Fields& f) {
    return layout == Layout::Bits32 ? RecordOf<sci::Notification32>(from, f)
                                    : RecordOf<sci::Notification64>(from, f);
}

constexpr std::int32_t Inserted = sci::SC_MOD_INSERTTEXT | sci::SC_PERFORMED_USER;

TEST(NotificationRecord, EitherLayoutReadsTheSameFields) {
    struct Case {
        const char* name;
        Fields sent;
    } const cases[] = {
        {"a typed letter", {sci::SCN_CHARADDED, 0, 'a', 0, 0}},
        {"a typed line feed", {sci::SCN_CHARADDED, 0, '\n', 0, 0}},
        {"a typed Latin-1 byte", {sci::SCN_CHARADDED, 0, 0xE9, 0, 0}},
        {"a typed character above U+FFFF", {sci::SCN_CHARADDED, 0, 0x1F600, 0, 0}},
        {"a NUL typed", {sci::SCN_CHARADDED, 0, 0, 0, 0}},
        {"an insertion", {sci::SCN_MODIFIED, 1234, 0, Inserted | sci::SC_STARTACTION, 3}},
        {"an insertion at 0", {sci::SCN_MODIFIED, 0, 0, Inserted, 0}},
        {"a deletion", {sci::SCN_MODIFIED, 77, 0, sci::SC_MOD_DELETETEXT, -2}},
        {"an insertion at the 32-bit limit", {sci::SCN_MODIFIED, 2147483647, 0, Inserted, 1}},
    };
    for (const Layout layout : {Layout::Bits32, Layout::Bits64}) {
        for (const auto& c : cases) {
            const Record record = MakeRecord(layout, nullptr, c.sent);
            const NotificationFields read = ReadNotificationFields(c.sent.code, record.get());
            const char* generation = layout == Layout::Bits32 ? "32-bit" : "64-bit";
            EXPECT_EQ(read.ch, c.sent.ch) << c.name << ", " << generation;
            EXPECT_EQ(read.position, c.sent.position) << c.name << ", " << generation;
            EXPECT_EQ(read.modificationType, c.sent.modificationType)
                << c.name << ", " << generation;
            EXPECT_EQ(read.linesAdded, c.sent.linesAdded) << c.name << ", " << generation;
        }
    }
}

TEST(NotificationRecord, PositionsBeyondThe32BitRangeArriveWhole) {
    const Record record = MakeRecord(
        Layout::Bits64, nullptr, {sci::SCN_MODIFIED, 5'000'000'000, 0, Inserted, 4'000'000'000});
    const NotificationFields read = ReadNotificationFields(sci::SCN_MODIFIED, record.get());
    EXPECT_EQ(read.position, 5'000'000'000);
    EXPECT_EQ(read.linesAdded, 4'000'000'000);
}

TEST(NotificationRecord, OtherCodesAndAMissingRecordReadNothing) {
    const Record record = MakeRecord(Layout::Bits64, nullptr, {sci::SCN_UPDATEUI, 9, 9, 9, 9});
    for (const void* r : {record.get(), static_cast<const void*>(nullptr)}) {
        const NotificationFields read = ReadNotificationFields(sci::SCN_UPDATEUI, r);
        EXPECT_EQ(read.ch, 0);
        EXPECT_EQ(read.position, 0);
        EXPECT_EQ(read.modificationType, 0);
        EXPECT_EQ(read.linesAdded, 0);
    }
    EXPECT_EQ(ReadNotificationFields(sci::SCN_MODIFIED, nullptr).modificationType, 0);
}

TEST_F(HookTest, InsertionsAreRecordedFromEitherLayout) {
    for (const Layout layout : {Layout::Bits32, Layout::Bits64}) {
        hook.InsertPos = 0;
        hook.InsertLines = 0;
        const Record record =
            MakeRecord(layout, editorWindow, {sci::SCN_MODIFIED, 4321, 0, Inserted, 2});
        SendMessageA(parent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(record.get()));
        EXPECT_EQ(hook.InsertPos, 4321);
        EXPECT_EQ(hook.InsertLines, 2);
    }
}

} // namespace
} // namespace kavrel::test
