// The highlighter's scan of a large document: a literal search restarted at each match's end
// must find every occurrence, wherever the hops between them fall relative to the blocks a
// search reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/scintilla.h"
#include "search/search.h"
#include "string_text_view.h"

namespace kavrel::host::test {
namespace {

struct Occurrences {
    std::string doc;
    std::vector<std::int64_t> wholeWords; // "foo" as a word, in any case
    std::vector<std::int64_t> anywhere;   // "foo" in any case, inside words too
    std::vector<std::int64_t> exactWords; // "foo" as a word, lower case
};

// Runs of filler of ever different lengths, each followed by one of a few tokens.
Occurrences BuildDocument() {
    const char* const tokens[] = {"Foo", "foox", "xfoo", "FOO", "foo", "f\xC3\xA9oo", "foo_"};
    Occurrences o;
    for (int i = 0; i < 3000; ++i) {
        const int filler = (i * 37) % 401;
        for (int k = 0; k < filler; ++k)
            o.doc += (k % 7 == 6) ? ' ' : static_cast<char>('g' + k % 5);
        o.doc += (i % 11 == 0) ? "\r\n" : " ";
        const std::string token = tokens[i % 7];
        const auto at = static_cast<std::int64_t>(o.doc.size());
        if (token == "Foo" || token == "FOO" || token == "foo") o.wholeWords.push_back(at);
        if (token == "foo") o.exactWords.push_back(at);
        if (token == "xfoo")
            o.anywhere.push_back(at + 1);
        else if (token != "f\xC3\xA9oo")
            o.anywhere.push_back(at);
        o.doc += token + " ";
    }
    return o;
}

std::vector<std::int64_t> ScanLikeTheHighlighter(const TextView& view, int flags) {
    std::vector<std::int64_t> starts;
    const std::int64_t length = view.Length();
    for (std::int64_t pos = 0; pos < length;) {
        const FoundText found = FindText(view, pos, length, "foo", flags);
        if (found.start < 0) break;
        starts.push_back(found.start);
        pos = found.end;
    }
    return starts;
}

TEST(LongDocument, RestartedLiteralSearchFindsEveryOccurrence) {
    const Occurrences o = BuildDocument();
    for (const bool contiguous : {true, false}) {
        SCOPED_TRACE(contiguous ? "contiguous store" : "byte-by-byte store");
        const StringTextView view(o.doc, contiguous);
        EXPECT_EQ(ScanLikeTheHighlighter(view, sci::SCFIND_WHOLEWORD), o.wholeWords);
        EXPECT_EQ(ScanLikeTheHighlighter(view, 0), o.anywhere);
        EXPECT_EQ(ScanLikeTheHighlighter(view, sci::SCFIND_WHOLEWORD | sci::SCFIND_MATCHCASE),
                  o.exactWords);
    }
}

} // namespace
} // namespace kavrel::host::test
