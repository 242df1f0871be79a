// What a parent window sees of the editor control: its notifications arrive as WM_NOTIFY through
// the substitute, the idle ones only when the host pumps, and the Windows-layout search and range
// records are answered as on Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/editor_control.h"
#include "editor/scintilla.h"

namespace kavrel::host {
namespace {

// The id handed to the control in SetUp; the tests expect it back in nmhdr.idFrom of each
// notification they check.
constexpr UINT_PTR ControlId = 7;

// Holds copies of the fields the tests check, so they can be examined after the window procedure
// has returned and the sender's record may be gone.
struct Seen {
    HWND from;
    UINT_PTR id;
    UINT code;
    std::int64_t position;
    int ch;
    int modificationType;
};

// Lives outside the fixture because a window procedure is a plain function pointer and has no
// fixture object to reach. SetUp and Load empty it, so a test sees only what its own steps caused.
std::vector<Seen> seen;

// lParam is read as a sci::Notification64, so the sender of WM_NOTIFY has to use exactly that
// layout.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto& record = *reinterpret_cast<const sci::Notification64*>(lParam);
        seen.push_back({record.nmhdr.hwndFrom, record.nmhdr.idFrom, record.nmhdr.code,
                        static_cast<std::int64_t>(record.position), record.ch,
                        record.modificationType});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class EditorControlTest : public ::testing::Test {
protected:
    // The order matters: the reset drops windows left by an earlier test, the class must exist
    // before a window of it is created, and the control needs its parent's handle. The second
    // clear discards whatever the control sent while it was being built.
    void SetUp() override {
        substitute::ResetAll();
        seen.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ParentProc;
        windowClass.lpszClassName = "ControlTestParent";
        RegisterClassA(&windowClass);
        parent_ = CreateWindowExA(0, "ControlTestParent", "", 0, 0, 0, 800, 600, nullptr, nullptr,
                                  nullptr, nullptr);
        control_ = std::make_unique<EditorControl>(parent_, ControlId);
        ASSERT_NE(control_->Window(), nullptr);
        seen.clear();
    }
    // The control goes first, so its destructor still runs while the substitute's windows exist.
    void TearDown() override {
        control_.reset();
        substitute::ResetAll();
    }

    // Pumping before the clear delivers the idle notifications the new text caused; otherwise the
    // test's next Pump would report them as its own. SCI_SETTEXT reads up to the first NUL, so
    // text must not contain one.
    void Load(const std::string& text) {
        control_->Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        control_->Pump();
        seen.clear();
    }

    static int Count(UINT code) {
        int count = 0;
        for (const Seen& s : seen) count += s.code == code ? 1 : 0;
        return count;
    }

    HWND parent_ = nullptr;
    std::unique_ptr<EditorControl> control_;
};

TEST_F(EditorControlTest, TypedCharacterReachesTheParentAsCharAdded) {
    control_->TypeCharacter("a");
    EXPECT_EQ(control_->Text(), "a");
    EXPECT_EQ(control_->Caret(), 1);

    std::vector<Seen> added;
    for (const Seen& s : seen)
        if (s.code == sci::SCN_CHARADDED) added.push_back(s);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].ch, 'a');
    EXPECT_EQ(added[0].from, control_->Window());
    EXPECT_EQ(added[0].id, ControlId);

    // The insertion is announced before the character, as a user's action.
    bool insertedFirst = false;
    // The walk ends at the first SCN_CHARADDED, so an insertion announced later leaves the flag
    // false. Position 0 is expected because the document was empty.
    for (const Seen& s : seen) {
        if (s.code == sci::SCN_CHARADDED) break;
        if (s.code == sci::SCN_MODIFIED && (s.modificationType & sci::SC_MOD_INSERTTEXT) != 0 &&
            (s.modificationType & sci::SC_PERFORMED_USER) != 0 && s.position == 0)
            insertedFirst = true;
    }
    EXPECT_TRUE(insertedFirst);
}

TEST_F(EditorControlTest, EnterNotifiesEachLineEndCharacter) {
    control_->Send(sci::SCI_SETEOLMODE, sci::SC_EOL_CRLF);
    // One key press in CRLF mode adds two characters, and each is expected as its own
    // notification, CR before LF.
    control_->PressEnter();
    EXPECT_EQ(control_->Text(), "\r\n");
    std::vector<int> characters;
    for (const Seen& s : seen)
        if (s.code == sci::SCN_CHARADDED) characters.push_back(s.ch);
    EXPECT_EQ(characters, (std::vector<int>{'\r', '\n'}));
}

TEST_F(EditorControlTest, UpdateUiComesOnlyFromThePump) {
    Load("one two");
    control_->Send(sci::SCI_SETSEL, 0, 3);
    EXPECT_TRUE(seen.empty());
    control_->Pump();
    EXPECT_EQ(Count(sci::SCN_UPDATEUI), 1);
    seen.clear();
    control_->Pump(); // nothing changed since
    EXPECT_TRUE(seen.empty());
}

TEST_F(EditorControlTest, WindowsLayoutSearchAndRangeRecords) {
    Load("alpha beta alpha");
    // Starting at 1 rules out the "alpha" at 0, so the match is the second one, 11 to 16.
    sci::TextToFind find{{1, 16}, "alpha", {0, 0}};
    EXPECT_EQ(
        control_->Send(sci::SCI_FINDTEXT, sci::SCFIND_MATCHCASE, reinterpret_cast<LPARAM>(&find)),
        11);
    EXPECT_EQ(find.chrgText.cpMin, 11);
    EXPECT_EQ(find.chrgText.cpMax, 16);

    sci::TextToFind missing{{0, 16}, "gamma", {0, 0}};
    EXPECT_EQ(control_->Send(sci::SCI_FINDTEXT, 0, reinterpret_cast<LPARAM>(&missing)), -1);

    char buffer[8] = {};
    // Positions 6 to 10 are four bytes; the returned count leaves out the closing NUL, for which
    // the buffer must have room.
    sci::TextRange range{{6, 10}, buffer};
    EXPECT_EQ(control_->Send(sci::SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 4);
    EXPECT_EQ(std::string(buffer), "beta");
}

TEST_F(EditorControlTest, PasteTakesTheDocumentsLineEnds) {
    control_->Send(sci::SCI_SETEOLMODE, sci::SC_EOL_CRLF);
    // A lone LF, a lone CR and a CRLF pair each become one CRLF. A single Undo then has to take
    // back the whole paste.
    control_->Paste("a\nb\rc\r\n");
    EXPECT_EQ(control_->Text(), "a\r\nb\r\nc\r\n");
    control_->Undo();
    EXPECT_EQ(control_->Text(), "");
    control_->Redo();
    EXPECT_EQ(control_->Text(), "a\r\nb\r\nc\r\n");
}

TEST_F(EditorControlTest, ViewShowsTheLinesAskedFor) {
    control_->SetViewLines(40);
    EXPECT_EQ(control_->ViewLines(), 40);
    control_->SetViewLines(3);
    EXPECT_EQ(control_->ViewLines(), 3);
}

TEST_F(EditorControlTest, IndicatorRunsAreTheNonZeroStretches) {
    Load("abcdefgh");
    control_->Send(sci::SCI_SETINDICATORCURRENT, 8);
    control_->Send(sci::SCI_SETINDICATORVALUE, 1);
    // The fill takes a start and a length and uses the indicator and value set just before: 1, 2
    // covers [1, 3) and 5, 3 covers [5, 8). The second reaches the document's end, so its run must
    // close without a zero stretch after it.
    control_->Send(sci::SCI_INDICATORFILLRANGE, 1, 2);
    control_->Send(sci::SCI_INDICATORFILLRANGE, 5, 3);
    const std::vector<IndicatorRun> runs = control_->IndicatorRuns(8);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 1);
    EXPECT_EQ(runs[0].end, 3);
    EXPECT_EQ(runs[1].start, 5);
    EXPECT_EQ(runs[1].end, 8);
}

} // namespace
} // namespace kavrel::host
