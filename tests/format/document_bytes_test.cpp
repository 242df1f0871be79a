// Where the line scans stopped asking the editor: the bytes they read in place must be the ones
// the editor answers, wherever its gap stands and whatever the byte is, and outside the view (or
// the document) the editor still answers; a search they replaced must find what the editor's did.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "editor/editor_layer.h"
#include "format/format_state.h"
#include "hook/hook.h"
#include "session/session.h"

namespace kavrel {
namespace {

using namespace std::string_literals;

class DocumentBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Added with its length, so that the NUL stays part of the document.
        session_.Control().Send(sci::SCI_ADDTEXT, text_.size(),
                                reinterpret_cast<LPARAM>(text_.data()));
        savedWindow_ = hook.Binding.EditorWindow;
        hook.Binding.EditorWindow = session_.EditorWindow();
    }
    void TearDown() override { hook.Binding.EditorWindow = savedWindow_; }

    std::int64_t Length() { return AskEditor(sci::SCI_GETLENGTH); }

    // Every byte of the view and a few either side of it, against the editor's own answer: read
    // as a scan reads them (the first few asked for, the rest in place), then all in place.
    void ExpectSameBytes(std::int64_t start, std::int64_t end) {
        DocumentBytes scanned = DocumentBytesOf(start, end);
        for (std::int64_t p = start - 3; p < end + 3; ++p)
            ASSERT_EQ(ByteAt(scanned, p), EditorByteAt(p))
                << "scanned, at " << p << " of [" << start << ", " << end << ")";
        DocumentBytes viewed = DocumentBytesOf(start, end);
        TakeDocumentView(viewed);
        if (start < end && start < Length() && end > 0) {
            EXPECT_NE(viewed.bytes, nullptr);
        }
        for (std::int64_t p = start - 3; p < end + 3; ++p)
            ASSERT_EQ(ByteAt(viewed, p), EditorByteAt(p))
                << "viewed, at " << p << " of [" << start << ", " << end << ")";
    }

    const std::string text_ = "If a = \"x\\\"\" ,b\r\n\t\xE9\xFF c\0d   \nEndIf  \n"s;
    host::Session session_{host::SessionSettings{}, ""};
    HWND savedWindow_ = nullptr;
};

TEST_F(DocumentBytesTest, AgreesWithTheEditorOnEveryRangeAndAroundIt) {
    const std::int64_t length = Length();
    ASSERT_EQ(length, static_cast<std::int64_t>(text_.size()));
    for (std::int64_t start = -2; start <= length + 2; ++start)
        for (std::int64_t end = start; end <= length + 2; ++end) ExpectSameBytes(start, end);
}

TEST_F(DocumentBytesTest, AgreesWherePastEditsLeftTheGap) {
    // Each edit leaves the editor's gap at another place; a view that straddles it must still be
    // contiguous.
    const std::string inserted = "  xyz";
    for (std::int64_t at : {std::int64_t{3}, std::int64_t{20}, std::int64_t{0}}) {
        session_.Control().Send(sci::SCI_INSERTTEXT, static_cast<WPARAM>(at),
                                reinterpret_cast<LPARAM>(inserted.c_str()));
        const std::int64_t length = Length();
        for (std::int64_t start = 0; start <= length; start += 2)
            for (std::int64_t end = start; end <= length + 1; end += 3) ExpectSameBytes(start, end);
    }
}

TEST_F(DocumentBytesTest, AnEmptyOrOutsideRangeIsNoViewAndTheEditorAnswers) {
    for (const auto& [start, end] : {std::pair<std::int64_t, std::int64_t>{5, 5},
                                     {9, 4},
                                     {Length(), Length() + 10},
                                     {-10, 0}}) {
        DocumentBytes view = DocumentBytesOf(start, end);
        TakeDocumentView(view);
        EXPECT_EQ(view.bytes, nullptr) << start << ", " << end;
        EXPECT_EQ(ByteAt(view, 1), static_cast<unsigned char>(text_[1]));
    }
}

} // namespace
} // namespace kavrel

namespace kavrel {
namespace {

// The continuation test no longer asks the editor to search for "([,+|])\s*$": it takes the
// line's last byte that is no blank. On random lines of every ending, that must find exactly what
// the editor's search finds, range and tag.
TEST(EndOperatorOfALine, IsWhatTheEditorsSearchFinds) {
    const char* const pieces[] = {",", "+",  "|",  " ", "\t",       "\f",       "\v",   "a",
                                  "d", "Or", "\"", ";", "\xC3\xA9", "\xE2\x82", "\x80", "("};
    const char* const endings[] = {"\n", "\r\n", "\r"};
    std::mt19937 random(15);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<std::size_t> ending(0, std::size(endings) - 1);
    std::uniform_int_distribution<int> length(0, 8);
    std::string text;
    for (int n = 0; n < 3000; ++n) {
        for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
        if (n < 2999) text += endings[ending(random)];
    }
    host::Session session(host::SessionSettings{}, text);
    const HWND savedWindow = hook.Binding.EditorWindow;
    hook.Binding.EditorWindow = session.EditorWindow();
    const std::int64_t lines = AskEditor(sci::SCI_GETLINECOUNT);
    ASSERT_GT(lines, 2000);
    for (std::int64_t line = 0; line < lines; ++line) {
        const LastCodeByte last = FindLastCodeByte(line);
        const bool byByte =
            last.pos >= 0 && (last.byte == ',' || last.byte == '+' || last.byte == '|');
        SetFoundRange(-7, -7);
        const bool bySearch = FindPattern(R"(([,+|])\s*$)", line, Ignore);
        ASSERT_EQ(byByte, bySearch) << "line " << line;
        if (!bySearch) continue;
        EXPECT_EQ(FoundRange().start, last.pos) << "line " << line;
        EXPECT_EQ(FoundRange().end, last.lineEnd) << "line " << line;
        EXPECT_EQ(GetTagText(), Text(1, static_cast<char>(last.byte))) << "line " << line;
        EXPECT_TRUE(editorLayer.TextIntact);
    }
    hook.Binding.EditorWindow = savedWindow;
}

} // namespace
} // namespace kavrel

namespace kavrel {
namespace {

// The segment walk finds the end of a code segment and a closing quote from the bytes instead of
// the editor's searches wherever the bytes can tell. On random text and random ranges (across
// lines, inside multi-byte characters, between CR and LF, past the document's end) every answer
// it gives must be the search's, and it must give one for most ranges.
TEST(ScanAsSearch, AnswersAsTheEditorsSearchWhereverItAnswers) {
    const std::string pieces[] = {"a",  " ",        "\"",           "'",        ";",    "~",
                                  "\\", "\xC3\xA9", "\xE2\x82\xAC", "\xE2\x82", "\x80", "\r\n",
                                  "\n", "\r",       "\0"s};
    std::mt19937 random(1501);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::string text;
    for (int i = 0; i < 1500; ++i) {
        const std::size_t which = piece(random);
        // Most of a line is plain code; the odd bytes come now and then.
        text += which < 5 || random() % 4 == 0 ? pieces[which] : "b";
    }
    host::Session session(host::SessionSettings{}, "");
    session.Control().Send(sci::SCI_ADDTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    const HWND savedWindow = hook.Binding.EditorWindow;
    hook.Binding.EditorWindow = session.EditorWindow();
    const auto length = static_cast<std::int64_t>(text.size());
    ASSERT_EQ(AskEditor(sci::SCI_GETLENGTH), length);
    std::uniform_int_distribution<std::int64_t> position(-2, length + 2);
    std::uniform_int_distribution<std::int64_t> span(0, 40);
    struct Kind {
        const char* pattern;
        const char* stops;
        bool runBefore;
    };
    const Kind kinds[] = {{"[^\"';]*", "\"';", true}, {"\"", "\"", false}, {"'", "'", false}};
    int answered = 0;
    int asked = 0;
    for (int n = 0; n < 20000; ++n) {
        const std::int64_t start = position(random);
        const std::int64_t end = start + span(random);
        const Kind& kind = kinds[static_cast<std::size_t>(n) % std::size(kinds)];
        DocumentBytes view = DocumentBytesOf(start - 1, end + 1);
        TakeDocumentView(view);
        SetFoundRange(-7, -7);
        const ScanAnswer answer = ScanAsSearch(view, start, end, kind.stops, kind.runBefore);
        const FoundRangeValue scanned = FoundRange();
        SetFoundRange(-7, -7);
        const bool searched = FindPattern(kind.pattern, start, end);
        const FoundRangeValue found = FoundRange();
        ++asked;
        if (answer == ScanAnswer::AskTheEditor) continue;
        ++answered;
        ASSERT_EQ(answer == ScanAnswer::Found, searched)
            << kind.pattern << " over [" << start << ", " << end << ")";
        ASSERT_EQ(scanned.start, found.start)
            << kind.pattern << " over [" << start << ", " << end << ")";
        ASSERT_EQ(scanned.end, found.end)
            << kind.pattern << " over [" << start << ", " << end << ")";
    }
    EXPECT_GT(answered, asked / 3) << answered << " of " << asked;
    hook.Binding.EditorWindow = savedWindow;
}

} // namespace
} // namespace kavrel
