// SCI_FINDTEXT and SCI_GETTAG through the search engine over the model's store. Without the
// engine in the build only literal searches are answered.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/model_state.h"

#if KAVREL_HAVE_SEARCH
#include "search/search.h"
#endif

namespace kavrel::host {
namespace {

#if KAVREL_HAVE_SEARCH
// Compared with the distance in bytes between the two ends of the requested range.
constexpr std::int64_t longScan = 64 * 1024;

// Lets the search engine read the store without copying it. It holds a reference, so the store
// must outlive the view.
class StoreView final : public TextView {
public:
    explicit StoreView(const TextStore& store) : store_(store) {}
    std::int64_t Length() const override { return store_.Length(); }
    unsigned char ByteAt(std::int64_t pos) const override { return store_.ByteAt(pos); }
    std::int64_t LineCount() const override { return store_.LineCount(); }
    std::int64_t LineFromPosition(std::int64_t pos) const override {
        return store_.LineFromPosition(pos);
    }
    std::int64_t LineStart(std::int64_t line) const override { return store_.LineStart(line); }
    std::int64_t LineEnd(std::int64_t line) const override { return store_.LineEnd(line); }
    const char* ContiguousBytes() const override { return store_.ContiguousBytes(); }

private:
    const TextStore& store_;
};
#else
// Folds ASCII letters only, so bytes of multi-byte UTF-8 characters have to match exactly even
// when case is ignored.
unsigned char Fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Bytes from 0x80 up count as word bytes, so an accented letter in UTF-8 does not end a word.
bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}

// Literal search only: the stand-in until the search engine is part of the build.
std::int64_t FindLiteral(const TextStore& doc, std::int64_t min, std::int64_t max,
                         std::string_view pattern, int flags, std::int64_t& end) {
    std::int64_t n = static_cast<std::int64_t>(pattern.size());
    bool matchCase = (flags & sci::SCFIND_MATCHCASE) != 0;
    bool wholeWord = (flags & sci::SCFIND_WHOLEWORD) != 0;
    auto matchesAt = [&](std::int64_t pos) {
        for (std::int64_t i = 0; i < n; ++i) {
            unsigned char a = doc.ByteAt(pos + i);
            unsigned char b = static_cast<unsigned char>(pattern[static_cast<std::size_t>(i)]);
            if (matchCase ? a != b : Fold(a) != Fold(b)) return false;
        }
        // Both neighbours must be non-word bytes: "cat" matches in "cat," but not in "cats". For a
        // match at the document's end this reads one position past the text.
        if (wholeWord &&
            ((pos > 0 && IsWordByte(doc.ByteAt(pos - 1))) || IsWordByte(doc.ByteAt(pos + n)))) {
            return false;
        }
        return true;
    };
    min = std::clamp<std::int64_t>(min, 0, doc.Length());
    max = std::clamp<std::int64_t>(max, 0, doc.Length());
    // The order of the two ends picks the direction.
    if (min <= max) {
        for (std::int64_t pos = min; pos + n <= max; ++pos) {
            if (matchesAt(pos)) return end = pos + n, pos;
        }
    } else {
        // Starts where a match would end exactly at min. Searching back from 20 to 5 for 3 bytes
        // tries 17 down to 5.
        for (std::int64_t pos = min - n; pos >= max; --pos) {
            if (matchesAt(pos)) return end = pos + n, pos;
        }
    }
    return -1;
}
#endif

} // namespace

// Returns the match's start and fills chrgText, or returns -1 and leaves chrgText untouched.
std::int64_t EditorModel::Impl::FindText(int flags, sci::TextToFind* record) {
    if (record == nullptr || record->lpstrText == nullptr) return -1;
    std::string_view pattern(record->lpstrText);
    std::int64_t start = -1;
    std::int64_t end = -1;
    // Reset before the search, so that after a failed one GetTag gives empty strings rather than
    // an older match.
    lastFound = LastFound{};
#if KAVREL_HAVE_SEARCH
    // A long scan pays for closing the gap once; a short one reads around it.
    std::int64_t span =
        std::abs(static_cast<std::int64_t>(record->chrg.cpMax) - record->chrg.cpMin);
    if (span >= longScan) doc.MakeContiguous();
    StoreView view(doc);
    FoundText found =
        ::kavrel::host::FindText(view, record->chrg.cpMin, record->chrg.cpMax, pattern, flags);
    start = found.start;
    end = found.end;
    if (start >= 0) {
        // Begins at 1 because tag 0, the whole match, is kept in lastFound.whole.
        for (std::size_t i = 1; i < lastFound.tags.size(); ++i) lastFound.tags[i] = found.tags[i];
    }
#else
    // A regular expression is not tried as literal text; start stays -1 and the search reports no
    // match.
    if ((flags & sci::SCFIND_REGEXP) == 0) {
        start = FindLiteral(doc, record->chrg.cpMin, record->chrg.cpMax, pattern, flags, end);
    }
#endif
    if (start < 0) return -1;
    record->chrgText.cpMin = static_cast<std::int32_t>(start);
    record->chrgText.cpMax = static_cast<std::int32_t>(end);
    lastFound.found = true;
    // Kept as a copy, so edits made after the search do not alter what GetTag returns.
    lastFound.whole = doc.Range(start, end);
    return start;
}

// A null out asks for the length alone. The result excludes the NUL, so the buffer needs one byte
// more. An unknown tag yields an empty string and 0.
std::int64_t EditorModel::Impl::GetTag(int tag, char* out) const {
    std::string text;
    if (tag == 0) {
        text = lastFound.whole;
    } else if (tag > 0 && tag < static_cast<int>(lastFound.tags.size())) {
        text = lastFound.tags[static_cast<std::size_t>(tag)];
    }
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<std::int64_t>(text.size());
}

} // namespace kavrel::host
