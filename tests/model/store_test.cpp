// The store's line index and the indicator runs checked against plain recomputation over many
// random edits, with every kind of line end and multi-byte characters in play.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/run_styles.h"
#include "model/text_store.h"

namespace kavrel::host {
namespace {

// Checks a block-based text store and a run-length value store by applying the same random edits
// to them and to plain strings or vectors. After each edit every line start, position, style byte
// and run value is compared with the plain copy, where the expected answer is found by a simple
// scan or a one-element rule. Seeds are fixed, so a failing step number can be reached again with
// the same library. The order matters within a step: whatever depends on the state before the edit
// is read first, then both sides change, then they are compared.
std::vector<std::int64_t> NaiveLineStarts(const std::string& text) {
    // The first line starts at 0 without any line end before it, so an empty text has one line.
    std::vector<std::int64_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR directly before an LF does not count by itself; the LF then adds the start after
        // the pair. "a\r\nb" gives 0 and 3, while "\r\r\n" gives 0, 1 and 3.
        bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if ((text[i] == '\n') || (text[i] == '\r' && !crlf)) {
            starts.push_back(static_cast<std::int64_t>(i) + 1);
        }
    }
    return starts;
}

// Compares the count first, so that the loops ask only for lines that exist. It returns void
// because the ASSERT macros leave the function they stand in with a plain return.
void ExpectSameLines(const TextStore& store, const std::string& text, int step) {
    std::vector<std::int64_t> starts = NaiveLineStarts(text);
    std::int64_t count = static_cast<std::int64_t>(starts.size());
    ASSERT_EQ(store.LineCount(), count) << "after edit " << step;
    for (std::int64_t line = 0; line < count; ++line) {
        ASSERT_EQ(store.LineStart(line), starts[static_cast<std::size_t>(line)])
            << "line " << line << " after edit " << step;
    }
    std::int64_t line = 0;
    for (std::int64_t pos = 0; pos <= static_cast<std::int64_t>(text.size()); ++pos) {
        while (line + 1 < count && starts[static_cast<std::size_t>(line + 1)] <= pos) ++line;
        ASSERT_EQ(store.LineFromPosition(pos), line)
            << "position " << pos << " after edit " << step;
    }
}

// Tiny blocks make every edit split, merge or cross blocks; the default size is checked too.
class TextStoreEdits : public ::testing::TestWithParam<std::int64_t> {};

// Keeps the text in mirror and one style byte per text byte in styles. Both must get the same
// insertions and deletions as the store, at the same offsets, or the comparisons lose their
// meaning.
TEST_P(TextStoreEdits, LineIndexAndStylesFollowRandomEdits) {
    // Pieces go in at any byte offset, so they can split a CRLF or a multi-byte character, and a
    // CR and an LF from separate edits can meet and become one line end.
    const std::string pieces[] = {"a",        "\r", "\n",
                                  "\r\n",     "é",  "xy\nz",
                                  "\r\r\n\n", "€",  "a long piece of text\r\nwith\rline ends\n"};
    std::mt19937 random(20240611);
    TextStore store(GetParam());
    std::string mirror;
    std::string styles;
    for (int step = 0; step < 3000; ++step) {
        std::int64_t length = static_cast<std::int64_t>(mirror.size());
        // An empty text has nothing to delete, so the step must insert. Otherwise about two steps
        // in three do.
        bool insert = length == 0 || random() % 3 != 0;
        std::int64_t pos = std::uniform_int_distribution<std::int64_t>(0, length)(random);
        // Taken before the edit, as the store's return value is checked against the change in line
        // count. That change can be zero for an LF put right after a CR, or one for an "a" put
        // between CR and LF.
        std::int64_t before = store.LineCount();
        std::int64_t added;
        if (insert) {
            const std::string& piece = pieces[random() % std::size(pieces)];
            added = store.Insert(pos, piece);
            mirror.insert(static_cast<std::size_t>(pos), piece);
            // Mark the new bytes so that styles can be seen to move with their text.
            std::string marks(piece.size(), static_cast<char>(1 + step % 7));
            // The marks run from 1 to 7, so they are never zero and differ between one step and
            // the next. A style left behind or shifted by an edit then shows up as a mismatch.
            store.SetStyles(pos, reinterpret_cast<const unsigned char*>(marks.data()),
                            static_cast<std::int64_t>(marks.size()));
            styles.insert(static_cast<std::size_t>(pos), marks);
        } else {
            // The drawn position may equal the length, where no byte follows. Moving it back by
            // one leaves at least one byte to delete and keeps the range of the count valid: with
            // length 5 and position 5 it becomes 4 and the count is 1.
            pos = std::min(pos, length - 1);
            std::int64_t count = std::uniform_int_distribution<std::int64_t>(
                1, std::min<std::int64_t>(length - pos, 40))(random);
            added = store.Delete(pos, count);
            mirror.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(count));
            styles.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(count));
        }
        ASSERT_EQ(store.Range(0, store.Length()), mirror) << "after edit " << step;
        ASSERT_EQ(added, store.LineCount() - before) << "after edit " << step;
        ExpectSameLines(store, mirror, step);
        for (std::size_t i = 0; i < styles.size(); ++i) {
            ASSERT_EQ(store.StyleAt(static_cast<std::int64_t>(i)), styles[i])
                << "position " << i << " after edit " << step;
        }
    }
    // A contiguous copy while nothing changes, dropped by the next edit.
    store.MakeContiguous();
    ASSERT_NE(store.ContiguousBytes(), nullptr);
    // The string is built from an explicit length, so the check does not depend on a terminating
    // zero.
    EXPECT_EQ(std::string(store.ContiguousBytes(), static_cast<std::size_t>(store.Length())),
              mirror);
    store.Insert(0, "x");
    EXPECT_EQ(store.ContiguousBytes(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, TextStoreEdits, ::testing::Values(3, 16, 4096));

TEST(TextStore, LineEndsAndCharacters) {
    TextStore store;
    // The bytes lie at a 0, CR 1, LF 2, b 3, CR 4, c 5, LF 6, é 7 and 8, and the stray byte 9, so
    // the lines start at 0, 3, 5 and 7. LineEnd gives the place before the line end, and for the
    // last line the end of the text.
    store.Insert(0, "a\r\nb\rc\n\xC3\xA9\xFF");
    EXPECT_EQ(store.LineEnd(0), 1);
    EXPECT_EQ(store.LineEnd(1), 4);
    EXPECT_EQ(store.LineEnd(2), 6);
    EXPECT_EQ(store.LineEnd(3), store.Length());
    EXPECT_EQ(store.NextCharacter(1), 3); // CRLF is one
    EXPECT_EQ(store.PreviousCharacter(3), 1);
    EXPECT_EQ(store.NextCharacter(7), 9); // é
    EXPECT_EQ(store.PreviousCharacter(9), 7);
    EXPECT_EQ(store.PreviousCharacter(10), 9); // a stray byte is one
    EXPECT_EQ(store.CodePointAt(7), 0xE9);
    // 0xFF cannot occur in UTF-8, so it is reported by its own byte value.
    EXPECT_EQ(store.CodePointAt(9), 0xFF);
}

// Inserted text takes the value of the run it lands in; at a boundary it extends the run before
// only when the run after is set as well; at the document start it is unset.
int InsertedValue(const std::vector<int>& values, std::size_t pos) {
    if (pos == 0) return 0;
    // With values {1, 0} an insertion at 1 is unset, with {1, 2} it becomes 1. At the very end
    // there is no value after it, so the last one is continued.
    if (pos < values.size() && values[pos] == 0) return 0;
    return values[pos - 1];
}

// The mirror holds one value per position, so it needs no notion of runs and can judge the
// run-based store.
TEST(RunStyles, RunsFollowFillsAndRandomEdits) {
    std::mt19937 random(77);
    RunStyles runs(50);
    std::vector<int> mirror(50, 0);
    for (int step = 0; step < 4000; ++step) {
        std::int64_t length = static_cast<std::int64_t>(mirror.size());
        std::int64_t pos = std::uniform_int_distribution<std::int64_t>(0, length)(random);
        std::int64_t count = std::uniform_int_distribution<std::int64_t>(0, 8)(random);
        switch (random() % 4) {
            case 0:
            case 1: {
                int value = static_cast<int>(random() % 3);
                // The range may be empty or reach past the end. The store gets it unclipped, while
                // the mirror loop stops at the length, so Fill has to ignore the excess.
                runs.Fill(pos, count, value);
                for (std::int64_t i = pos; i < std::min(pos + count, length); ++i) {
                    mirror[static_cast<std::size_t>(i)] = value;
                }
                break;
            }
            case 2: {
                if (count == 0) break;
                // Worked out before the mirror grows, because the rule looks at the neighbours as
                // they were.
                int value = InsertedValue(mirror, static_cast<std::size_t>(pos));
                runs.InsertSpace(pos, count);
                mirror.insert(mirror.begin() + pos, static_cast<std::size_t>(count), value);
                break;
            }
            default: {
                // Cut to what is left after pos; at the end of the document that makes the count 0
                // and the deletion a no-op.
                count = std::min(count, length - pos);
                runs.DeleteRange(pos, count);
                mirror.erase(mirror.begin() + pos, mirror.begin() + pos + count);
                break;
            }
        }
        ASSERT_EQ(runs.Length(), static_cast<std::int64_t>(mirror.size())) << "step " << step;
        for (std::size_t i = 0; i < mirror.size(); ++i) {
            ASSERT_EQ(runs.ValueAt(static_cast<std::int64_t>(i)), mirror[i])
                << "position " << i << " step " << step;
        }
        // Runs are maximal: neighbours never share a value.
        std::vector<RunStyles::Run> set = runs.NonZeroRuns();
        for (std::size_t i = 0; i < set.size(); ++i) {
            const RunStyles::Run& run = set[i];
            ASSERT_LT(run.start, run.end);
            ASSERT_EQ(runs.StartRun(run.start), run.start);
            ASSERT_EQ(runs.EndRun(run.start), run.end);
            // Only runs that touch must differ. Two runs of the same value with unset positions
            // between them, as in 1 0 1, are properly separate.
            if (i > 0 && set[i - 1].end == run.start) {
                ASSERT_NE(set[i - 1].value, run.value);
            }
        }
    }
}

} // namespace
} // namespace kavrel::host
