// The line scans read the document's bytes in place instead of asking for each one; on the real
// control every byte they read must be the one the editor answers, wherever its gap stands and
// whatever the byte is, and outside the view (or the document) the editor still answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "editor/editor_layer.h"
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

    // Every byte of the view and a few either side of it, against the editor's own answer.
    void ExpectSameBytes(std::int64_t start, std::int64_t end) {
        const DocumentBytes view = ViewDocumentBytes(start, end);
        if (start < end && start < Length() && end > 0) {
            EXPECT_NE(view.bytes, nullptr);
        }
        for (std::int64_t p = start - 3; p < end + 3; ++p)
            ASSERT_EQ(ByteAt(view, p), EditorByteAt(p))
                << "at " << p << " of [" << start << ", " << end << ")";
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
        const DocumentBytes view = ViewDocumentBytes(start, end);
        EXPECT_EQ(view.bytes, nullptr) << start << ", " << end;
        EXPECT_EQ(ByteAt(view, 1), static_cast<unsigned char>(text_[1]));
    }
}

} // namespace
} // namespace kavrel
