// Configuration records as another process may publish them: any bytes, widths at the limits of
// their field, a mapping shorter than the record, stamps at the signed limits. The library must
// neither crash nor over-read, and the box it builds stays within its bound.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>

#include "editor/scintilla.h"
#include "format/comment_box.h"
#include "hook/hook.h"
#include "robustness_fixture.h"
#include "session/session.h"

namespace kavrel::test {
namespace {

using host::EditorControl;
using host::Session;
using host::SessionSettings;

constexpr int OccurrenceIndicator = 8;

class HostileConfigTest : public RobustnessTest {
protected:
    // Enter after the separator «; ----» on a line of its own; the width of the box it became.
    static std::int64_t BoxWidthAfterEnter(EditorControl& editor) {
        editor.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("; ----"));
        editor.PlaceCaret(6);
        editor.PressEnter();
        const std::string text = editor.Text();
        const std::string box = text.substr(0, text.find('\n'));
        EXPECT_EQ(text, box + "\n; \n" + box) << "a box with its closing line";
        EXPECT_EQ(box.find_first_not_of('-', 2), std::string::npos) << box;
        return static_cast<std::int64_t>(box.size()) - 2;
    }
};

std::int64_t ExpectedBoxWidth(std::int64_t runLength, std::int64_t configuredWidth) {
    return std::max(runLength, std::min(configuredWidth, MaxSeparatorWidth));
}

TEST_F(HostileConfigTest, RandomRecordsChangeOnlyTheBoxWidthAndNeverPastItsBound) {
    std::mt19937_64 random(0x6B6176726Cu); // fixed, so that a failing round can be replayed
    const auto below = [&random](std::uint64_t n) { return random() % n; };
    Session session(SessionSettings{}, ""); // the tool publishes nothing; this test does
    EditorControl& editor = session.Control();
    ToolMapping mapping(RecordSize);
    ASSERT_TRUE(mapping.Open());

    const char* const prefixes[] = {";", "; ", "  ;  ", "\t; "};
    const std::int64_t edgeWidths[] = {
        INT64_MIN,         INT64_MIN + 1,         -1,       0, 1, MaxSeparatorWidth - 1,
        MaxSeparatorWidth, MaxSeparatorWidth + 1, INT64_MAX};
    Record expectedCopy{}; // the library's copy, by the rule that a newer stamp reloads it

    for (std::int64_t stamp = 1; stamp <= 400; ++stamp) {
        SCOPED_TRACE("round " + std::to_string(stamp));
        Record record;
        for (unsigned char& byte : record) byte = static_cast<unsigned char>(random());
        // The record's own stamp is usually near the one announced, above or below it; now and
        // then it is any negative value, a record older than every announcement.
        if (below(5) != 0)
            PutField(record, 0, stamp + static_cast<std::int64_t>(below(7)) - 3);
        else
            PutField(record, 0, static_cast<std::int64_t>(random() | (1ull << 63)));
        switch (below(3)) {
            case 0: break; // the random bytes as they are
            case 1: PutField(record, 15, static_cast<std::int64_t>(below(1106)) - 5); break;
            default: PutField(record, 15, edgeWidths[below(std::size(edgeWidths))]); break;
        }
        mapping.Write(record);
        SetStamp(session.ParentWindow(), stamp);
        if (FieldOf(expectedCopy, 0) < stamp) expectedCopy = record;

        const std::string head = below(2) != 0 ? "x = 1\n" : ""; // or the box on the first line
        const std::string prefix = prefixes[below(std::size(prefixes))];
        std::string run(1 + below(12), ' ');
        for (char& c : run) c = "-=*"[below(3)];
        const std::string separator = prefix + run + std::string(below(3), ' ');
        const std::string doc = head + separator + "\ny = 2\n";
        editor.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(doc.c_str()));
        editor.Send(sci::SCI_EMPTYUNDOBUFFER, 0, 0);

        // A selection anywhere, forwards or backwards: the highlight runs, the text stays.
        editor.Select(static_cast<std::int64_t>(below(doc.size() + 1)),
                      static_cast<std::int64_t>(below(doc.size() + 1)));
        ASSERT_EQ(editor.Text(), doc);

        editor.PlaceCaret(static_cast<std::int64_t>(head.size() + separator.size()));
        editor.PressEnter();
        const std::int64_t width =
            ExpectedBoxWidth(static_cast<std::int64_t>(run.size()), FieldOf(expectedCopy, 15));
        const std::string box = prefix + std::string(static_cast<std::size_t>(width), run.back());
        ASSERT_EQ(WithoutBlanks(editor.Text()),
                  WithoutBlanks(head + box + "\n" + prefix + "\n" + box + "\ny = 2\n"))
            << "separator «" << separator << "», configured width " << FieldOf(expectedCopy, 15);
        ASSERT_EQ(CopyOf(hook.Binding.Config), expectedCopy);
        EXPECT_EQ(editor.Send(sci::SCI_INDICGETFORE, OccurrenceIndicator, 0),
                  static_cast<int>(FieldOf(expectedCopy, 23) & 0xFFFFFF));
    }
}

TEST_F(HostileConfigTest, WidthsAtTheLimitsOfTheFieldAreBounded) {
    struct Case {
        std::int64_t configured;
        std::int64_t box;
    } const cases[] = {
        {INT64_MIN, 4},
        {-1, 4},
        {0, 4},
        {3, 4},
        {20, 20},
        {MaxSeparatorWidth, MaxSeparatorWidth},
        {MaxSeparatorWidth + 1, MaxSeparatorWidth},
        {INT64_MAX, MaxSeparatorWidth},
    };
    for (const Case& c : cases) {
        SessionSettings settings;
        settings.separatorWidth = c.configured;
        Session session(settings, "");
        EXPECT_EQ(BoxWidthAfterEnter(session.Control()), c.box) << "configured " << c.configured;
    }
}

TEST_F(HostileConfigTest, AShortMappingIsCopiedAsFarAsItGoesWithZerosAfter) {
    // The colour's last byte lies beyond even the longest of these mappings.
    const Record shortRecord = MakeRecord(2, 25, 0x1817161514131211);
    struct Case {
        DWORD size;
        std::int64_t box;
        int colour; // as the editor keeps it
    } const cases[] = {{1, 4, 0}, {8, 4, 0}, {30, 25, 0x14131211}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mapping of " + std::to_string(c.size) + " bytes");
        Session session(SessionSettings{}, "");
        EditorControl& editor = session.Control();
        // First a whole record, so that every field of the copy holds something.
        {
            ToolMapping whole(RecordSize);
            whole.Write(MakeRecord(1, 40, 0x334455));
            SetStamp(session.ParentWindow(), 1);
            ASSERT_EQ(BoxWidthAfterEnter(editor), 40);
        }
        ToolMapping cut(c.size); // exactly this many bytes: ASan sees any read past them
        ASSERT_TRUE(cut.Open());
        cut.Write(shortRecord);
        SetStamp(session.ParentWindow(), 2);
        EXPECT_EQ(BoxWidthAfterEnter(editor), c.box);

        Record expected{};
        std::copy_n(shortRecord.begin(), c.size, expected.begin());
        EXPECT_EQ(CopyOf(hook.Binding.Config), expected);
        // The control keeps a colour's red, green and blue bytes.
        EXPECT_EQ(editor.Send(sci::SCI_INDICGETFORE, OccurrenceIndicator, 0), c.colour & 0xFFFFFF);
        EXPECT_EQ(substitute::OpenHandleCount(), 1u) << "only the tool's own handle is open";
        EXPECT_EQ(substitute::MappedViewCount(), 1u) << "only the tool's own view is mapped";
    }
}

TEST_F(HostileConfigTest, StampsCompareSignedAtTheLimits) {
    // The editor's stamp decides whether it is styled; the copy's stamp (0 after a fresh load)
    // whether the mapping is read for it.
    struct Case {
        std::int64_t editorStamp; // left by an earlier load of the library
        std::int64_t parentStamp;
        bool styled;
        bool read;
    } const cases[] = {
        {0, INT64_MIN, false, false},
        {0, -1, false, false},
        {1, -1, false, false},
        {-1, 1, true, true},
        {INT64_MIN, -1, true, false},
        {INT64_MIN, INT64_MAX, true, true},
        {INT64_MAX, INT64_MIN, false, false},
        {INT64_MAX, INT64_MAX, false, false},
        {0, INT64_MAX, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("editor " + std::to_string(c.editorStamp) + ", parent " +
                     std::to_string(c.parentStamp));
        Session session(SessionSettings{}, "a b a");
        ToolMapping mapping(RecordSize);
        mapping.Write(MakeRecord(c.parentStamp, 30, 0x123456));
        SetStamp(session.EditorWindow(), c.editorStamp);
        SetStamp(session.ParentWindow(), c.parentStamp);
        StartLog();
        session.Control().Select(0, 1);
        substitute::SetLogging(false);

        EditorControl& editor = session.Control();
        EXPECT_EQ(editor.Send(sci::SCI_GETCARETWIDTH, 0, 0), c.styled ? 3 : 1);
        EXPECT_EQ(editor.Send(sci::SCI_INDICGETFORE, OccurrenceIndicator, 0),
                  c.read ? 0x123456 : 0);
        EXPECT_EQ(StampOf(session.EditorWindow()), c.styled ? c.parentStamp : c.editorStamp);
        EXPECT_EQ(CountCalls(substitute::Call::SetProp), c.styled ? 1u : 0u);
        EXPECT_EQ(CountCalls(substitute::Call::OpenFileMapping), c.read ? 1u : 0u);
        EXPECT_EQ(hook.Binding.Config.SeparatorWidth(), c.read ? 30 : 0);
    }
}

TEST_F(HostileConfigTest, TheRecordsOwnStampAtTheLimitsDecidesWhetherItIsReadAgain) {
    struct Step {
        std::int64_t recordStamp;
        std::int64_t width;
        std::int64_t parentStamp;
        bool read;
        std::int64_t box;
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    } const sequences[] = {
        {"a record claiming the newest stamp is kept until unload",
         {{INT64_MAX, 30, 1, true, 30}, {2, 50, 2, false, 30}, {3, 60, INT64_MAX, false, 30}}},
        {"a record claiming the oldest stamp is read at every announcement",
         {{INT64_MIN, 30, 1, true, 30}, {INT64_MIN, 50, 2, true, 50}}},
        {"after an announcement at the highest stamp nothing is newer",
         {{5, 30, INT64_MAX, true, 30},
          {6, 50, INT64_MIN, false, 30},
          {7, 60, INT64_MAX, false, 30}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        Session session(SessionSettings{}, "");
        ToolMapping mapping(RecordSize);
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE("announced " + std::to_string(step.parentStamp));
            mapping.Write(MakeRecord(step.recordStamp, step.width, 0));
            SetStamp(session.ParentWindow(), step.parentStamp);
            StartLog();
            EXPECT_EQ(BoxWidthAfterEnter(session.Control()), step.box);
            EXPECT_EQ(CountCalls(substitute::Call::OpenFileMapping), step.read ? 1u : 0u);
            substitute::SetLogging(false);
        }
    }
}

} // namespace
} // namespace kavrel::test
