// Indicator runs as the library draws and reads them, and how they move with edits.
#include "model_fixture.h"

namespace kavrel::host::testing {
namespace {

using Runs = std::vector<std::tuple<std::int64_t, std::int64_t, int>>;

// Turns the runs into tuples, which compare with == and let a test write the expected runs as a
// plain list of start, end and value.
Runs RunsOf(const EditorModel& model, int indicator) {
    Runs runs;
    for (const IndicatorRun& run : model.IndicatorRuns(indicator)) {
        runs.emplace_back(run.start, run.end, run.value);
    }
    return runs;
}

TEST_F(ModelTest, FillClearAndQueryUseTheCurrentIndicatorAndValue) {
    Load("alpha beta alpha");
    Send(sci::SCI_SETINDICATORCURRENT, 8);
    EXPECT_EQ(Send(sci::SCI_GETINDICATORVALUE), 1);
    // The message takes a start and a length, while a run is reported with an exclusive end:
    // filling 5 bytes from 11 gives the run 11 to 16.
    Send(sci::SCI_INDICATORFILLRANGE, 0, 5);
    Send(sci::SCI_SETINDICATORVALUE, 7);
    Send(sci::SCI_INDICATORFILLRANGE, 11, 5);
    EXPECT_EQ(RunsOf(model, 8), (Runs{{0, 5, 1}, {11, 16, 7}}));
    EXPECT_TRUE(model.IndicatorRuns(0).empty());
    EXPECT_EQ(Send(sci::SCI_INDICATORVALUEAT, 8, 12), 7);
    // Position 5 is the exclusive end of the first run, so it already counts as unmarked.
    EXPECT_EQ(Send(sci::SCI_INDICATORVALUEAT, 8, 5), 0);
    EXPECT_EQ(Send(sci::SCI_INDICATORSTART, 8, 3), 0);
    EXPECT_EQ(Send(sci::SCI_INDICATOREND, 8, 3), 5);
    EXPECT_EQ(Send(sci::SCI_INDICATORSTART, 8, 7), 5); // the unset run between
    EXPECT_EQ(Send(sci::SCI_INDICATOREND, 8, 7), 11);
    // Clearing bytes 1 and 2 from the middle of the run 0 to 5 splits it into 0 to 1 and 3 to 5,
    // both with the old value.
    Send(sci::SCI_INDICATORCLEARRANGE, 1, 2);
    EXPECT_EQ(RunsOf(model, 8), (Runs{{0, 1, 1}, {3, 5, 1}, {11, 16, 7}}));
    Send(sci::SCI_INDICATORCLEARRANGE, 0, 100);
    EXPECT_TRUE(model.IndicatorRuns(8).empty());
    EXPECT_EQ(Send(sci::SCI_INDICATOREND, 8, 3), 0); // no indicator at all any more
    // Out-of-range ranges and indicators are survived.
    Send(sci::SCI_INDICATORFILLRANGE, -5, 3);
    // The fill is cut at the document length of 16, which leaves 14 to 16. It gets the value 7
    // because clearing ranges does not reset the current value.
    Send(sci::SCI_INDICATORFILLRANGE, 14, 100);
    EXPECT_EQ(RunsOf(model, 8), (Runs{{14, 16, 7}}));
    EXPECT_EQ(Send(sci::SCI_INDICATORVALUEAT, 99, 0), 0);
}

// The edit gets the harness for messages and the model for user actions, so each case can use
// whichever raises the edit it is about.
struct RunEditCase {
    const char* name;
    std::function<void(ModelHarness&, EditorModel&)> edit;
    Runs expected;
};

// The marked words lie at 0 to 5 and 11 to 16, with the unmarked " beta " between them. Inserted
// bytes take a mark only when there is marked text of the same run on both sides of them.
TEST(IndicatorRuns, RunsMoveWithEdits) {
    // "alpha beta alpha" with the first and last words marked.
    const RunEditCase cases[] = {
        {"typing inside a run widens it",
         [](ModelHarness&, EditorModel& m) {
             m.PlaceCaret(2);
             m.TypeCharacter("x");
         },
         {{0, 6, 1}, {12, 17, 1}}},
        {"typing at a run's end does not",
         [](ModelHarness&, EditorModel& m) {
             m.PlaceCaret(5);
             m.TypeCharacter("x");
         },
         {{0, 5, 1}, {12, 17, 1}}},
        {"typing at a run's start does not",
         [](ModelHarness&, EditorModel& m) {
             m.PlaceCaret(11);
             m.TypeCharacter("x");
         },
         {{0, 5, 1}, {12, 17, 1}}},
        {"typing at the document start does not",
         [](ModelHarness&, EditorModel& m) {
             m.PlaceCaret(0);
             m.TypeCharacter("x");
         },
         {{1, 6, 1}, {12, 17, 1}}},
        {"deleting across a run shrinks it",
         [](ModelHarness& h, EditorModel&) {
             // Removing 3 to 7 takes two marked bytes and two unmarked ones. The first run shrinks
             // to 0 to 3, and the second moves back by four, from 11 to 7.
             h.Send(sci::SCI_SETTARGETSTART, 3);
             h.Send(sci::SCI_SETTARGETEND, 7);
             h.SendText(sci::SCI_REPLACETARGET, -1, "");
         },
         {{0, 3, 1}, {7, 12, 1}}},
        {"deleting a whole run removes it",
         [](ModelHarness& h, EditorModel&) {
             h.Send(sci::SCI_SETTARGETSTART, 0);
             h.Send(sci::SCI_SETTARGETEND, 6);
             h.SendText(sci::SCI_REPLACETARGET, -1, "");
         },
         {{5, 10, 1}}},
        {"deleting what separates two runs joins them",
         [](ModelHarness& h, EditorModel&) {
             // Once the six bytes between them are gone the runs touch at 5, and having the same
             // value they are reported as one run from 0 to 10.
             h.Send(sci::SCI_SETTARGETSTART, 5);
             h.Send(sci::SCI_SETTARGETEND, 11);
             h.SendText(sci::SCI_REPLACETARGET, -1, "");
         },
         {{0, 10, 1}}},
        {"undo brings the text back unmarked",
         [](ModelHarness& h, EditorModel& m) {
             h.Send(sci::SCI_SETTARGETSTART, 0);
             h.Send(sci::SCI_SETTARGETEND, 6);
             h.SendText(sci::SCI_REPLACETARGET, -1, "");
             // The deletion took the mark with it, and undo restores bytes only. The second run,
             // which had moved to 5 to 10, is pushed back to 11 to 16.
             m.Undo();
         },
         {{11, 16, 1}}},
    };
    for (const RunEditCase& c : cases) {
        ModelHarness h;
        h.Load("alpha beta alpha");
        h.Send(sci::SCI_SETINDICATORCURRENT, 8);
        h.Send(sci::SCI_INDICATORFILLRANGE, 0, 5);
        h.Send(sci::SCI_INDICATORFILLRANGE, 11, 5);
        c.edit(h, h.model);
        EXPECT_EQ(RunsOf(h.model, 8), c.expected) << c.name;
    }
}

TEST_F(ModelTest, IndicatorLookAndCaretWidthAreKept) {
    // These first four checks read the defaults and have to come before the setters below.
    EXPECT_EQ(Send(sci::SCI_INDICGETSTYLE, 8), 0);
    EXPECT_EQ(Send(sci::SCI_INDICGETALPHA, 8), 30);
    EXPECT_EQ(Send(sci::SCI_INDICGETOUTLINEALPHA, 8), 50);
    EXPECT_EQ(Send(sci::SCI_GETCARETWIDTH), 1);
    Send(sci::SCI_INDICSETSTYLE, 8, sci::INDIC_ROUNDBOX);
    Send(sci::SCI_INDICSETUNDER, 8, 1);
    Send(sci::SCI_INDICSETALPHA, 8, 100);
    Send(sci::SCI_INDICSETOUTLINEALPHA, 8, 150);
    Send(sci::SCI_INDICSETFORE, 8, 0x3366CC);
    Send(sci::SCI_SETCARETWIDTH, 3);
    EXPECT_EQ(Send(sci::SCI_INDICGETSTYLE, 8), sci::INDIC_ROUNDBOX);
    EXPECT_EQ(Send(sci::SCI_INDICGETUNDER, 8), 1);
    EXPECT_EQ(Send(sci::SCI_INDICGETALPHA, 8), 100);
    EXPECT_EQ(Send(sci::SCI_INDICGETOUTLINEALPHA, 8), 150);
    EXPECT_EQ(Send(sci::SCI_INDICGETFORE, 8), 0x3366CC);
    EXPECT_EQ(Send(sci::SCI_GETCARETWIDTH), 3);
    // Settings are held per indicator, so changing number 8 must not leak into its neighbour.
    EXPECT_EQ(Send(sci::SCI_INDICGETSTYLE, 9), 0); // the others are untouched
}

} // namespace
} // namespace kavrel::host::testing
